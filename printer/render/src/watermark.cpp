// Text and bitmap watermarks through GDI, and their blend into the page.
#include "watermark.h"

#include <winspool.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "nup.h"
#include "page_pipeline.h"

namespace {

template <typename T>
T Load(const BYTE *p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

// Deletes a GDI object, a DC or a file at the end of a scope.
struct ScopedDC {
  HDC dc = nullptr;
  ~ScopedDC() {
    if (dc) DeleteDC(dc);
  }
};
struct ScopedObject {
  HGDIOBJ object = nullptr;
  ~ScopedObject() {
    if (object) DeleteObject(object);
  }
};
struct ScopedSelect {
  HDC dc = nullptr;
  HGDIOBJ old = nullptr;
  ~ScopedSelect() {
    if (dc && old) SelectObject(dc, old);
  }
};

int CALLBACK WatermarkFontEnumProc(const LOGFONTW *font, const TEXTMETRICW *, DWORD, LPARAM data) {
  *reinterpret_cast<BYTE *>(data) = font->lfCharSet;
  return 1;
}

BOOL GetPrinterName(HANDLE printer, WCHAR (&name)[260]) {
  name[0] = 0;
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return FALSE;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
  if (!buffer || !GetPrinterW(printer, 2, buffer.get(), needed, &needed)) return FALSE;
  const WCHAR *from = reinterpret_cast<PRINTER_INFO_2W *>(buffer.get())->pPrinterName;
  if (!from) return FALSE;
  size_t n = 0;
  while (n < 259 && from[n]) {
    name[n] = from[n];
    ++n;
  }
  name[n] = 0;
  return n > 0;
}

size_t TextLength(const WCHAR *text, size_t max) {
  size_t n = 0;
  while (n < max && text[n]) ++n;
  return n;
}

}  // namespace

BYTE TextWatermarkInk(WORD density) { return BYTE((100 - density) * 255 / 100); }

BYTE BlendPixel(BYTE p, BYTE w, int d) {
  if (p == 255) return w;
  if (p == 0 || w == 255) return p;
  if (p > 255 - d) return BYTE((255 - p) * (383 - w) / 383 + p);
  return BYTE(d * (383 - w) / 383 + p);
}

LONG WatermarkEscapement(SHORT angle) { return (LONG(angle) * 10) % 3600; }

POINT TextWatermarkCentre(LONG areaW, LONG areaH, BOOL placed, LONG x, LONG y) {
  if (!placed) return POINT{areaW / 2, areaH / 2};
  return POINT{LONG(LONGLONG(areaW) * 100 * x / 10000), LONG(LONGLONG(areaH) * 100 * y / 10000)};
}

POINT TextWatermarkOrigin(LONG xc, LONG yc, LONG cx, LONG cy, LONG escapement) {
  const double t = escapement * 3.14159 / 1800.0;
  return POINT{LONG(xc - (cx * std::cos(t) + cy * std::sin(t)) / 2.0),
               LONG(yc + (cx * std::sin(t) - cy * std::cos(t)) / 2.0)};
}

BOOL ParseWatermarkBmp(const BYTE *file, size_t size, BmpImage *out) {
  *out = BmpImage{};
  if (!file || size < 14 + 12 || size > kMaxWatermarkFile) return FALSE;
  if (file[0] != 'B' || file[1] != 'M' || Load<DWORD>(file + 2) != size) return FALSE;
  const DWORD offBits = Load<DWORD>(file + 10);
  const DWORD headerSize = Load<DWORD>(file + 14);
  const bool core = headerSize == 12;
  if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
    return FALSE;
  if (14ull + headerSize > size) return FALSE;
  const BYTE *h = file + 14;
  LONGLONG width, height;
  WORD planes, bitCount;
  DWORD compression = BI_RGB, colorsUsed = 0;
  if (core) {
    width = Load<WORD>(h + 4);
    height = Load<WORD>(h + 6);
    planes = Load<WORD>(h + 8);
    bitCount = Load<WORD>(h + 10);
  } else {
    width = Load<LONG>(h + 4);
    height = Load<LONG>(h + 8);
    planes = Load<WORD>(h + 12);
    bitCount = Load<WORD>(h + 14);
    compression = Load<DWORD>(h + 16);
    colorsUsed = Load<DWORD>(h + 32);
    if (height < 0) height = -height;
  }
  if (planes != 1 || width <= 0 || height <= 0 || width > 65535 || height > 65535) return FALSE;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
    return FALSE;
  // Run-length and embedded formats are not drawn; bit fields only for 16 and 32 bits.
  if (compression != BI_RGB && !(compression == BI_BITFIELDS && (bitCount == 16 || bitCount == 32))) return FALSE;
  ULONGLONG tableBytes = 0;
  if (bitCount <= 8) {
    const ULONGLONG maxColors = 1ull << bitCount;
    if (colorsUsed > maxColors) return FALSE;
    tableBytes = (colorsUsed ? colorsUsed : maxColors) * (core ? 3 : 4);
  } else if (compression == BI_BITFIELDS && headerSize == 40) {
    tableBytes = 12;
  }
  const ULONGLONG infoBytes = headerSize + tableBytes;
  const ULONGLONG stride = (ULONGLONG(width) * bitCount + 31) / 32 * 4;
  if (offBits < 14 + infoBytes || offBits > size || stride * ULONGLONG(height) > size - offBits) return FALSE;
  out->info = h;
  out->infoBytes = size_t(infoBytes);
  out->bits = file + offBits;
  out->width = LONG(width);
  out->height = LONG(height);
  return TRUE;
}

HDC OpenWatermarkReferenceDC(const PageJob &job) {
  WCHAR name[260];
  if (!job.printer || !GetPrinterName(job.printer, name)) return nullptr;
  return CreateDCW(u"WINSPOOL", name, nullptr, job.devmode);
}

HFONT CreateWatermarkFont(HDC dc, const WCHAR *typeface, LONG size, LONG width, WORD style, LONG escapement,
                          BOOL useLogicalPixels) {
  BYTE charset = 0;
  EnumFontFamiliesW(dc, typeface, WatermarkFontEnumProc, reinterpret_cast<LPARAM>(&charset));
  const int saved = SaveDC(dc);
  SetGraphicsMode(dc, GM_ADVANCED);
  ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  double dpiX, dpiY;
  if (useLogicalPixels) {
    dpiX = GetDeviceCaps(dc, LOGPIXELSX);
    dpiY = GetDeviceCaps(dc, LOGPIXELSY);
  } else {
    const int hs = GetDeviceCaps(dc, HORZSIZE), vs = GetDeviceCaps(dc, VERTSIZE);
    dpiX = hs ? 25.4 * GetDeviceCaps(dc, HORZRES) / hs : 0;
    dpiY = vs ? 25.4 * GetDeviceCaps(dc, VERTRES) / vs : 0;
  }
  POINT pt{LONG(width * dpiX / 72.0), LONG(size * dpiY / 72.0)};
  DPtoLP(dc, &pt, 1);
  LOGFONTW lf{};
  lf.lfHeight = -LONG(std::labs(pt.y) / 10.0 + 0.5);
  lf.lfEscapement = lf.lfOrientation = escapement;
  lf.lfWeight = (style & 1) ? FW_BOLD : FW_DONTCARE;
  lf.lfItalic = (style & 2) ? 1 : 0;
  lf.lfUnderline = (style & 4) ? 1 : 0;
  lf.lfStrikeOut = (style & 8) ? 1 : 0;
  lf.lfCharSet = charset;
  const size_t faceLength = TextLength(typeface, LF_FACESIZE - 1);
  std::memcpy(lf.lfFaceName, typeface, faceLength * sizeof(WCHAR));
  HFONT font = CreateFontIndirectW(&lf);
  if (font && width != 0 && pt.y != 0) {
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    BOOL got = GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    DeleteObject(font);
    font = nullptr;
    if (got) {
      lf.lfWidth = LONG(tm.tmAveCharWidth * std::labs(pt.x) / double(std::labs(pt.y)) + 0.5);
      font = CreateFontIndirectW(&lf);
    }
  }
  RestoreDC(dc, saved);
  return font;
}

BOOL RenderTextWatermark(const PageJob &job, HDC reference, POINTL band, BYTE *out, LONG W, LONG H) {
  const PdevSettings &s = job.s;
  if (!reference || !out || W <= 0 || H <= 0) return FALSE;
  ScopedDC memory{CreateCompatibleDC(nullptr)};
  if (!memory.dc) return FALSE;
  LONG a = LONG(s.watermarkSize * 9.6);
  const LONG escapement = WatermarkEscapement(s.watermarkAngle);
  LONG areaW = W, areaH = H;
  if (s.scale > 100.0) {
    a = LONG(a * s.scale / 100.0);
    areaW = LONG(W * s.scale / 100.0);
    areaH = LONG(H * s.scale / 100.0);
  } else if (s.scale >= 25.0 && s.scale < 100.0) {
    a = LONG(a * s.scale / 100.0);
  }
  ScopedObject font{CreateWatermarkFont(reference, s.watermarkTypeface, a, 0, s.watermarkStyle, escapement, FALSE)};
  if (!font.object) return FALSE;
  ScopedSelect fontSelected{memory.dc, SelectObject(memory.dc, font.object)};

  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
  } info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = W;
  info.header.biHeight = -H;
  info.header.biPlanes = 1;
  info.header.biBitCount = 8;
  info.header.biCompression = BI_RGB;
  for (int i = 0; i < 256; ++i) info.colors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  void *bits = nullptr;
  ScopedObject dib{CreateDIBSection(memory.dc, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS, &bits, nullptr, 0)};
  if (!dib.object || !bits) return FALSE;
  ScopedSelect dibSelected{memory.dc, SelectObject(memory.dc, dib.object)};
  if (!BitBlt(memory.dc, 0, 0, W, H, nullptr, 0, 0, WHITENESS)) return FALSE;

  const int length = int(TextLength(s.watermarkText, 63));
  SIZE extent{};
  if (!GetTextExtentPoint32W(memory.dc, s.watermarkText, length, &extent)) return FALSE;
  POINT centre = TextWatermarkCentre(areaW, areaH, s.watermarkPlaced, s.watermarkX, s.watermarkY);
  POINT at = TextWatermarkOrigin(centre.x, centre.y, extent.cx, extent.cy, escapement);
  // A poster band shows its own part of the enlarged page's watermark.
  at.x -= band.x;
  at.y -= band.y;
  SetTextColor(memory.dc, RGB(100, 100, 100));
  SetBkMode(memory.dc, TRANSPARENT);
  SetTextAlign(memory.dc, TA_LEFT);
  RECT clip{0, 0, W, H};
  if (!ExtTextOutW(memory.dc, at.x, at.y, ETO_CLIPPED, &clip, s.watermarkText, UINT(length), nullptr)) return FALSE;
  GdiFlush();
  const size_t stride = (size_t(W) + 3) & ~size_t(3);
  for (LONG y = 0; y < H; ++y)
    std::memcpy(out + size_t(y) * size_t(W), static_cast<BYTE *>(bits) + size_t(y) * stride, size_t(W));
  return TRUE;
}

BOOL RenderBitmapWatermark(const PageJob &job, POINTL band, BYTE *out, LONG W, LONG H) {
  const PdevSettings &s = job.s;
  if (!out || W <= 0 || H <= 0) return FALSE;
  WCHAR path[260];
  const size_t pathLength = TextLength(s.watermarkBitmap, 259);
  std::memcpy(path, s.watermarkBitmap, pathLength * sizeof(WCHAR));
  path[pathLength] = 0;
  if (!pathLength) return FALSE;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  std::unique_ptr<BYTE[]> data;
  LARGE_INTEGER size{};
  DWORD got = 0;
  BOOL read = GetFileSizeEx(file, &size) && size.QuadPart > 0 && ULONGLONG(size.QuadPart) <= kMaxWatermarkFile;
  if (read) {
    data.reset(new (std::nothrow) BYTE[size_t(size.QuadPart)]);
    read = data && ReadFile(file, data.get(), DWORD(size.QuadPart), &got, nullptr) && got == DWORD(size.QuadPart);
  }
  CloseHandle(file);
  BmpImage bmp;
  if (!read || !ParseWatermarkBmp(data.get(), size_t(size.QuadPart), &bmp)) return FALSE;
  // The header and colour table handed to GDI are an aligned copy of the checked bytes.
  std::unique_ptr<DWORD[]> info(new (std::nothrow) DWORD[(bmp.infoBytes + 3) / 4]);
  if (!info) return FALSE;
  std::memcpy(info.get(), bmp.info, bmp.infoBytes);

  ScopedDC memory{CreateCompatibleDC(nullptr)};
  if (!memory.dc) return FALSE;
  BITMAPINFO target{};
  target.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  target.bmiHeader.biWidth = W;
  target.bmiHeader.biHeight = -H;
  target.bmiHeader.biPlanes = 1;
  target.bmiHeader.biBitCount = 24;
  target.bmiHeader.biCompression = BI_RGB;
  void *bits = nullptr;
  ScopedObject dib{CreateDIBSection(memory.dc, &target, DIB_RGB_COLORS, &bits, nullptr, 0)};
  if (!dib.object || !bits) return FALSE;
  ScopedSelect selected{memory.dc, SelectObject(memory.dc, dib.object)};
  LONG destW = W, destH = H;
  if (s.scale > 100.0) {
    destW = LONG(W * s.scale / 100.0);
    destH = LONG(H * s.scale / 100.0);
  }
  if (StretchDIBits(memory.dc, -band.x, -band.y, destW, destH, 0, 0, bmp.width, bmp.height, bmp.bits,
                    reinterpret_cast<BITMAPINFO *>(info.get()), DIB_RGB_COLORS, SRCCOPY) == int(GDI_ERROR))
    return FALSE;
  GdiFlush();
  const size_t stride = (size_t(W) * 3 + 3) & ~size_t(3);
  for (LONG y = 0; y < H; ++y) {
    const BYTE *px = static_cast<BYTE *>(bits) + size_t(y) * stride;
    BYTE *o = out + size_t(y) * size_t(W);
    for (LONG x = 0; x < W; ++x, px += 3) o[x] = BYTE((117 * px[0] + 601 * px[1] + 306 * px[2]) >> 10);
  }
  return TRUE;
}

BOOL ApplyWatermark(PageJob *job) {
  const PdevSettings &s = job->s;
  if (!job->pageBitmap || (s.watermarkType != 1 && s.watermarkType != 2)) return FALSE;
  const LONG W = IsNup(s) ? s.printableWidth : s.surfaceWidth;
  const LONG H = IsNup(s) ? s.printableHeight : s.surfaceHeight;
  if (W <= 0 || H <= 0 || W > s.surfaceWidth || H > s.surfaceHeight) return FALSE;
  WatermarkCache &c = job->watermark;
  const POINTL band = s.banding ? job->bandOrigin : POINTL{0, 0};
  if (!c.ready || c.width != W || c.height != H || c.band.x != band.x || c.band.y != band.y) {
    c.ready = FALSE;
    try {
      c.image.assign(size_t(W) * size_t(H), 255);
    } catch (const std::bad_alloc &) {
      c.image.clear();
      return FALSE;
    }
    BOOL ok;
    if (s.watermarkType == 1) {
      ScopedDC reference{OpenWatermarkReferenceDC(*job)};
      ok = RenderTextWatermark(*job, reference.dc, band, c.image.data(), W, H);
      const BYTE ink = TextWatermarkInk(s.watermarkDensity);
      if (ok)
        for (BYTE &w : c.image)
          if (w != 255) w = ink;
    } else {
      ok = RenderBitmapWatermark(*job, band, c.image.data(), W, H);
    }
    if (!ok) {
      c.image.clear();
      return FALSE;
    }
    c.width = W;
    c.height = H;
    c.band = band;
    c.ready = TRUE;
  }
  // The blend rule as a table of watermark by page pixel, made once per job.
  if (c.blend.empty()) {
    const bool opaque = s.watermarkType == 2 && !s.watermarkTransparent;
    const int d = s.watermarkType == 1 ? kTextWatermarkStrength : kBitmapWatermarkStrength;
    try {
      c.blend.resize(256 * 256);
    } catch (const std::bad_alloc &) {
      return FALSE;
    }
    for (int w = 0; w < 256; ++w)
      for (int p = 0; p < 256; ++p)
        c.blend[size_t(w) * 256 + size_t(p)] =
            opaque ? (w != 255 && p == 255 ? BYTE(w) : BYTE(p)) : BlendPixel(BYTE(p), BYTE(w), d);
  }
  const BYTE *blend = c.blend.data();
  for (LONG y = 0; y < H; ++y) {
    BYTE *p = job->pageBitmap + size_t(y) * size_t(s.surfaceWidth);
    const BYTE *w = c.image.data() + size_t(y) * size_t(W);
    for (LONG x = 0; x < W; ++x) p[x] = blend[size_t(w[x]) * 256 + p[x]];
  }
  return TRUE;
}
