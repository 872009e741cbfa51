// TIFF pages through libtiff: every directory a page, read as RGBA and kept gray when it is gray.
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>

#include "image_document.h"

namespace printclient {

namespace {

// Decodes a TIFF file into ImagePage entries appended to the caller's vector. ReadTiff installs
// its own libtiff handlers, has ReadDirectory decode the directories one after another, then puts
// the earlier handlers back. libtiff reports errors through a callback, so this pointer leads
// OnTiffError to the string of the running ReadTiff, and ReadDirectory writes its reasons to that
// same string.
thread_local std::string *t_tiffError = nullptr;

void OnTiffError(const char *module, const char *format, va_list args) {
  // The first message wins; with no ReadTiff running on this thread nothing is written.
  if (!t_tiffError || !t_tiffError->empty()) return;
  char text[256];
  std::vsnprintf(text, sizeof text, format, args);
  *t_tiffError = text;
}

void OnTiffWarning(const char *, const char *, va_list) {}

bool ReadDirectory(TIFF *tif, ImagePage *page, std::string *error) {
  uint32_t w = 0, h = 0;
  uint16_t photometric = PHOTOMETRIC_RGB, spp = 1, unit = RESUNIT_INCH;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  const bool gray = spp == 1 && (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE);
  unsigned char *pixels = nullptr;
  // The sides are compared as unsigned before the casts, since a value above INT_MAX would not
  // survive them.
  if (w > uint32_t(kMaxImageSide) || h > uint32_t(kMaxImageSide) ||
      !AllocateRaster(int(w), int(h), gray ? 1 : 3, &page->raster, &pixels)) {
    *error = "TIFF image too large or empty";
    return false;
  }
  std::vector<uint32_t> rgba(size_t(w) * h);
  // The final 0 lets libtiff go on after a decoding error and still report success. OnTiffError
  // has filled the reason by then, and ReadTiff fails the file for it.
  if (!TIFFReadRGBAImageOriented(tif, w, h, rgba.data(), ORIENTATION_TOPLEFT, 0)) {
    if (error->empty()) *error = "bad TIFF data";
    return false;
  }
  for (uint32_t y = 0; y < h; ++y) {
    unsigned char *row = pixels + size_t(y) * page->raster.stride;
    const uint32_t *src = rgba.data() + size_t(y) * w;
    for (uint32_t x = 0; x < w; ++x) {
      // Composed on white paper.
      const uint32_t a = TIFFGetA(src[x]);
      auto over = [a](uint32_t c) { return (unsigned char)((c * a + 255 * (255 - a) + 127) / 255); };
      if (gray) {
        // R, G and B are equal here, and libtiff has already inverted min-is-white data, so 0 is
        // black.
        row[x] = over(TIFFGetR(src[x]));
      } else {
        // DIB pixels are stored blue first.
        row[3 * x] = over(TIFFGetB(src[x]));
        row[3 * x + 1] = over(TIFFGetG(src[x]));
        row[3 * x + 2] = over(TIFFGetR(src[x]));
      }
    }
  }
  float xres = 0, yres = 0;
  if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres) && xres > 0 &&
      yres > 0) {
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    // 100 pixels per centimetre become 254 dpi. Without a unit the resolution stays 0.
    const double perInch = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    if (unit != RESUNIT_NONE) page->dpiX = xres * perInch, page->dpiY = yres * perInch;
  }
  return true;
}

}  // namespace

bool ReadTiff(const std::string &path, std::vector<ImagePage> *pages, std::string *error) {
  std::string reason;
  t_tiffError = &reason;
  TIFFErrorHandler oldError = TIFFSetErrorHandler(OnTiffError);
  TIFFErrorHandler oldWarning = TIFFSetWarningHandler(OnTiffWarning);
  bool ok = false;
  if (TIFF *tif = TIFFOpen(path.c_str(), "r")) {
    ok = true;
    do {
      ImagePage page;
      if (!ReadDirectory(tif, &page, &reason)) {
        ok = false;
        break;
      }
      pages->push_back(std::move(page));
    } while (pages->size() < 10000 && TIFFReadDirectory(tif));
    if (!reason.empty()) ok = false;  // a later directory that does not read is not a silent end
    TIFFClose(tif);
  } else if (reason.empty()) {
    reason = "cannot open the TIFF file";
  }
  TIFFSetErrorHandler(oldError);
  TIFFSetWarningHandler(oldWarning);
  // reason dies with this call, so the pointer must not outlast it.
  t_tiffError = nullptr;
  if (!ok) *error = "bad TIFF file (" + reason + ")";
  return ok;
}

}  // namespace printclient
