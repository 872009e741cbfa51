// PNG pages through libpng's simplified reader; the resolution from the pHYs chunk.
#include <png.h>

#include <cstdio>
#include <cstring>

#include "image_document.h"

namespace printclient {

namespace {

// Decodes a PNG into one gray or BGR page. libpng supplies the pixels, while ReadResolution opens
// the file a second time and walks its chunks for the density. A missing or unusable density is no
// error and leaves the page's initial values.
uint32_t Be32(const unsigned char *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Walks the chunks before the image data for pHYs in pixels per metre.
void ReadResolution(const std::string &path, double *dpiX, double *dpiY) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return;
  unsigned char head[8];
  if (std::fread(head, 1, 8, f) == 8) {
    for (int chunk = 0; chunk < 64; ++chunk) {
      // Eight bytes start each chunk: a big-endian length and a four-letter type.
      if (std::fread(head, 1, 8, f) != 8) break;
      const uint32_t length = Be32(head);
      if (!std::memcmp(head + 4, "IDAT", 4) || length > 0x7fffffff) break;
      if (!std::memcmp(head + 4, "pHYs", 4) && length == 9) {
        unsigned char body[9];
        // Unit 1 means pixels per metre; with both densities nonzero, 2835 becomes about 72 dpi.
        if (std::fread(body, 1, 9, f) == 9 && body[8] == 1 && Be32(body) && Be32(body + 4)) {
          *dpiX = Be32(body) * 0.0254;
          *dpiY = Be32(body + 4) * 0.0254;
        }
        break;
      }
      // Skips the chunk's body and its 4-byte checksum.
      if (std::fseek(f, long(length) + 4, SEEK_CUR)) break;
    }
  }
  std::fclose(f);
}

}  // namespace

bool ReadPng(const std::string &path, std::vector<ImagePage> *pages, std::string *error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *error = std::string("bad PNG file (") + image.message + ")";
    return false;
  }
  const bool colour = image.format & PNG_FORMAT_FLAG_COLOR;
  // Setting the format between the two libpng calls makes it convert to 8-bit samples in the
  // raster's channel order.
  image.format = colour ? PNG_FORMAT_BGR : PNG_FORMAT_GRAY;
  ImagePage page;
  unsigned char *pixels = nullptr;
  // The sides are compared as unsigned before the casts, so a huge value cannot turn negative.
  if (image.width > unsigned(kMaxImageSide) || image.height > unsigned(kMaxImageSide) ||
      !AllocateRaster(int(image.width), int(image.height), colour ? 3 : 1, &page.raster, &pixels)) {
    png_image_free(&image);
    *error = "PNG image too large";
    return false;
  }
  // Transparent parts print as paper.
  png_color white{255, 255, 255};
  // libpng counts the stride in samples, which equals bytes here because samples are 8-bit.
  if (!png_image_finish_read(&image, &white, pixels, page.raster.stride, nullptr)) {
    *error = std::string("bad PNG data (") + image.message + ")";
    // Freed after the message has been copied out of image.
    png_image_free(&image);
    return false;
  }
  ReadResolution(path, &page.dpiX, &page.dpiY);
  pages->push_back(std::move(page));
  return true;
}

}  // namespace printclient
