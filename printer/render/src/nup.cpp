// N-up collection and composition, and the band positions of a poster.
#include "nup.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "page_pipeline.h"
#include "raster.h"
#include "spool.h"

namespace {

BOOL WriteAt(HANDLE file, DWORD offset, const BYTE *data, DWORD length) {
  LARGE_INTEGER at;
  at.QuadPart = offset;
  DWORD written = 0;
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && WriteFile(file, data, length, &written, nullptr) &&
         written == length;
}

BOOL ReadAt(HANDLE file, DWORD offset, BYTE *data, DWORD length) {
  LARGE_INTEGER at;
  at.QuadPart = offset;
  DWORD got = 0;
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ReadFile(file, data, length, &got, nullptr) &&
         got == length;
}

// Placement rows by code 3..6 (index code - 3), for 4 and for 9 pages, page 0 portrait / landscape.
const int kFour[4][2][2][2] = {
    {{{0, 1}, {2, 3}}, {{1, 3}, {0, 2}}},
    {{{0, 2}, {1, 3}}, {{2, 3}, {0, 1}}},
    {{{1, 0}, {3, 2}}, {{0, 2}, {1, 3}}},
    {{{2, 0}, {3, 1}}, {{0, 1}, {2, 3}}},
};
const int kNine[4][2][3][3] = {
    {{{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}, {{2, 5, 8}, {1, 4, 7}, {0, 3, 6}}},
    {{{0, 3, 6}, {1, 4, 7}, {2, 5, 8}}, {{6, 7, 8}, {3, 4, 5}, {0, 1, 2}}},
    {{{2, 1, 0}, {5, 4, 3}, {8, 7, 6}}, {{0, 3, 6}, {1, 4, 7}, {2, 5, 8}}},
    {{{6, 3, 0}, {7, 4, 1}, {8, 5, 2}}, {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}},
};

}  // namespace

BOOL IsNup(const PdevSettings &s) { return s.pagesPerSheet == 2 || s.pagesPerSheet == 4 || s.pagesPerSheet == 9; }

int NupGridSize(const PdevSettings &s) {
  if (s.pagesPerSheet == 2 || s.pagesPerSheet == 4) return 2;
  return s.pagesPerSheet == 9 ? 3 : 1;
}

DWORD EffectivePageOrder(SHORT pagesPerSheet, DWORD code) {
  if (pagesPerSheet == 2) return code == 1 || code == 2 ? code : 1;
  return code >= 3 && code <= 6 ? code : 3;
}

int NupPlacement(SHORT pagesPerSheet, DWORD code, BOOL landscapeFirst, int rows[3][3]) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) rows[r][c] = -1;
  code = EffectivePageOrder(pagesPerSheet, code);
  const int l = landscapeFirst ? 1 : 0;
  if (pagesPerSheet == 2) {
    const bool firstOnTop = (code == 2) != bool(landscapeFirst);
    rows[0][0] = firstOnTop ? 0 : 1;
    rows[1][0] = firstOnTop ? 1 : 0;
    return 2;
  }
  if (pagesPerSheet == 4) {
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) rows[r][c] = kFour[code - 3][l][r][c];
    return 2;
  }
  if (pagesPerSheet != 9) return 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) rows[r][c] = kNine[code - 3][l][r][c];
  return 3;
}

void ResetNupCollection(PageJob *job) {
  NupFile &n = job->nup;
  n.collected = 0;
  n.writeOffset = 0;
  for (NupEntry &e : n.table) e = NupEntry{};
  if (n.file != INVALID_HANDLE_VALUE) {
    LARGE_INTEGER zero{};
    SetFilePointerEx(n.file, zero, nullptr, FILE_BEGIN);
    SetEndOfFile(n.file);
  }
}

BOOL CreateNupSpoolFile(PageJob *job) {
  DeleteNupSpoolFile(job);
  return CreateJobTempFile("pn", job->nup.path, &job->nup.file);
}

void DeleteNupSpoolFile(PageJob *job) {
  NupFile &n = job->nup;
  if (n.file != INVALID_HANDLE_VALUE) CloseHandle(n.file);
  n.file = INVALID_HANDLE_VALUE;
  if (n.path[0]) DeleteFileA(n.path);
  n.path[0] = 0;
  ResetNupCollection(job);
}

BOOL CollectNupPage(PageJob *job) {
  const PdevSettings &s = job->s;
  NupFile &n = job->nup;
  if (n.file == INVALID_HANDLE_VALUE || !job->pageBitmap || !IsNup(s)) return FALSE;
  if (n.collected >= DWORD(s.pagesPerSheet) || n.collected >= DWORD(kMaxNupPages)) return FALSE;
  LONG w = s.printableWidth, h = s.printableHeight;
  if (w <= 0 || h <= 0 || w > s.surfaceWidth || h > s.surfaceHeight) return FALSE;
  const bool landscape = s.orientation == DMORIENT_LANDSCAPE;
  const LONG sheetW = landscape ? s.surfaceHeight : s.surfaceWidth;
  const LONG sheetH = landscape ? s.surfaceWidth : s.surfaceHeight;
  std::vector<BYTE> page, target;
  try {
    page.resize(size_t(w) * size_t(h));
  } catch (const std::bad_alloc &) {
    return FALSE;
  }
  for (LONG y = 0; y < h; ++y)
    std::memcpy(page.data() + size_t(y) * size_t(w), job->pageBitmap + size_t(y) * size_t(s.surfaceWidth), size_t(w));
  // A page too small for its frame goes without one.
  if (s.pageBorder) (void)DrawPageBorder(page.data(), w, h, 8, 5, 1, 0);

  const BYTE *data = page.data();
  LONG rowBytes = w, rows = h;
  if (s.pagesPerSheet == 2) {
    const DWORD layout = s.twoUpLayout;
    if (layout < 1 || layout > 4) return FALSE;
    if (layout <= 2) {
      if (!RotatePage90(page.data(), w, h, FALSE)) return FALSE;
      std::swap(w, h);
    }
    rowBytes = layout == 1 || layout == 4 ? w : sheetW;
    rows = layout == 1 || layout == 4 ? sheetH / 2 : h;
    try {
      target.assign(size_t(rowBytes) * size_t(rows), 255);
    } catch (const std::bad_alloc &) {
      return FALSE;
    }
    BOOL centred = layout == 1 || layout == 4 ? CenterVertically(page.data(), w, h, target.data(), rows)
                                              : CenterHorizontally(page.data(), w, h, target.data(), rowBytes);
    if (!centred) return FALSE;
    data = target.data();
  } else if (landscape) {
    if (!RotatePage90(page.data(), w, h, FALSE)) return FALSE;
    rowBytes = h;
    rows = w;
  }
  if (rowBytes > sheetW || rows > sheetH) return FALSE;
  const ULONGLONG bytes = ULONGLONG(rowBytes) * ULONGLONG(rows);
  if (ULONGLONG(n.writeOffset) + bytes > 0xFFFFFFFFull) return FALSE;
  if (!WriteAt(n.file, n.writeOffset, data, DWORD(bytes))) return FALSE;
  job->sheetWidth = sheetW;
  job->sheetHeight = sheetH;
  NupEntry &e = n.table[n.collected];
  e.rowBytes = DWORD(rowBytes);
  e.rows = DWORD(rows);
  e.bytes = DWORD(bytes);
  e.offset = n.writeOffset;
  e.orientation = landscape ? 2 : 1;
  n.writeOffset += DWORD(bytes);
  ++n.collected;
  return TRUE;
}

BOOL ComposeNupSheet(PageJob *job) {
  const PdevSettings &s = job->s;
  const NupFile &n = job->nup;
  if (!job->sheet || n.file == INVALID_HANDLE_VALUE || n.table[0].rowBytes == 0) return FALSE;
  const LONG f = job->sheetWidth, g = job->sheetHeight;
  if (f <= 0 || g <= 0 || size_t(f) * size_t(g) > size_t(s.surfaceWidth) * size_t(s.surfaceHeight)) return FALSE;
  int table[3][3];
  const int tableRows = NupPlacement(s.pagesPerSheet, s.pageOrder, n.table[0].orientation == 2, table);
  const int grid = NupGridSize(s);
  if (tableRows == 0) return FALSE;
  BYTE *const sheet = job->sheet;
  const LONGLONG total = LONGLONG(f) * g;
  std::memset(sheet, 255, size_t(total));
  LONGLONG pos = 0;
  std::vector<BYTE> pixels[3];
  for (int r = 0; r < tableRows; ++r) {
    const NupEntry *first = nullptr;
    int slots = 0;
    for (int c = 0; c < 3 && table[r][c] >= 0; ++c, ++slots)
      if (!first && n.table[table[r][c]].rowBytes) first = &n.table[table[r][c]];
    // An empty sheet row is as high as a full one, so a page keeps its cell on a partial sheet.
    const LONGLONG c = first ? first->rows : n.table[0].rows;
    const LONGLONG e = grid * c - g;
    if (r == 0 && e < 0) pos += (-e / 2) * f;
    if (!first) {
      pos += c * f;
      continue;
    }
    const LONGLONG b = first->rowBytes, d = slots * b - f;
    for (int k = 0; k < slots; ++k) {
      const NupEntry &p = n.table[table[r][k]];
      pixels[k].clear();
      if (!p.rowBytes) continue;
      // Every page of a sheet row has the row's size.
      if (p.rowBytes != b || p.rows < c || p.bytes != p.rowBytes * p.rows) return FALSE;
      try {
        pixels[k].resize(p.bytes);
      } catch (const std::bad_alloc &) {
        return FALSE;
      }
      if (!ReadAt(n.file, p.offset, pixels[k].data(), p.bytes)) return FALSE;
    }
    for (LONGLONG y = 0; y < c; ++y) {
      const LONGLONG rowStart = pos;
      // What lies beyond the sheet's width (or its end) is dropped.
      const LONGLONG limit = std::min(total, d > 0 ? rowStart + f : total);
      if (d < 0) pos += (-d) / 2;
      for (int k = 0; k < slots; ++k) {
        if (!pixels[k].empty() && pos < limit) {
          const LONGLONG len = std::min(b, limit - pos);
          std::memcpy(sheet + pos, pixels[k].data() + y * b, size_t(len));
        }
        pos += b;
      }
      if (d < 0) pos += -d - (-d) / 2;
      if (d > 0) pos -= d;
    }
  }
  return TRUE;
}

BOOL FlushNupSheet(PageJob *job, int mode, BOOL *composed) {
  *composed = FALSE;
  const DWORD count = job->nup.collected, perSheet = DWORD(job->s.pagesPerSheet);
  const bool compose = ((mode == 1 || mode == 3) && count == perSheet) || ((mode == 2 || mode == 3) && count > 0);
  if (!compose) return TRUE;
  BOOL ok = ComposeNupSheet(job);
  ResetNupCollection(job);
  if (!ok) {
    if (job->sheet) std::memset(job->sheet, 255, size_t(job->s.surfaceWidth) * size_t(job->s.surfaceHeight));
    return FALSE;
  }
  *composed = TRUE;
  return TRUE;
}

void NextBandOrigin(const PdevSettings &s, BYTE *bandIndex, POINTL *origin) {
  if (s.posterFactor >= 2 && s.posterFactor <= 4 && *bandIndex < 3) {
    ++*bandIndex;
    origin->x = (*bandIndex & 1) ? s.printableWidth / 2 : 0;
    origin->y = (*bandIndex & 2) ? s.printableHeight / 2 : 0;
    return;
  }
  origin->x = origin->y = -1;
}
