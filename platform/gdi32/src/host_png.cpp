// Surfaces written as PNG files through libpng.
#include <png.h>

#include <cstring>
#include <vector>

#include "winplat/raster.h"

namespace winplat::gdi {

bool WriteSurfacePng(const Surface &surface, const std::string &hostPath) {
  if (!surface.bits || surface.width <= 0 || surface.height <= 0) return false;
  std::vector<uint8_t> rgb(static_cast<size_t>(surface.width) * surface.height * 3);
  for (int y = 0; y < surface.height; ++y) {
    uint8_t *out = rgb.data() + static_cast<size_t>(y) * surface.width * 3;
    for (int x = 0; x < surface.width; ++x) {
      COLORREF c = PixelToColor(surface, ReadPixel(surface, x, y));
      out[3 * x] = GetRValue(c);
      out[3 * x + 1] = GetGValue(c);
      out[3 * x + 2] = GetBValue(c);
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(surface.width);
  image.height = static_cast<png_uint_32>(surface.height);
  image.format = PNG_FORMAT_RGB;
  int ok = png_image_write_to_file(&image, hostPath.c_str(), 0, rgb.data(), 0, nullptr);
  png_image_free(&image);
  return ok != 0;
}

}  // namespace winplat::gdi
