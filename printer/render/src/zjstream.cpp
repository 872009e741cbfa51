// The page stream writers and the routing of every block to the printer or the spool files.
#include "zjstream.h"

#include <cstring>

namespace {

const BYTE kUel[9] = {0x1B, '%', '-', '1', '2', '3', '4', '5', 'X'};
const BYTE kMagic[4] = {'J', 'Z', 'J', 'Z'};

void Put32(BYTE *p, DWORD v) {
  p[0] = BYTE(v >> 24);
  p[1] = BYTE(v >> 16);
  p[2] = BYTE(v >> 8);
  p[3] = BYTE(v);
}
void Put16(BYTE *p, WORD v) {
  p[0] = BYTE(v >> 8);
  p[1] = BYTE(v);
}

void ChunkHeader(BYTE h[16], DWORD size, DWORD type, DWORD items) {
  Put32(h, size);
  Put32(h + 4, type);
  Put32(h + 8, items);
  Put16(h + 12, WORD(items * 12));
  h[14] = 0x5A;
  h[15] = 0x5A;
}

BOOL WriteChunk(ZjWriter &w, DWORD size, DWORD type, DWORD items) {
  BYTE h[16];
  ChunkHeader(h, size, type, items);
  return StreamWrite(w, h, sizeof(h));
}

BOOL WriteAll(HANDLE file, const void *data, DWORD length) {
  DWORD written = 0;
  return WriteFile(file, data, length, &written, nullptr) && written == length;
}

}  // namespace

BOOL WriteSpool(const ZjPrinter &out, const void *data, DWORD length, DWORD *written) {
  DWORD done = 0;
  BOOL ok = out.writePrinter(out.printer, const_cast<void *>(data), length, &done);
  for (int retry = 0; retry < 3 && !ok && done == 0; ++retry) {
    if (out.sleep) out.sleep(150);
    ok = out.writePrinter(out.printer, const_cast<void *>(data), length, &done);
  }
  if (written) *written = done;
  return ok;
}

BOOL StreamWrite(ZjWriter &w, const void *data, DWORD length) {
  if (w.spooling) {
    if (w.pageIndex >= kMaxSpooledPages) return FALSE;
    if (w.pageData) {
      if (w.pageSpool == INVALID_HANDLE_VALUE || !w.spooledSizes || !WriteAll(w.pageSpool, data, length))
        return FALSE;
      w.spooledSizes[w.pageIndex] += length;
    } else if (w.headerSpool == INVALID_HANDLE_VALUE || !WriteAll(w.headerSpool, data, length)) {
      return FALSE;
    }
    if (!w.alsoPrint) return TRUE;
  }
  DWORD written = 0;
  return WriteSpool(w.out, data, length, &written) && written == length;
}

BOOL WriteItem(ZjWriter &w, WORD id, DWORD value) {
  BYTE item[12];
  Put32(item, 12);
  Put16(item + 4, id);
  item[6] = 1;
  item[7] = 0;
  Put32(item + 8, value);
  return StreamWrite(w, item, sizeof(item));
}

void FillChunk17Block(BYTE block[72]) {
  static const WORD kWords[36] = {0,   81,  115, 110, 150, 122, 100, 150, 200, 100, 81,  100,
                                  100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100,
                                  120, 135, 150, 180, 200, 120, 150, 190, 350, 400, 100, 100};
  for (int i = 0; i < 36; ++i) Put16(block + 2 * i, kWords[i]);
}

BOOL WriteJobHeader(ZjWriter &w) {
  w.pageData = FALSE;
  BYTE block[72];
  FillChunk17Block(block);
  return StreamWrite(w, kUel, sizeof(kUel)) && StreamWrite(w, kMagic, sizeof(kMagic)) &&
         WriteChunk(w, 88, ZJT_JOB_PARAMS, 0) && StreamWrite(w, block, sizeof(block)) &&
         WriteChunk(w, 40, ZJT_START_DOC, 2) && WriteItem(w, 1, 0) && WriteItem(w, 2, 1);
}

BOOL WritePageHeader(ZjWriter &w, const ZjPageRecord &p) {
  w.pageData = TRUE;
  const bool q1200 = p.quality == 120;
  const DWORD rasterWidth = DWORD(p.bitmapWidth) * (q1200 ? 2 : 1);
  const DWORD rows = DWORD(p.bitmapRows);
  const bool custom = p.paperCode == 0;
  const DWORD items = custom ? 17 : 14;
  if (!WriteChunk(w, 16 + items * 12, ZJT_START_PAGE, items)) return FALSE;
  struct Item {
    WORD id;
    DWORD value;
  } head[] = {{4, p.copies},
              {6, p.mediaType},
              {3, p.paperCode},
              {7, 1},
              {12, rasterWidth},
              {13, rows},
              {8, 600},
              {9, DWORD(p.verticalResolution) * 10},
              {22, 1},
              {5, DWORD(p.paperSource)},
              {17, rasterWidth / (q1200 ? 2 : 1)},
              {18, rows},
              {16, q1200 ? 2u : 1u}};
  for (const Item &i : head)
    if (!WriteItem(w, i.id, i.value)) return FALSE;
  if (custom) {
    DWORD width = DWORD(p.paperWidth) < rasterWidth ? rasterWidth + 118 : DWORD(p.paperWidth);
    DWORD height = DWORD(p.paperHeight) < rows ? rows + 118 : DWORD(p.paperHeight);
    if (!WriteItem(w, 24, width) || !WriteItem(w, 25, height) || !WriteItem(w, 26, 0)) return FALSE;
  }
  return WriteItem(w, 0xFF00, p.densityCode);
}

void FillBih(BYTE bih[20], DWORD xd, DWORD rows) {
  std::memset(bih, 0, 20);
  bih[2] = 1;  // one plane
  Put32(bih + 4, xd);
  Put32(bih + 8, rows);
  Put32(bih + 12, 128);
  bih[18] = 3;
  bih[19] = 0x5C;
}

BOOL WriteJbigImage(ZjWriter &w, const BYTE *bitmap, DWORD xd, DWORD rows) {
  w.pageData = TRUE;
  if (!bitmap || xd == 0 || rows == 0 || xd >= 65536 || rows >= 65536) return FALSE;
  BYTE bih[20];
  FillBih(bih, xd, rows);
  if (!WriteChunk(w, 36, ZJT_JBIG_BIH, 0) || !StreamWrite(w, bih, sizeof(bih))) return FALSE;
  std::vector<BYTE> encoded;
  if (!EncodeJbig(xd, rows, bitmap, &encoded) || encoded.empty()) return FALSE;
  return WriteJbigData(w, encoded.data(), encoded.size());
}

BOOL WriteJbigData(ZjWriter &w, const BYTE *encoded, size_t length) {
  w.pageData = TRUE;
  size_t offset = 0;
  for (; length - offset >= 65536; offset += 65536)
    if (!WriteChunk(w, 65552, ZJT_JBIG_DATA, 0) || !StreamWrite(w, encoded + offset, 65536)) return FALSE;
  const DWORD r = DWORD(length - offset);
  if (r > 0) {
    // A remainder already a multiple of 32 still gains 32 bytes of padding.
    const DWORD padded = r - r % 32 + 32;
    static const BYTE kZeros[32] = {};
    if (!WriteChunk(w, padded + 16, ZJT_JBIG_DATA, 0) || !StreamWrite(w, encoded + offset, r) ||
        !StreamWrite(w, kZeros, padded - r))
      return FALSE;
  }
  return TRUE;
}

BOOL WritePageEnd(ZjWriter &w) {
  w.pageData = TRUE;
  return WriteChunk(w, 16, ZJT_END_JBIG, 0) && WriteChunk(w, 16, ZJT_END_PAGE, 0);
}

BOOL WriteJobEnd(ZjWriter &w) {
  w.spooling = FALSE;
  w.pageData = FALSE;
  return WriteChunk(w, 16, ZJT_END_DOC, 0) && StreamWrite(w, kUel, sizeof(kUel));
}

BOOL WritePauseChunk(const ZjPrinter &out) {
  BYTE h[16];
  ChunkHeader(h, 16, ZJT_PAUSE, 0);
  DWORD written = 0;
  return WriteSpool(out, h, sizeof(h), &written) && written == sizeof(h);
}
