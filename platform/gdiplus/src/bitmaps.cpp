// GDI+ start-up and bitmaps: BMP decoding from streams and files, memory bitmaps, queries.
#include <algorithm>
#include <atomic>
#include <memory>
#include <cmath>
#include <cstring>
#include <new>

#include "gdiplus_private.h"
#include "objbase.h"
#include "windows.h"

using namespace Gdiplus;

namespace gdiplus_impl {

// Counts library start-ups and builds bitmaps from BMP data or caller memory, stored with the top
// row first. File input is loaded into a memory stream, so both file and stream calls end in
// DecodeBmp, and new bitmaps get their stride and zeroed pixels from Allocate before data is
// copied in. The creating calls share g_starts and refuse work through Started() until
// GdiplusStartup has raised it. Pixel and RowToRgb turn the stored layout into colours for queries
// and encoders. The caller owns a returned bitmap until GdipDisposeImage deletes it.
std::atomic<int> g_starts{0};
std::atomic<ULONG_PTR> g_nextToken{1};

namespace {

// Largest pixel block a bitmap may have (the BMP format's own size field is 32 bits).
constexpr size_t kMaxPixelBytes = 0x7FFFFFFF;
}  // namespace

bool Started() { return g_starts.load() > 0; }

// Zero means the format is unsupported; Allocate and GdipCreateBitmapFromScan0 rely on that to
// reject it.
UINT BitsOf(PixelFormat format) {
  switch (format) {
    case PixelFormat1bppIndexed: return 1;
    case PixelFormat4bppIndexed: return 4;
    case PixelFormat8bppIndexed: return 8;
    case PixelFormat24bppRGB: return 24;
    case PixelFormat32bppRGB:
    case PixelFormat32bppARGB: return 32;
    default: return 0;
  }
}

bool Allocate(GpImage *image, UINT width, UINT height, PixelFormat format) {
  UINT bits = BitsOf(format);
  // The side limit keeps bits * width at or below 32 * 0x100000, so the stride sum below cannot
  // overflow.
  if (!bits || width == 0 || height == 0 || width > 0x100000 || height > 0x100000) return false;
  // Rounds the row up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
  // words, so 16 bytes.
  size_t stride = ((static_cast<size_t>(bits) * width + 31) / 32) * 4;
  // Dividing the limit avoids overflowing stride * height; height is known to be nonzero here.
  if (stride > kMaxPixelBytes / height) return false;
  try {
    image->pixels.assign(stride * height, 0);
  } catch (const std::bad_alloc &) {
    return false;
  }
  // Geometry is set only after the pixel block exists, so a failed call does not leave a new size
  // without storage behind it.
  image->width = width;
  image->height = height;
  image->format = format;
  image->bits = bits;
  image->stride = stride;
  return true;
}

// The caller supplies width * 3 bytes. Rows of 24 and 32 bits are copied directly with blue and
// red swapped and any fourth byte dropped; indexed rows go through Pixel and its palette lookup.
void RowToRgb(const GpImage &image, UINT y, BYTE *rgb) {
  const BYTE *row = image.Row(y);
  if (image.bits >= 24) {
    UINT step = image.bits / 8;
    for (UINT x = 0; x < image.width; ++x, row += step, rgb += 3) {
      rgb[0] = row[2];
      rgb[1] = row[1];
      rgb[2] = row[0];
    }
    return;
  }
  for (UINT x = 0; x < image.width; ++x, rgb += 3) {
    uint32_t c = image.Pixel(x, y);
    rgb[0] = static_cast<BYTE>(c >> 16);
    rgb[1] = static_cast<BYTE>(c >> 8);
    rgb[2] = static_cast<BYTE>(c);
  }
}

}  // namespace gdiplus_impl

// Does no range check on x or y, so callers must stay inside width and height.
uint32_t GpImage::Pixel(UINT x, UINT y) const {
  const BYTE *row = Row(y);
  UINT index;
  switch (bits) {
    // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 shifted right by 5. At 4
    // bits, even x takes the high half of the byte.
    case 1: index = (row[x / 8] >> (7 - x % 8)) & 1; break;
    case 4: index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF; break;
    case 8: index = row[x]; break;
    case 24: return 0xFF000000u | row[3 * x + 2] << 16 | row[3 * x + 1] << 8 | row[3 * x];
    default: {
      // Only the ARGB format has a meaningful fourth byte; for other 32-bit pixels alpha is forced
      // to opaque.
      uint32_t a = format == PixelFormat32bppARGB ? row[4 * x + 3] : 0xFF;
      return a << 24 | row[4 * x + 2] << 16 | row[4 * x + 1] << 8 | row[4 * x];
    }
  }
  // A palette may be shorter than the index range, so an index past its end gives opaque black.
  return index < palette.size() ? palette[index] : 0xFF000000u;
}

namespace {

using gdiplus_impl::Allocate;
using gdiplus_impl::Started;
using gdiplus_impl::g_nextToken;
using gdiplus_impl::g_starts;

// Reads exactly |n| bytes; false on a short read or an error.
bool ReadAll(IStream *stream, void *buf, size_t n) {
  BYTE *p = static_cast<BYTE *>(buf);
  // Read may deliver less than asked, so the loop continues from where it stopped. Zero bytes
  // counts as the end of data, which also prevents an endless loop.
  while (n) {
    ULONG want = static_cast<ULONG>(std::min<size_t>(n, 0x40000000)), got = 0;
    if (FAILED(stream->Read(p, want, &got)) || got == 0) return false;
    p += got;
    n -= got;
  }
  return true;
}

// The top byte is widened to unsigned before the shift, since shifting it as an int could reach
// the sign bit.
uint32_t Le32(const BYTE *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const BYTE *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Needs an indexed image with bits already set. Levels are spread evenly from 0 to 255: with 4
// bits, n is 16 and entry 5 becomes 5 * 255 / 15 = 85.
void GrayPalette(GpImage *image) {
  size_t n = size_t{1} << image->bits;
  image->palette.resize(n);
  for (size_t i = 0; i < n; ++i) {
    uint32_t g = static_cast<uint32_t>(i * 255 / (n - 1));
    image->palette[i] = 0xFF000000u | g << 16 | g << 8 | g;
  }
}

// An inch is 0.0254 metres, so 2835 pixels per metre gives about 72 dpi. Zero or negative values
// fall back to 96.
REAL DpiFromPelsPerMeter(int32_t ppm) { return ppm > 0 ? static_cast<REAL>(ppm * 0.0254) : 96.0f; }

GpStatus DecodeBmp(IStream *stream, GpBitmap **out) {
  BYTE head[14 + 124];
  // Eighteen bytes cover the 14-byte file header and the info header's size field, which decides
  // how much more to read.
  if (!ReadAll(stream, head, 18)) return UnknownImageFormat;
  if (head[0] != 'B' || head[1] != 'M') return UnknownImageFormat;
  uint32_t offBits = Le32(head + 10), infoSize = Le32(head + 14);
  // This check must precede the next read: it bounds infoSize to 124, the room that head reserves
  // after the file header.
  if (infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124)
    return UnknownImageFormat;
  if (!ReadAll(stream, head + 18, infoSize - 4)) return UnknownImageFormat;
  const BYTE *info = head + 14;
  int32_t w = static_cast<int32_t>(Le32(info + 4)), h = static_cast<int32_t>(Le32(info + 8));
  uint16_t planes = Le16(info + 12), bits = Le16(info + 14);
  uint32_t compression = Le32(info + 16), clrUsed = Le32(info + 32);
  // A negative height marks top-down rows. INT32_MIN is refused because its negation does not fit
  // in 32 bits.
  if (planes != 1 || w <= 0 || h == 0 || h == INT32_MIN) return UnknownImageFormat;
  if (compression != 0 && !(compression == 3 && bits == 32)) return UnknownImageFormat;  // BI_RGB, BI_BITFIELDS
  PixelFormat format;
  switch (bits) {
    case 1: format = PixelFormat1bppIndexed; break;
    case 4: format = PixelFormat4bppIndexed; break;
    case 8: format = PixelFormat8bppIndexed; break;
    case 24: format = PixelFormat24bppRGB; break;
    // The format without alpha is chosen, so Pixel reports decoded 32-bit images as opaque.
    case 32: format = PixelFormat32bppRGB; break;
    default: return UnknownImageFormat;
  }
  auto *bmp = new (std::nothrow) GpBitmap;
  if (!bmp) return OutOfMemory;
  // Frees the bitmap on each early return below; ownership passes to the caller only at release().
  std::unique_ptr<GpBitmap> hold(bmp);
  bool topDown = h < 0;
  UINT height = static_cast<UINT>(topDown ? -static_cast<int64_t>(h) : h);
  if (!Allocate(bmp, static_cast<UINT>(w), height, format)) return OutOfMemory;
  bmp->dpiX = DpiFromPelsPerMeter(static_cast<int32_t>(Le32(info + 24)));
  bmp->dpiY = DpiFromPelsPerMeter(static_cast<int32_t>(Le32(info + 28)));
  // Tracks how many bytes have been taken from the stream, for comparison with offBits later. Each
  // further read before the pixels must add to it.
  size_t consumed = 14 + infoSize;
  if (compression == 3 && infoSize == 40) {  // the three masks follow the header
    BYTE masks[12];
    if (!ReadAll(stream, masks, sizeof masks)) return InvalidParameter;
    consumed += sizeof masks;
  }
  if (bits <= 8) {
    // A count of zero means a full palette, such as 256 entries at 8 bits. Larger counts than the
    // depth can index are refused before memory is allocated.
    uint32_t entries = clrUsed ? clrUsed : 1u << bits;
    if (entries > 1u << bits) return UnknownImageFormat;
    std::vector<BYTE> pal(entries * 4);
    if (!ReadAll(stream, pal.data(), pal.size())) return InvalidParameter;
    consumed += pal.size();
    bmp->palette.resize(entries);
    for (uint32_t i = 0; i < entries; ++i)
      bmp->palette[i] = 0xFF000000u | pal[4 * i + 2] << 16 | pal[4 * i + 1] << 8 | pal[4 * i];
  }
  // Pixels cannot begin inside the headers or palette. A 1-bit file with a 40-byte header and two
  // colours has consumed 14 + 40 + 8 = 62 bytes, so offBits must be at least 62.
  if (offBits < consumed) return UnknownImageFormat;
  if (offBits > consumed) {  // skip to the pixels
    LARGE_INTEGER move;
    // The move is relative, so a BMP that starts partway through a stream is still read correctly.
    move.QuadPart = offBits - consumed;
    if (FAILED(stream->Seek(move, STREAM_SEEK_CUR, nullptr))) return InvalidParameter;
  }
  // BMP rows have the same 4-byte padding as the bitmap's stride, so the whole block can be read
  // in one go.
  if (!ReadAll(stream, bmp->pixels.data(), bmp->pixels.size())) return InvalidParameter;  // truncated file
  if (!topDown) {
    std::vector<BYTE> tmp(bmp->stride);
    // Swaps rows from the outside in to put the top row first. With 3 rows only 0 and 2 change
    // places; an odd middle row stays put.
    for (UINT y = 0; y < height / 2; ++y) {
      std::memcpy(tmp.data(), bmp->Row(y), bmp->stride);
      std::memcpy(bmp->Row(y), bmp->Row(height - 1 - y), bmp->stride);
      std::memcpy(bmp->Row(height - 1 - y), tmp.data(), bmp->stride);
    }
  }
  *out = hold.release();
  return Ok;
}

}  // namespace

GpStatus WINAPI GdiplusStartup(ULONG_PTR *token, const GdiplusStartupInput *input, GdiplusStartupOutput *output) {
  if (!token || !input) return InvalidParameter;
  if (input->GdiplusVersion < 1 || input->GdiplusVersion > 3) return UnsupportedGdiplusVersion;
  // A caller that suppresses the background thread must supply output, which receives the hook
  // pointers, both null here.
  if (input->SuppressBackgroundThread && !output) return InvalidParameter;
  if (output) {
    output->NotificationHook = nullptr;
    output->NotificationUnhook = nullptr;
  }
  // Starts are counted, so the library stays started until matching shutdowns bring the count back
  // to zero.
  ++g_starts;
  *token = g_nextToken++;
  return Ok;
}

void WINAPI GdiplusShutdown(ULONG_PTR token) {
  if (token == 0) return;
  int n = g_starts.load();
  // A failed exchange reloads n, so the test runs again on the current count and concurrent or
  // surplus shutdowns cannot push it below zero.
  while (n > 0 && !g_starts.compare_exchange_weak(n, n - 1)) {
  }
}

GpStatus WINAPI GdipCreateBitmapFromStream(IStream *stream, GpBitmap **bitmap) {
  if (!stream || !bitmap) return InvalidParameter;
  *bitmap = nullptr;
  if (!Started()) return GdiplusNotInitialized;
  return DecodeBmp(stream, bitmap);
}

GpStatus WINAPI GdipCreateBitmapFromFile(const WCHAR *filename, GpBitmap **bitmap) {
  if (!filename || !bitmap) return InvalidParameter;
  *bitmap = nullptr;
  if (!Started()) return GdiplusNotInitialized;
  HANDLE file = CreateFileW(filename, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_ACCESS_DENIED ? AccessDenied : FileNotFound;
  DWORD size = GetFileSize(file, nullptr);
  // An empty file still asks for one byte, because a movable allocation of size zero yields no
  // usable memory block.
  HGLOBAL mem = size != INVALID_FILE_SIZE ? GlobalAlloc(GMEM_MOVEABLE, size ? size : 1) : nullptr;
  DWORD got = 0;
  BOOL read = FALSE;
  if (mem) {
    read = ReadFile(file, GlobalLock(mem), size, &got, nullptr);
    GlobalUnlock(mem);
  }
  // Closed before the results are checked, so the failure paths below have only the memory to
  // release.
  CloseHandle(file);
  if (!mem) return OutOfMemory;
  if (!read || got != size) {
    GlobalFree(mem);
    return Win32Error;
  }
  IStream *stream = nullptr;
  // TRUE makes the stream own mem and free it at the final Release. If creation fails, ownership
  // stays here and mem is freed by hand.
  if (FAILED(CreateStreamOnHGlobal(mem, TRUE, &stream))) {
    GlobalFree(mem);
    return OutOfMemory;
  }
  GpStatus status = DecodeBmp(stream, bitmap);
  stream->Release();
  return status;
}

GpStatus WINAPI GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE *scan0,
                                          GpBitmap **bitmap) {
  if (!bitmap) return InvalidParameter;
  *bitmap = nullptr;
  if (!Started()) return GdiplusNotInitialized;
  if (width <= 0 || height <= 0 || !gdiplus_impl::BitsOf(format)) return InvalidParameter;
  auto *bmp = new (std::nothrow) GpBitmap;
  if (!bmp) return OutOfMemory;
  std::unique_ptr<GpBitmap> hold(bmp);
  if (!Allocate(bmp, static_cast<UINT>(width), static_cast<UINT>(height), format)) return OutOfMemory;
  // Without scan0 the bitmap keeps its zeroed pixels and stride is not looked at. Otherwise rows
  // are copied, so the caller may free its buffer afterwards.
  if (scan0) {
    // Counts only bytes that hold pixels, not padding: 10 pixels at 1 bit need 2 bytes, though the
    // bitmap's own stride is 4.
    size_t rowBytes = (static_cast<size_t>(bmp->bits) * bmp->width + 7) / 8;
    // Stride may be negative, in which case scan0 points at the top row and later rows lie at
    // lower addresses. Its size must still cover one row.
    if (static_cast<size_t>(std::abs(static_cast<int64_t>(stride))) < rowBytes) return InvalidParameter;
    for (UINT y = 0; y < bmp->height; ++y)
      std::memcpy(bmp->Row(y), scan0 + static_cast<ptrdiff_t>(y) * stride, rowBytes);
  }
  if (bmp->bits <= 8) GrayPalette(bmp);
  *bitmap = hold.release();
  return Ok;
}

GpStatus WINAPI GdipDisposeImage(GpImage *image) {
  if (!image) return InvalidParameter;
  // The virtual destructor makes deleting a GpBitmap through this base pointer valid.
  delete image;
  return Ok;
}

GpStatus WINAPI GdipGetImageWidth(GpImage *image, UINT *width) {
  if (!image || !width) return InvalidParameter;
  *width = image->width;
  return Ok;
}

GpStatus WINAPI GdipGetImageHeight(GpImage *image, UINT *height) {
  if (!image || !height) return InvalidParameter;
  *height = image->height;
  return Ok;
}

GpStatus WINAPI GdipGetImagePixelFormat(GpImage *image, PixelFormat *format) {
  if (!image || !format) return InvalidParameter;
  *format = image->format;
  return Ok;
}

GpStatus WINAPI GdipGetImageHorizontalResolution(GpImage *image, REAL *resolution) {
  if (!image || !resolution) return InvalidParameter;
  *resolution = image->dpiX;
  return Ok;
}

GpStatus WINAPI GdipGetImageVerticalResolution(GpImage *image, REAL *resolution) {
  if (!image || !resolution) return InvalidParameter;
  *resolution = image->dpiY;
  return Ok;
}

GpStatus WINAPI GdipBitmapSetResolution(GpBitmap *bitmap, REAL xdpi, REAL ydpi) {
  // Written as a negated comparison so that NaN is rejected along with zero and negatives.
  if (!bitmap || !(xdpi > 0) || !(ydpi > 0)) return InvalidParameter;
  // Changes only the stored resolution, which the encoders write out; pixels are not rescaled.
  bitmap->dpiX = xdpi;
  bitmap->dpiY = ydpi;
  return Ok;
}

GpStatus WINAPI GdipBitmapGetPixel(GpBitmap *bitmap, INT x, INT y, DWORD *color) {
  // Negative coordinates are ruled out before the casts, which would otherwise turn them into
  // large unsigned values.
  if (!bitmap || !color || x < 0 || y < 0 || static_cast<UINT>(x) >= bitmap->width ||
      static_cast<UINT>(y) >= bitmap->height)
    return InvalidParameter;
  *color = bitmap->Pixel(static_cast<UINT>(x), static_cast<UINT>(y));
  return Ok;
}
