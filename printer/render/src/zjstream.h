// The device's page stream: big-endian chunks with "ZZ" headers, item records and JBIG page data.
#pragma once

#include <windows.h>

#include <vector>

constexpr DWORD kMaxSpooledPages = 3000;

enum ZjChunkType : DWORD {
  ZJT_START_DOC = 0,
  ZJT_END_DOC = 1,
  ZJT_START_PAGE = 2,
  ZJT_END_PAGE = 3,
  ZJT_JBIG_BIH = 4,
  ZJT_JBIG_DATA = 5,
  ZJT_END_JBIG = 6,
  ZJT_PAUSE = 11,
  ZJT_JOB_PARAMS = 17,
};

typedef BOOL(WINAPI *PFN_WRITEPRINTER)(HANDLE printer, LPVOID data, DWORD length, LPDWORD written);
typedef VOID(WINAPI *PFN_SLEEP)(DWORD milliseconds);

// Where the bytes of the job go: the printer, the spool files, or both.
struct ZjPrinter {
  HANDLE printer = nullptr;
  PFN_WRITEPRINTER writePrinter = nullptr;
  PFN_SLEEP sleep = nullptr;
};

// The stream writer record: one per write, filled by the caller.
struct ZjWriter {
  ZjPrinter out;
  HANDLE pageSpool = INVALID_HANDLE_VALUE;
  HANDLE headerSpool = INVALID_HANDLE_VALUE;
  DWORD pageIndex = 0;
  BOOL pageData = FALSE;
  BOOL spooling = FALSE;
  BOOL alsoPrint = FALSE;
  DWORD *spooledSizes = nullptr;  // kMaxSpooledPages entries
};

// What a page header carries.
struct ZjPageRecord {
  WORD mediaType = 1;
  BYTE quality = 60;          // print quality / 10 (120 means 1200)
  BYTE verticalResolution = 60;
  SHORT paperSource = 0;
  WORD copies = 1;
  LONG paperWidth = 0, paperHeight = 0;
  LONG bitmapWidth = 0, bitmapRows = 0;  // pixels
  DWORD paperCode = 0;        // item 3
  BYTE densityCode = 2;
};

[[nodiscard]] BOOL WriteSpool(const ZjPrinter &out, const void *data, DWORD length, DWORD *written);
[[nodiscard]] BOOL StreamWrite(ZjWriter &w, const void *data, DWORD length);
[[nodiscard]] BOOL WriteItem(ZjWriter &w, WORD id, DWORD value);
[[nodiscard]] BOOL WriteJobHeader(ZjWriter &w);
[[nodiscard]] BOOL WritePageHeader(ZjWriter &w, const ZjPageRecord &page);
// xd: bitmap width in bits per row (pixels x bits per pixel); rows: bitmap rows.
[[nodiscard]] BOOL WriteJbigImage(ZjWriter &w, const BYTE *bitmap, DWORD xd, DWORD rows);
// The data chunks of an encoded image: 64 KiB each, the last padded to 32 bytes.
[[nodiscard]] BOOL WriteJbigData(ZjWriter &w, const BYTE *encoded, size_t length);
[[nodiscard]] BOOL WritePageEnd(ZjWriter &w);
[[nodiscard]] BOOL WriteJobEnd(ZjWriter &w);
[[nodiscard]] BOOL WritePauseChunk(const ZjPrinter &out);
void FillChunk17Block(BYTE block[72]);

// JBIG-KIT: one plane, one layer, from a copy of the bitmap. The encoder's own 20-byte header is
// dropped. FALSE when the encoder could not run or its output could not be held.
[[nodiscard]] BOOL EncodeJbig(DWORD xd, DWORD rows, const BYTE *bitmap, std::vector<BYTE> *encoded);
void FillBih(BYTE bih[20], DWORD xd, DWORD rows);
