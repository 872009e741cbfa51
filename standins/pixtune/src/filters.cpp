// Neighbourhood and whole-image operations: descreen, fading correction, histogram.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "pixtune_private.h"

using namespace pixtune;

extern "C" {

__attribute__((visibility("default"))) int Descreen(const PixtuneImage *image, uint8_t *data) {
  if (int e = Check(image, data, false, true, true)) return e;
  const int w = image->width, h = image->height, bytes = RowBytes(*image);
  const int step = image->bitsPerPixel / 8;
  if (w == 0 || h == 0) return PIXTUNE_OK;
  std::vector<uint8_t> above, current, below;
  try {
    above.resize(bytes);
    current.resize(bytes);
    below.resize(bytes);
  } catch (const std::bad_alloc &) {
    return PIXTUNE_NO_MEMORY;
  }
  // Rows are smoothed in place from copies of the row above (already original), this row and the next.
  std::memcpy(current.data(), Row(*image, data, 0), bytes);
  std::memcpy(above.data(), current.data(), bytes);
  for (int y = 0; y < h; ++y) {
    std::memcpy(below.data(), Row(*image, data, std::min(y + 1, h - 1)), bytes);
    uint8_t *out = Row(*image, data, y);
    for (int x = 0; x < w; ++x) {
      int l = std::max(x - 1, 0) * step, c = x * step, r = std::min(x + 1, w - 1) * step;
      for (int k = 0; k < step; ++k) {
        auto col = [&](int at) { return above[at + k] + 2 * current[at + k] + below[at + k]; };
        out[c + k] = static_cast<uint8_t>((col(l) + 2 * col(c) + col(r) + 8) >> 4);
      }
    }
    std::swap(above, current);
    std::swap(current, below);
  }
  return PIXTUNE_OK;
}

__attribute__((visibility("default"))) int CorrectFading(const PixtuneImage *image, uint8_t *data, int choice) {
  if (int e = Check(image, data, false, true, true)) return e;
  if (choice == 0) return PIXTUNE_OK;
  const int channels = image->bitsPerPixel / 8;
  uint8_t lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
  for (int y = 0; y < image->height; ++y) {
    const uint8_t *p = Row(*image, data, y);
    for (int x = 0; x < image->width; ++x)
      for (int c = 0; c < channels; ++c) {
        uint8_t v = p[x * channels + c];
        lo[c] = std::min(lo[c], v);
        hi[c] = std::max(hi[c], v);
      }
  }
  Table tables[3];
  for (int c = 0; c < channels; ++c)
    for (int v = 0; v < 256; ++v) {
      if (hi[c] <= lo[c]) {
        tables[c][v] = static_cast<uint8_t>(v);
        continue;
      }
      int s = std::clamp(v, static_cast<int>(lo[c]), static_cast<int>(hi[c])) - lo[c];
      tables[c][v] = static_cast<uint8_t>((s * 255 + (hi[c] - lo[c]) / 2) / (hi[c] - lo[c]));
    }
  if (channels == 1)
    ApplyTable(*image, data, tables[0]);
  else
    ApplyTables(*image, data, tables[0], tables[1], tables[2]);
  return PIXTUNE_OK;
}

__attribute__((visibility("default"))) int GetHistogramData(void *out, const PixtuneImage *image, const uint8_t *data) {
  if (!out) return PIXTUNE_BAD_ARGUMENT;
  if (int e = Check(image, data, false, true, true)) return e;
  PixtuneHistogram h;
  std::memset(&h, 0, sizeof h);
  uint32_t *counts[4] = {h.master, h.red, h.green, h.blue};
  for (int y = 0; y < image->height; ++y) {
    const uint8_t *p = Row(*image, data, y);
    for (int x = 0; x < image->width; ++x) {
      uint8_t r, g, b, m;
      if (image->bitsPerPixel == 8) {
        r = g = b = m = p[x];
      } else {
        r = p[3 * x];
        g = p[3 * x + 1];
        b = p[3 * x + 2];
        m = Gray(r, g, b);
      }
      ++h.red[r];
      ++h.green[g];
      ++h.blue[b];
      ++h.master[m];
    }
  }
  const double n = static_cast<double>(image->width) * image->height;
  h.pixels = static_cast<int32_t>(std::min(n, 2147483647.0));
  for (int c = 0; c < 4; ++c) {
    if (n == 0) break;
    double sum = 0, squares = 0, seen = 0;
    int median = -1;
    for (int t = 0; t < 256; ++t) {
      sum += static_cast<double>(counts[c][t]) * t;
      squares += static_cast<double>(counts[c][t]) * t * t;
      seen += counts[c][t];
      if (median < 0 && seen * 2 >= n) median = t;
    }
    h.mean[c] = sum / n;
    h.median[c] = median;
    h.deviation[c] = std::sqrt(std::max(0.0, squares / n - h.mean[c] * h.mean[c]));
  }
  std::memcpy(out, &h, sizeof h);
  return PIXTUNE_OK;
}

}  // extern "C"
