// The transfer images of a page: the packed DIB of the native transfer, the BMP file of the file
// transfer and the header-and-palette DIB of the palette query.
#include <algorithm>
#include <cstring>
#include <vector>

#include "dsassistor.h"
#include "rgb_rows.h"
#include "scanfields.h"

namespace {

constexpr uint64_t kWindowBytes = 262144;

struct DibLayout {
  int bits = 0;
  DWORD headerSize = 0;  // header and palette
  DWORD colours = 0;
  uint64_t rowBytes = 0;
  uint64_t stride = 0;
  uint64_t size = 0;  // header, palette and rows
};

bool LayoutFor(int bits, int width, int height, DibLayout *out) {
  DibLayout l;
  l.bits = bits;
  switch (bits) {
    case 1: l.headerSize = 48; l.colours = 2; break;
    case 8: l.headerSize = 1064; l.colours = 256; break;
    case 24: l.headerSize = 40; l.colours = 0; break;
    default: return false;
  }
  l.rowBytes = ImageRowBytes(width, bits);
  l.stride = (l.rowBytes + 3) / 4 * 4;
  l.size = l.headerSize + l.stride * static_cast<uint64_t>(std::max(height, 0));
  // BMP sizes and offsets are 32-bit.
  if (l.size + sizeof(BITMAPFILEHEADER) > 0xFFFFFFFFull) return false;
  *out = l;
  return true;
}

void WriteHeader(BYTE *dib, const DibLayout &l, int width, int height, int xRes, int yRes) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(l.bits);
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<DWORD>(l.stride * std::max(height, 0));
  h.biXPelsPerMeter = static_cast<LONG>(xRes * 1000 / 25.4f);
  h.biYPelsPerMeter = static_cast<LONG>(yRes * 1000 / 25.4f);
  h.biClrUsed = l.colours;
  memcpy(dib, &h, sizeof h);
  auto *palette = reinterpret_cast<RGBQUAD *>(dib + sizeof h);
  if (l.bits == 1) {
    palette[0] = RGBQUAD{0, 0, 0, 0};
    palette[1] = RGBQUAD{255, 255, 255, 0};
  } else if (l.bits == 8) {
    for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
  }
}

// One page row into its bottom-up DIB row, red-green-blue turned into blue-green-red.
void PutRow(BYTE *dib, const DibLayout &l, int height, int index, const BYTE *row, uint64_t bytes) {
  BYTE *out = dib + l.headerSize + l.stride * (height - 1 - index);
  if (l.bits != 24) {
    memcpy(out, row, static_cast<size_t>(bytes));
    return;
  }
  SwapRedBlue(out, row, static_cast<size_t>(bytes));
}

UINT_PTR WriteBmpFile(LPCWSTR fileName, const BYTE *dib, const DibLayout &l) {
  HANDLE file = CreateFileW(fileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DebugPrintW(TEXT("BMP file %s cannot be created: %d"), fileName, GetLastError());
    return kDibFileFailed;
  }
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfSize = static_cast<DWORD>(l.size + sizeof fh);
  fh.bfOffBits = static_cast<DWORD>(sizeof fh + l.headerSize);
  DWORD written = 0;
  bool ok = WriteFile(file, &fh, sizeof fh, &written, nullptr) && written == sizeof fh;
  ok = ok && WriteFile(file, dib, static_cast<DWORD>(l.size), &written, nullptr) && written == l.size;
  ok = CloseHandle(file) && ok;
  if (!ok) {
    DebugPrintW(TEXT("BMP file %s not written: %d"), fileName, GetLastError());
    DeleteFileW(fileName);
    return kDibFileFailed;
  }
  return kDibFileWritten;
}

void ShowOutOfMemory() {
  if (CScanDialogFields *dialog = GetScanDialogFields()) dialog->ShowErrorString(1105);
}

// The finished DIB: the handle, or (with a file name) the file written from it.
UINT_PTR Deliver(HGLOBAL h, BYTE *dib, const DibLayout &l, LPCWSTR fileName) {
  if (!fileName || !fileName[0]) {
    GlobalUnlock(h);
    return reinterpret_cast<UINT_PTR>(h);
  }
  UINT_PTR result = WriteBmpFile(fileName, dib, l);
  GlobalUnlock(h);
  GlobalFree(h);
  return result;
}

}  // namespace

UINT_PTR CDsAssistor::MakeNativeDIB(int width, int height, int colourMode, LPCWSTR fileName) {
  int bits = colourMode == 0 ? 1 : colourMode == 1 ? 8 : 24;
  DibLayout l;
  if (width < 0 || height < 0 || !LayoutFor(bits, width, height, &l)) {
    ShowOutOfMemory();
    return 0;
  }
  DebugPrintW(TEXT("dwDIBSize :%d"), static_cast<int>(l.size));
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(l.size));
  if (!h) {
    ShowOutOfMemory();
    return 0;
  }
  BYTE *dib = static_cast<BYTE *>(GlobalLock(h));
  DebugPrintW(TEXT("hDIB value:%x"), static_cast<unsigned>(reinterpret_cast<UINT_PTR>(h)));
  WriteHeader(dib, l, width, height, m_PageImage.GetXResolution(), m_PageImage.GetYResolution());
  // Rows the page image holds, in windows of whole rows; never more than a page row is long.
  uint64_t pageRow = m_PageImage.GetRowBytes();
  uint64_t copy = std::min(l.rowBytes, pageRow);
  int rows = std::min(height, m_PageImage.GetHeight());
  if (m_PageImage.GetBitsPerPixel() != bits) rows = 0;
  uint64_t perWindow = pageRow ? std::max<uint64_t>(1, kWindowBytes / pageRow) : 1;
  for (int first = 0; first < rows; first += static_cast<int>(perWindow)) {
    int n = static_cast<int>(std::min<uint64_t>(perWindow, rows - first));
    BYTE *p = nullptr;
    LPVOID view = m_PageImage.MapView(static_cast<DWORD>(first * pageRow), static_cast<DWORD>(n * pageRow), &p);
    if (!view) break;
    for (int i = 0; i < n; ++i) PutRow(dib, l, height, first + i, p + i * pageRow, copy);
    m_PageImage.UnmapView(view);
  }
  m_PageImage.ReleaseStorage();
  return Deliver(h, dib, l, fileName);
}

UINT_PTR CDsAssistor::MakePackedDIB(int width, int height, int resolution, LPCWSTR fileName, int, int, int) {
  int bits = m_PageImage.GetBitsPerPixel();
  DibLayout l;
  if (width < 0 || height < 0 || !LayoutFor(bits, width, height, &l)) return 0;
  uint64_t pageRow = m_PageImage.GetRowBytes();
  int rows = std::min(height, m_PageImage.GetHeight());
  uint64_t copy = std::min(l.rowBytes, pageRow);
  BYTE *bits0 = m_PageImage.GetBits();
  if (rows > 0 && !bits0) return 0;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(l.size));
  HANDLE parked = INVALID_HANDLE_VALUE;
  WCHAR parkedName[MAX_PATH] = {};
  if (!h && rows > 0) {
    // Make room by parking the rows in a file of its own in the work folder.
    WCHAR folder[MAX_PATH];
    GetTmpdataFolder(folder, nullptr, TEXT(""));
    if (!folder[0] || !GetTempFileNameW(folder, TEXT("tmp"), 0, parkedName)) return 0;
    parked = CreateFileW(parkedName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (parked == INVALID_HANDLE_VALUE) {
      DeleteFileW(parkedName);
      return 0;
    }
    bool ok = true;
    for (int i = 0; i < rows && ok; ++i) {
      DWORD written = 0;
      ok = WriteFile(parked, bits0 + i * pageRow, static_cast<DWORD>(pageRow), &written, nullptr) && written == pageRow;
    }
    if (!ok) {
      CloseHandle(parked);
      DeleteFileW(parkedName);
      return 0;
    }
    m_PageImage.FreeBits();
    bits0 = nullptr;
    h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(l.size));
  }
  if (!h) {
    if (parked != INVALID_HANDLE_VALUE) {
      CloseHandle(parked);
      DeleteFileW(parkedName);
    }
    return 0;
  }
  BYTE *dib = static_cast<BYTE *>(GlobalLock(h));
  WriteHeader(dib, l, width, height, resolution, resolution);
  if (parked != INVALID_HANDLE_VALUE) {
    SetFilePointer(parked, 0, nullptr, FILE_BEGIN);
    std::vector<BYTE> row(static_cast<size_t>(pageRow));
    for (int i = 0; i < rows; ++i) {
      DWORD got = 0;
      if (!ReadFile(parked, row.data(), static_cast<DWORD>(pageRow), &got, nullptr) || got != pageRow) break;
      PutRow(dib, l, height, i, row.data(), copy);
    }
    CloseHandle(parked);
    DeleteFileW(parkedName);
  } else {
    for (int i = 0; i < rows; ++i) PutRow(dib, l, height, i, bits0 + i * pageRow, copy);
  }
  m_PageImage.FreeBits();
  return Deliver(h, dib, l, fileName);
}
