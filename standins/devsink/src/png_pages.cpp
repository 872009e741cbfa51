// The decoded pages as 8-bit gray PNG files (toner black).
#include <png.h>

#include <cstdio>
#include <memory>

#include "zj_sink.h"

namespace devsink {
namespace {

bool WritePng(const std::string &path, const SinkPage &page) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  std::vector<uint8_t> row(page.width);
  if (png && info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_set_IHDR(png, info, page.width, page.rows, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t rowBytes = (size_t(page.width) * page.bits + 7) / 8;
    for (uint32_t y = 0; y < page.rows; ++y) {
      const uint8_t *src = page.bitmap.data() + y * rowBytes;
      for (uint32_t x = 0; x < page.width; ++x) {
        if (page.bits == 1) {
          row[x] = (src[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
        } else {
          int level = (src[x / 4] >> (6 - 2 * (x % 4))) & 3;
          row[x] = uint8_t(255 - level * 85);
        }
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0 && ok;
}

}  // namespace

bool WritePages(SinkJob *job, const std::string &dir, const std::string &prefix, std::string *error) {
  for (size_t i = 0; i < job->pages.size(); ++i) {
    SinkPage &p = job->pages[i];
    if (p.bitmap.size() < (size_t(p.width) * p.bits + 7) / 8 * p.rows) {
      *error = "page " + std::to_string(i + 1) + " has no decoded bitmap";
      return false;
    }
    char name[32];
    std::snprintf(name, sizeof(name), "page-%03zu.png", i + 1);
    std::string path = dir + "/" + prefix + name;
    if (!WritePng(path, p)) {
      *error = "cannot write " + path;
      return false;
    }
    p.png = path;
  }
  return true;
}

}  // namespace devsink
