// The push command by which the device describes a push scan, the job record it decodes into, and
// the manager's start modes.
#pragma once

#include <cstdint>

#include "objbase.h"
#include "windows.h"

#define CMD_LINE 7
#define CMD_LINE_C 8  // the zvr8N20 line appends the scan mode

enum { PUSH_CMD_MARKER = 0x56 };

struct PushPaperSize {
  int width;  // 1/1200 inch
  int height;
};
extern const PushPaperSize PushPaperSizes[11];

// One step of a scan job, as the scan thread reports it.
enum {
  TRANSFER_MSG_STATUS = 0,
  TRANSFER_MSG_END_OF_STREAM = 1,
  TRANSFER_MSG_END_OF_TRANSFER = 2,
  TRANSFER_MSG_EXIT = 3,
  TRANSFER_MSG_NEW_PAGE = 5,
};
struct TransferCallbackMessage {
  int32_t type;
  int32_t percent;
  int32_t bytes;
  int32_t status;
};
static_assert(sizeof(TransferCallbackMessage) == 16);

class CTransferCallback {
 public:
  virtual int CreatePageStream(void *reserved, IStream **stream) = 0;
  virtual int TransferCallback(void *reserved, TransferCallbackMessage *message) = 0;

 protected:
  ~CTransferCallback() = default;
};

class CTransferCallbackEx;

struct ScanJobParam {
  char devicePath[MAX_PATH];   // ANSI
  WCHAR saveFolder[MAX_PATH];
  int multiPage;
  int source;      // driver source code: 0 flatbed, 1 feeder; 8 or 4 on the zvr8N20 line
  int colorMode;   // 0 black-and-white, 1 gray, 2 colour
  int xResolution;
  int yResolution;
  int left, top, right, bottom;  // 1/1200 inch
  int devicePixelsPerLine;
  int deviceSecond;
  int threshold;
  CTransferCallbackEx *callback;
};

// What the application keeps of the decoded command.
struct PushJobChoice {
  int saveType;    // ScanSaveType
  int resolution;  // dots per inch
  int colorMode;
  int multiPage;
  int pageWidth;   // pixels
  int pageHeight;
};

// The command's length on this device line.
size_t PushCommandLength(BOOL platformC);

// Decodes a command of |length| bytes into the job (resolution, colour, area, source, multi-page,
// threshold) and the application's choice. FALSE when it is refused: wrong length, marker,
// resolution or colour; paper size, save type and source fall back instead.
BOOL DecodePushCommand(const BYTE *command, size_t length, BOOL platformC, ScanJobParam *job, PushJobChoice *choice);

// The start modes of the command line (argv[0] is the program).
enum ScanhubStartMode {
  SCANHUB_SETTINGS = 0,
  SCANHUB_REGISTER,
  SCANHUB_UNREGISTER,
  SCANHUB_STI_LAUNCH,
  SCANHUB_PUSH_PARAM,
  SCANHUB_REFUSED,  // a job mode whose arguments are unusable: the process ends without a job
};

struct ScanhubStart {
  WCHAR devicePath[MAX_PATH];
  BYTE command[CMD_LINE_C];
  size_t commandLength;
};

// Upper-cases the first argument in place, as the dispatch compares it. A "-PUSH_PARAM" device
// path of MAX_PATH characters or more, or a digit string shorter than the command, is refused.
ScanhubStartMode ParseScanhubCommandLine(int argc, LPWSTR *argv, BOOL platformC, ScanhubStart *start);

// The still-image event data must be exactly the command's length.
BOOL EventDataLengthOk(DWORD bytes, BOOL platformC);
