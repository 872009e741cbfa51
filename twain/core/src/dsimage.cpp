// CImage: creation in global memory or a mapped store, views, transfers, drawing and cloning.
#include "dsimage.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "dsglobals.h"
#include "scanfields.h"

IMPLEMENT_DYNAMIC(CImage, CObject)

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

bool SupportedDepth(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 48; }

int PaletteEntries(int bpp) { return bpp == 1 ? 2 : bpp == 4 ? 16 : bpp == 8 ? 256 : 0; }

uint64_t Align4(uint64_t n) { return (n + 3) / 4 * 4; }

}  // namespace

CImage::CImage() = default;

CImage::~CImage() { Free(); }

void CImage::SetFields(int samplesPerPixel, int bitsPerSample, int width, int height, int xRes, int yRes) {
  m_wSamplesPerPixel = static_cast<WORD>(samplesPerPixel);
  m_wBitsPerSample = static_cast<WORD>(bitsPerSample);
  m_nWidth = width;
  m_nHeight = height;
  m_nXRes = xRes;
  m_nYRes = yRes;
  m_dwOffset = m_dwTotal = 0;
  int entries = PaletteEntries(GetBitsPerPixel());
  if (entries == 0) return;
  m_pPalette = new (std::nothrow) BYTE[entries * 3];
  if (!m_pPalette) throw "Create Pallette: Out of Memory!";
  // A gray ramp until someone sets other colours.
  for (int i = 0; i < entries; ++i)
    memset(m_pPalette + 3 * i, static_cast<BYTE>(i * 255 / (entries - 1)), 3);
}

void CImage::FreePalette() {
  delete[] m_pPalette;
  m_pPalette = nullptr;
}

void CImage::FreeDisplayData() {
  if (m_hDisplayData) GlobalFree(m_hDisplayData);
  m_hDisplayData = nullptr;
}

void CImage::FreeBits() {
  if (m_hBits) {
    GlobalUnlock(m_hBits);
    GlobalFree(m_hBits);
  }
  m_hBits = nullptr;
  m_pBits = nullptr;
  m_pRead = nullptr;
  m_bitsSize = 0;
  delete[] m_pLineBuffer;
  m_pLineBuffer = nullptr;
  m_dwLineBufferSize = 0;
}

void CImage::ReleaseStorage() {
  FreeBits();
  delete m_pMapFile;
  m_pMapFile = nullptr;
  m_dwOffset = m_dwTotal = 0;
}

void CImage::Free() {
  memset(m_displayHeader, 0, sizeof m_displayHeader);
  FreePalette();
  ReleaseStorage();
  FreeDisplayData();
}

void CImage::ReplaceMappedStore(Data_MapFile *store) {
  if (store == m_pMapFile) return;
  delete m_pMapFile;
  m_pMapFile = store;
}

uint64_t CImage::BitsSize() const {
  uint64_t w = m_nWidth > 0 ? m_nWidth : 0, h = m_nHeight > 0 ? m_nHeight : 0;
  uint64_t size;
  switch (GetBitsPerPixel()) {
    case 1:
      size = std::max((w + 7) / 8 * 8 * (h + 3) / 8, (h + 10) / 8 * 8 * w / 8);
      break;
    case 4: size = (w * h + 1) / 2; break;
    case 8: size = w * h; break;
    case 16: size = 2 * w * h; break;
    case 24: size = 3 * w * h; break;
    case 48: size = 6 * w * h; break;
    default: return 0;
  }
  // Rows are whole bytes in every operation, so the bits hold at least that many.
  return std::max(size, GetRowBytes() * h);
}

int CImage::AllocBits() {
  FreeBits();
  uint64_t size = BitsSize();
  if (size == 0) return 0;
  uint64_t request = size;
  if (g_bHostPhotoshop && size > 100 * kMiB) request = size + 250 * kMiB;
  HGLOBAL h = nullptr;
  for (;;) {
    h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(request));
    if (h || request < size + 10 * kMiB) break;
    request -= 10 * kMiB;
  }
  if (!h) return 0;
  m_pBits = static_cast<BYTE *>(GlobalLock(h));
  if (!m_pBits) {
    GlobalFree(h);
    return 0;
  }
  m_hBits = h;
  m_bitsSize = size;
  if (m_nXRes == 75) memset(m_pBits, 255, static_cast<size_t>(size));
  return 1;
}

int CImage::Create(int samplesPerPixel, int bitsPerSample, int width, int height, int xRes, int yRes) {
  FreePalette();
  ReleaseStorage();
  SetFields(samplesPerPixel, bitsPerSample, width, height, xRes, yRes);
  return AllocBits();
}

int CImage::CreateMapped(int samplesPerPixel, int bitsPerSample, int width, int height, int xRes, int yRes) {
  FreePalette();
  ReleaseStorage();
  try {
    SetFields(samplesPerPixel, bitsPerSample, width, height, xRes, yRes);
    uint64_t size = GetRowBytes() * static_cast<uint64_t>(height > 0 ? height : 0);
    m_pMapFile = new (std::nothrow) Data_MapFile;
    if (!m_pMapFile) throw "Out of Memory!";
    if (m_pMapFile->MapFile_Create(size, TEXT("")) != 0) {
      delete m_pMapFile;
      m_pMapFile = nullptr;
      return 0;
    }
    return 1;
  } catch (...) {
    throw "Create New Image DATA error!";
  }
}

LPVOID CImage::MapView(DWORD offset, DWORD size, BYTE **out) {
  if (!m_pMapFile) {
    if (out) *out = nullptr;
    return nullptr;
  }
  return m_pMapFile->GetDataHandle(offset, size, out);
}

void CImage::UnmapView(LPVOID base) {
  if (m_pMapFile) m_pMapFile->UnmapView(base);
}

DWORD CImage::BeginRead(CScanDialogFields *dialog) {
  m_dwOffset = 0;
  uint64_t w = m_nWidth > 0 ? m_nWidth : 0, h = m_nHeight > 0 ? m_nHeight : 0;
  if (dialog) {
    w = std::min<uint64_t>(w, std::max(dialog->GetImageWidth(), 0));
    h = std::min<uint64_t>(h, std::max(dialog->GetImageHeight(), 0));
  }
  uint64_t total = m_wBitsPerSample == 1 ? (w + 7) / 8 * h : w * h * m_wSamplesPerPixel * m_wBitsPerSample / 8;
  uint64_t held = m_pMapFile ? m_pMapFile->GetSize() : m_bitsSize;
  m_dwTotal = static_cast<DWORD>(std::min(total, held));
  if (dialog) {
    m_pRead = m_pBits;
    m_fSrcLine = m_fOutLine = 0;
  }
  return m_dwTotal;
}

int CImage::Read(BYTE *dest, DWORD size, DWORD *count) {
  DWORD n = std::min(size, m_dwTotal - std::min(m_dwOffset, m_dwTotal));
  if (count) *count = 0;
  if (n && !m_pBits) return -1;
  if (n) memcpy(dest, m_pBits + m_dwOffset, n);
  m_dwOffset += n;
  if (count) *count = n;
  return 0;
}

int CImage::ReadMapped(BYTE *dest, DWORD size, DWORD *count) {
  DWORD n = std::min(size, m_dwTotal - std::min(m_dwOffset, m_dwTotal));
  if (count) *count = 0;
  if (n == 0) return 0;
  try {
    BYTE *p = nullptr;
    LPVOID view = MapView(m_dwOffset, n, &p);
    if (!view) return -1;
    memcpy(dest, p, n);
    UnmapView(view);
  } catch (...) {
    return -1;
  }
  m_dwOffset += n;
  if (count) *count = n;
  return 0;
}

int CImage::ReadConverted(BYTE *dest, DWORD size, DWORD *count, int colourKind, float factor,
                          CScanDialogFields *dialog) {
  if (count) *count = 0;
  int bpp = GetBitsPerPixel();
  if (!m_pBits || factor <= 0 || (bpp != 1 && bpp != 8 && bpp != 24)) return 0;
  int outWidth = static_cast<int>(m_nWidth * factor);
  int srcLine = static_cast<int>(m_fOutLine / factor);
  if (outWidth <= 0 || srcLine >= m_nHeight) return 0;
  DWORD lineBytes = static_cast<DWORD>(ImageRowBytes(outWidth, bpp));
  if (m_dwLineBufferSize < lineBytes) {
    delete[] m_pLineBuffer;
    m_pLineBuffer = new (std::nothrow) BYTE[lineBytes];
    m_dwLineBufferSize = m_pLineBuffer ? lineBytes : 0;
    if (!m_pLineBuffer) return 0;
  }
  memset(m_pLineBuffer, 0, lineBytes);
  const BYTE *src = m_pBits + GetRowBytes() * srcLine;
  for (int x = 0; x < outWidth; ++x) {
    int sx = std::min(static_cast<int>(x / factor), m_nWidth - 1);
    if (bpp == 1) {
      if (src[sx / 8] & (0x80 >> (sx % 8))) m_pLineBuffer[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    } else {
      int b = bpp / 8;
      memcpy(m_pLineBuffer + x * b, src + sx * b, b);
    }
  }
  m_fSrcLine = static_cast<float>(srcLine);
  m_fOutLine += 1;
  DWORD n = std::min(size, lineBytes);
  memcpy(dest, m_pLineBuffer, n);
  if (count) *count = n;
  return 0;
}

int CImage::Draw(HDC dc, const RECT &dest, const RECT &source, DWORD rop) {
  FreeDisplayData();
  int bpp = GetBitsPerPixel();
  if (!m_pBits || !SupportedDepth(bpp)) return 0;
  LONG left = std::max<LONG>(source.left, 0), top = std::max<LONG>(source.top, 0);
  LONG right = std::min<LONG>(source.right, m_nWidth), bottom = std::min<LONG>(source.bottom, m_nHeight);
  if (right <= left || bottom <= top) return 0;
  int sw = right - left, sh = bottom - top;

  auto *header = reinterpret_cast<BITMAPINFOHEADER *>(m_displayHeader);
  memset(m_displayHeader, 0, sizeof m_displayHeader);
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = sw;
  header->biHeight = sh;
  header->biPlanes = 1;
  header->biXPelsPerMeter = m_nXRes;
  header->biYPelsPerMeter = m_nYRes;
  int outBpp = bpp == 16 ? 8 : bpp == 48 ? 24 : bpp;
  uint64_t rowLen = ImageRowBytes(sw, outBpp);
  uint64_t stride = Align4(rowLen);
  header->biBitCount = static_cast<WORD>(outBpp);
  header->biClrUsed = PaletteEntries(outBpp);
  if (bpp == 8 || outBpp == 24) header->biSizeImage = static_cast<DWORD>(sh * stride);
  auto *quads = reinterpret_cast<RGBQUAD *>(m_displayHeader + sizeof(BITMAPINFOHEADER));
  for (DWORD i = 0; i < header->biClrUsed; ++i) {
    if (bpp == 16 || !m_pPalette) {
      quads[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    } else {
      quads[i] = RGBQUAD{m_pPalette[3 * i + 2], m_pPalette[3 * i + 1], m_pPalette[3 * i], 0};
    }
  }

  m_hDisplayData = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(stride * sh));
  if (!m_hDisplayData) throw "Construct Display Data: Out of Memory!";
  BYTE *out = static_cast<BYTE *>(GlobalLock(m_hDisplayData));
  uint64_t srcRow = GetRowBytes();
  for (int i = 0; i < sh; ++i) {
    const BYTE *src = m_pBits + srcRow * (top + i);
    BYTE *row = out + stride * i;
    switch (bpp) {
      case 8: memcpy(row, src + left, sw); break;
      case 24: memcpy(row, src + 3 * left, 3 * static_cast<size_t>(sw)); break;
      case 16:
      case 48: {
        int samples = bpp / 16;
        const BYTE *p = src + 2 * static_cast<size_t>(samples) * left;
        for (int k = 0; k < sw * samples; ++k) row[k] = p[2 * k + 1];
        break;
      }
      default: {  // 1 and 4 bits: shift the row's pixels from column |left| into byte alignment
        for (int x = 0; x < sw; ++x) {
          int sx = left + x;
          int value = bpp == 1 ? (src[sx / 8] >> (7 - sx % 8)) & 1 : (src[sx / 2] >> (sx % 2 ? 0 : 4)) & 15;
          if (bpp == 1)
            row[x / 8] |= static_cast<BYTE>(value << (7 - x % 8));
          else
            row[x / 2] |= static_cast<BYTE>(value << (x % 2 ? 0 : 4));
        }
        break;
      }
    }
  }
  for (int i = 0; i < sh / 2; ++i) std::swap_ranges(out + stride * i, out + stride * (i + 1), out + stride * (sh - 1 - i));
  if (outBpp == 24)
    for (int i = 0; i < sh; ++i)
      for (int x = 0; x < sw; ++x) std::swap(out[stride * i + 3 * x], out[stride * i + 3 * x + 2]);
  StretchDIBits(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, 0, 0, sw, sh, out,
                reinterpret_cast<BITMAPINFO *>(m_displayHeader), DIB_RGB_COLORS, rop);
  GlobalUnlock(m_hDisplayData);
  return 1;
}

CImage *CImage::Clone() {
  if (!m_pBits || !SupportedDepth(GetBitsPerPixel())) return nullptr;
  CImage *copy = new (std::nothrow) CImage;
  if (!copy) return nullptr;
  try {
    if (!copy->Create(m_wSamplesPerPixel, m_wBitsPerSample, m_nWidth, m_nHeight, m_nXRes, m_nYRes)) {
      delete copy;
      return nullptr;
    }
  } catch (...) {
    delete copy;
    return nullptr;
  }
  if (m_pPalette) memcpy(copy->m_pPalette, m_pPalette, PaletteEntries(GetBitsPerPixel()) * 3);
  memcpy(copy->m_pBits, m_pBits, static_cast<size_t>(std::min(m_bitsSize, copy->m_bitsSize)));
  return copy;
}
