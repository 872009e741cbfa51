// PNG pictures for the simulated scanner's glass (libpng's simplified API).
#include <png.h>

#include <cstring>

#include "simscan/simscan.h"

namespace simscan {

// Reads the header first, checks the size, and only then allocates and decodes the pixels. On
// failure *out is left untouched.
bool DecodePng(const void *data, size_t size, Picture *out, std::string *error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    if (error) *error = image.message;
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  if (image.width == 0 || image.height == 0 || image.width > 40000 || image.height > 40000) {
    // The begin call has already allocated reader state, which this early exit must release.
    png_image_free(&image);
    if (error) *error = "picture size out of range";
    return false;
  }
  Picture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  // The resolution comes from the caller's picture, not from the PNG, so it must be carried over
  // before *out is replaced.
  picture.dpi = out->dpi;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
    if (error) *error = image.message;
    png_image_free(&image);
    return false;
  }
  *out = std::move(picture);
  return true;
}

// Expects rgb to hold width x height x 3 bytes. An empty result means that encoding failed.
std::vector<uint8_t> EncodePng(const Picture &picture) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With a null buffer libpng only reports the size needed; the second call writes into a buffer
  // of that size.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.rgb.data(), 0, nullptr)) return {};
  std::vector<uint8_t> bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.rgb.data(), 0, nullptr)) return {};
  bytes.resize(size);
  return bytes;
}

}  // namespace simscan
