// The encoders' host side: BMP written here, JPEG through libjpeg, PNG through libpng.
#include <csetjmp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "windef.h"
#define XMD_H  // INT32 comes from windef.h
#include <jpeglib.h>
#include <png.h>

#include "gdiplus_private.h"

using Gdiplus::GpImage;

namespace gdiplus_impl {

namespace {

// Turns a GpImage into BMP, JPEG or PNG bytes in a vector. BMP is assembled by hand from
// little-endian fields and raw rows, while JPEG and PNG feed rows one at a time to libjpeg and
// libpng. Both libraries report fatal errors through callbacks that jump back into the encoder,
// which cleans up and returns false, so the jump target must be set before library calls that can
// fail.
void Put16(std::vector<BYTE> *out, uint32_t v) {
  out->push_back(static_cast<BYTE>(v));
  out->push_back(static_cast<BYTE>(v >> 8));
}
// Low half first, so 54 is written as the bytes 36 00 00 00 in hex.
void Put32(std::vector<BYTE> *out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Reverses the decoder's conversion, rounded to a whole number: 96 dpi is 96 / 0.0254 = 3779.5,
// stored as 3780.
uint32_t PelsPerMeter(Gdiplus::REAL dpi) { return static_cast<uint32_t>(std::lround(dpi / 0.0254)); }

}  // namespace

bool EncodeBmp(const GpImage &image, std::vector<BYTE> *out) {
  // Kept at the bitmap's depth, bottom row first; 32-bit pixels keep their fourth byte.
  uint32_t entries = image.bits <= 8 ? static_cast<uint32_t>(image.palette.size()) : 0;
  // The headers take 14 + 40 = 54 bytes and each colour 4, so a 256-colour image has its pixels at
  // 54 + 1024 = 1078.
  uint32_t offBits = 54 + entries * 4;
  size_t imageBytes = image.stride * image.height;
  // The file size field has 32 bits, so headers and pixels together must fit in it. Subtracting on
  // the right keeps the test from overflowing.
  if (imageBytes > 0xFFFFFFFFu - offBits) return false;
  out->clear();
  out->reserve(offBits + imageBytes);
  out->push_back('B');
  out->push_back('M');
  Put32(out, static_cast<uint32_t>(offBits + imageBytes));
  Put32(out, 0);
  Put32(out, offBits);
  Put32(out, 40);
  Put32(out, image.width);
  // A positive height declares bottom-up rows, which the final loop must match.
  Put32(out, image.height);
  Put16(out, 1);
  Put16(out, image.bits);
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(imageBytes));
  Put32(out, PelsPerMeter(image.dpiX));
  Put32(out, PelsPerMeter(image.dpiY));
  Put32(out, entries);
  Put32(out, 0);
  for (uint32_t c : image.palette) {
    // Deeper images write no palette even if they carry one; otherwise the pixels would not start
    // at offBits.
    if (!entries) break;
    Put32(out, c & 0x00FFFFFF);
  }
  // The test happens before the decrement, so the unsigned y visits height - 1 down to 0 and
  // stops. Rows go out with their padding, as BMP uses the same alignment.
  for (UINT y = image.height; y-- > 0;) out->insert(out->end(), image.Row(y), image.Row(y) + image.stride);
  return true;
}

namespace {

// mgr has to stay the first member: JpegFail casts the library's pointer to it back to the whole
// structure to reach jump.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which ends the process. The library requires that this
// function does not return.
void JpegFail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError *>(cinfo->err)->jump, 1); }
void JpegQuiet(j_common_ptr, int) {}

}  // namespace

bool EncodeJpeg(const GpImage &image, int quality, std::vector<BYTE> *out) {
  if (image.width > JPEG_MAX_DIMENSION || image.height > JPEG_MAX_DIMENSION) return false;
  // Allocated before setjmp, so a jump back does not skip its construction or destruction.
  std::vector<BYTE> row(static_cast<size_t>(image.width) * 3);
  jpeg_compress_struct cinfo;
  JpegError err;
  unsigned char *mem = nullptr;
  unsigned long memSize = 0;
  cinfo.err = jpeg_std_error(&err.mgr);
  // The overrides follow jpeg_std_error because that call fills in every handler with its default.
  err.mgr.error_exit = JpegFail;
  err.mgr.emit_message = JpegQuiet;
  // Set before jpeg_create_compress, since creation itself can report an error.
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(mem);
    return false;
  }
  jpeg_create_compress(&cinfo);
  // libjpeg allocates and may replace this buffer as output grows, so it is released with free
  // here, not by the destroy call.
  jpeg_mem_dest(&cinfo, &mem, &memSize);
  cinfo.image_width = image.width;
  cinfo.image_height = image.height;
  cinfo.input_components = 3;  // always colour, whatever the bitmap's depth
  cinfo.in_color_space = JCS_RGB;
  // Needs in_color_space to be set already, and resets quality and density, so those are assigned
  // afterwards.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  // Unit 1 means dots per inch. The density fields hold 16 bits, hence the cap at 65535 below.
  cinfo.density_unit = 1;
  cinfo.X_density = static_cast<UINT16>(std::lround(std::fmin(image.dpiX, 65535.0f)));
  cinfo.Y_density = static_cast<UINT16>(std::lround(std::fmin(image.dpiY, 65535.0f)));
  jpeg_start_compress(&cinfo, TRUE);
  // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
  while (cinfo.next_scanline < cinfo.image_height) {
    RowToRgb(image, cinfo.next_scanline, row.data());
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // mem and memSize have their final values only once jpeg_finish_compress has flushed the output.
  out->assign(mem, mem + memSize);
  std::free(mem);
  return true;
}

namespace {

// The io pointer is the output vector given to png_set_write_fn; each chunk is appended to it.
void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto *out = static_cast<std::vector<BYTE> *>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void PngFlush(png_structp) {}
// libpng expects its error handler not to return, so this jumps to the setjmp in EncodePng.
void PngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarn(png_structp, png_const_charp) {}

}  // namespace

bool EncodePng(const GpImage &image, std::vector<BYTE> *out) {
  out->clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngWarn);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // Only ARGB keeps its fourth byte; other 32-bit images are written as plain RGB through
  // RowToRgb.
  bool alpha = image.format == PixelFormat32bppARGB;
  std::vector<BYTE> row(static_cast<size_t>(image.width) * (alpha ? 4 : 3));
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, out, PngWrite, PngFlush);
  bool indexed = image.bits <= 8;
  std::vector<png_color> palette;
  if (indexed) {
    png_set_IHDR(png, info, image.width, image.height, static_cast<int>(image.bits), PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Keeps the count between 1 and what the depth can index, 16 at 4 bits. An image with no
    // palette gets a single black entry.
    palette.resize(std::max<size_t>(1, std::min<size_t>(image.palette.size(), size_t{1} << image.bits)));
    for (size_t i = 0; i < palette.size() && i < image.palette.size(); ++i)
      palette[i] = {static_cast<png_byte>(image.palette[i] >> 16), static_cast<png_byte>(image.palette[i] >> 8),
                    static_cast<png_byte>(image.palette[i])};
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  } else {
    png_set_IHDR(png, info, image.width, image.height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  }
  png_set_pHYs(png, info, PelsPerMeter(image.dpiX), PelsPerMeter(image.dpiY), PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (UINT y = 0; y < image.height; ++y) {
    if (indexed) {
      // PNG packs small pixels from the high bits down, as the bitmap does, so the row goes out
      // unchanged; libpng reads only the bytes the width needs and ignores the padding.
      png_write_row(png, image.Row(y));
    } else if (alpha) {
      const BYTE *src = image.Row(y);
      for (UINT x = 0; x < image.width; ++x) {
        // Swaps blue and red, as PNG stores R,G,B,A; alpha is copied unchanged.
        row[4 * x] = src[4 * x + 2];
        row[4 * x + 1] = src[4 * x + 1];
        row[4 * x + 2] = src[4 * x];
        row[4 * x + 3] = src[4 * x + 3];
      }
      png_write_row(png, row.data());
    } else {
      RowToRgb(image, y, row.data());
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace gdiplus_impl
