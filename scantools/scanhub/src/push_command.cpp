// Push command decoding and the start modes of the command line.
#include "push_command.h"

#include <cstring>

#include "page_writers.h"
#include "scanhub_text.h"

// Sizes in 1/1200 inch, indexed by byte 3 of the push command, so the order is part of the
// protocol. A4 is 210 mm / 25.4 * 1200 = 9921 wide.
const PushPaperSize PushPaperSizes[11] = {
    {9921, 14031},   // A4
    {6992, 9921},    // A5
    {9921, 6992},    // A5 landscape
    {8598, 12142},   // B5 (JIS)
    {10205, 14031},  // full bed, 216 x 297 mm
    {10200, 13200},  // Letter
    {4252, 2598},    // card, 90 x 55 mm
    {10200, 16800},  // Legal
    {10200, 15590},  // 8.5 x 13 in
    {8315, 11811},   // B5 (ISO)
    {4961, 6992},    // A6
};

namespace {

// Index of the full-bed entry above; it must move along if the table is reordered.
constexpr int kFullBed = 4;
constexpr int kResolutions[4] = {75, 150, 300, 600};

void Upper(LPWSTR s) {
  for (; *s; ++s)
    if (*s >= 'a' && *s <= 'z') *s = static_cast<WCHAR>(*s - 'a' + 'A');
}

}  // namespace

size_t PushCommandLength(BOOL platformC) { return platformC ? CMD_LINE_C : CMD_LINE; }

BOOL EventDataLengthOk(DWORD bytes, BOOL platformC) { return bytes == PushCommandLength(platformC); }

// Checks the command byte by byte and fills |job| and |choice|. A wrong length, marker, resolution
// or colour refuses the command and leaves both untouched; a bad paper size, save type or source
// is replaced by a default.
BOOL DecodePushCommand(const BYTE *command, size_t length, BOOL platformC, ScanJobParam *job, PushJobChoice *choice) {
  if (!command || !job || !choice || length != PushCommandLength(platformC)) {
    OutputDebugStringA("CMD line error\n");
    return FALSE;
  }
  if (command[0] != PUSH_CMD_MARKER) {
    OutputDebugStringA("Push CMD Head error!\n");
    return FALSE;
  }
  if (command[1] > 3) {
    OutputDebugStringA("Scan Resolution error\n");
    return FALSE;
  }
  if (command[2] > 2) {
    OutputDebugStringA("color error\n");
    return FALSE;
  }
  int resolution = kResolutions[command[1]];
  int paper = command[3];
  if (paper > 10) {
    OutputDebugStringA("scan size error, default full\n");
    paper = kFullBed;
  }
  int saveType = command[4];
  if (saveType > SAVE_TYPE_PDF) {
    OutputDebugStringA("save type error, save default PDF\n");
    saveType = SAVE_TYPE_PDF;
  }
  int source, multiPage;
  // With 8-byte commands, byte 7 alone picks the source, and the value 1 also forces a multi-page
  // PDF whatever byte 4 asked for. Otherwise byte 5 picks the source, and source 1 is multi-page
  // even when byte 6 is not set.
  if (platformC) {
    if (command[7] == 0) {
      source = 8;
      multiPage = 0;
    } else if (command[7] == 1) {
      source = 4;
      multiPage = 1;
      saveType = SAVE_TYPE_PDF;
    } else {
      source = 0;
      multiPage = 0;
    }
  } else {
    source = command[5];
    if (source > 1) {
      OutputDebugStringA("ScanSource error, default flatbed\n");
      source = 0;
    }
    multiPage = command[5] == 1 || command[6] == 1;
  }
  job->xResolution = job->yResolution = resolution;
  job->colorMode = command[2];
  job->left = job->top = 0;
  job->right = PushPaperSizes[paper].width;
  job->bottom = PushPaperSizes[paper].height;
  job->source = source;
  job->multiPage = multiPage;
  job->threshold = 127;
  choice->resolution = resolution;
  choice->colorMode = command[2];
  choice->saveType = saveType;
  choice->multiPage = multiPage;
  // From 1/1200 inch to pixels, rounded down: A4 at 300 dpi gives 2480 x 3507.
  choice->pageWidth = job->right * resolution / 1200;
  choice->pageHeight = job->bottom * resolution / 1200;
  return TRUE;
}

// Picks the start mode from the first argument, which is put into capitals in place so that case
// does not matter. |start| is zeroed first and filled only for a push command. Anything unknown,
// or -PUSH_PARAM with another number of arguments, opens the settings.
ScanhubStartMode ParseScanhubCommandLine(int argc, LPWSTR *argv, BOOL platformC, ScanhubStart *start) {
  std::memset(start, 0, sizeof *start);
  if (argc < 2 || !argv || !argv[1]) return SCANHUB_SETTINGS;
  LPWSTR first = argv[1];
  Upper(first);
  if (SameText(first, TEXT("-INS"))) return SCANHUB_REGISTER;
  if (SameText(first, TEXT("-UNI"))) return SCANHUB_UNREGISTER;
  static const WCHAR kSti[] = TEXT("/STIDEVICE");
  // Just the first ten characters must match, so text may follow the switch. The length test keeps
  // memcmp inside the argument.
  if (TextLength(first) >= 10 && std::memcmp(first, kSti, 10 * sizeof(WCHAR)) == 0) return SCANHUB_STI_LAUNCH;
  if (SameText(first, TEXT("-PUSH_PARAM")) && argc == 4) {
    LPCWSTR path = argv[2], digits = argv[3];
    size_t pathLength = TextLength(path), need = PushCommandLength(platformC);
    if (pathLength >= MAX_PATH) {
      OutputDebugStringA("PUSH_PARAM: device path too long\n");
      return SCANHUB_REFUSED;
    }
    if (TextLength(digits) < need - 1) {
      OutputDebugStringA("PUSH_PARAM: push command too short\n");
      return SCANHUB_REFUSED;
    }
    std::memcpy(start->devicePath, path, (pathLength + 1) * sizeof(WCHAR));
    start->command[0] = PUSH_CMD_MARKER;
    // The marker is not part of the argument, so digit i - 1 becomes byte i. For an 8-byte command
    // "2040001" means 300 dpi, colour 0, full bed, save type 0 and byte 7 = 1. Characters are not
    // checked here: 'A' becomes 17, and the range checks of DecodePushCommand have to deal with
    // it.
    for (size_t i = 1; i < need; ++i) start->command[i] = static_cast<BYTE>(digits[i - 1] - 0x30);
    start->commandLength = need;
    return SCANHUB_PUSH_PARAM;
  }
  return SCANHUB_SETTINGS;
}
