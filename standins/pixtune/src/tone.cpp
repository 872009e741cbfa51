// Tone operations: gray conversion, threshold, gamma, preset curves, brightness and contrast.
#include <algorithm>
#include <cmath>

#include "pixtune_private.h"

namespace pixtune {
namespace {

thread_local bool t_grayPreview = false;

uint8_t Clamp(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

}  // namespace

bool GrayPreviewFlag() { return t_grayPreview; }

int Check(const PixtuneImage *image, const void *data, bool allow1, bool allow8, bool allow24) {
  if (!image) return PIXTUNE_BAD_ARGUMENT;
  const PixtuneImage &d = *image;
  if (d.height < 0 || d.width < 0 || d.bytesPerRow < 0) return PIXTUNE_BAD_ARGUMENT;
  bool known = d.bitsPerPixel == 1 || d.bitsPerPixel == 8 || d.bitsPerPixel == 24;
  if (!known) return PIXTUNE_BAD_ARGUMENT;
  if (d.bytesPerRow < RowBytes(d)) return PIXTUNE_BAD_ARGUMENT;
  if ((d.bitsPerPixel == 1 && !allow1) || (d.bitsPerPixel == 8 && !allow8) || (d.bitsPerPixel == 24 && !allow24))
    return PIXTUNE_UNSUPPORTED;
  if (!data && d.height > 0 && d.width > 0) return PIXTUNE_BAD_ARGUMENT;
  return PIXTUNE_OK;
}

int PresetCurve(int preset, int tone) {
  double t = tone;
  switch (preset) {
    case 1: {
      double v = (0.03168 + 6.6347 * t) / (1 + 0.024496 * t - 0.0000089 * t * t) + 0.5;
      v = std::min(v, 255.0);
      return static_cast<int>(v + 0.5);
    }
    case 2: {
      double v = std::pow(t, 1.5) * (255.0 * std::pow(255.0, -1.5));
      v = std::min(v, 255.0);
      return static_cast<int>(std::floor(v + 0.5));
    }
    case 3: {
      int y = static_cast<int>(((-0.00003977 * t + 0.0152614) * t - 0.283512) * t - 0.753321);
      return std::clamp(y, 0, 255);
    }
    case 4:
      return 256 - tone;
    default:
      return tone;
  }
}

Table PresetTable(int preset) {
  Table table;
  for (int t = 0; t < 256; ++t) table[t] = static_cast<uint8_t>(std::clamp(PresetCurve(preset, t), 0, 255));
  return table;
}

// v' = (v - 127.5) (100 + contrast) / 100 + 127.5 + 1.275 brightness, rounded and clamped.
Table BrightContrastTable(int brightness, int contrast) {
  Table table;
  for (int v = 0; v < 256; ++v)
    table[v] = Clamp(std::floor((v - 127.5) * (100 + contrast) / 100.0 + 127.5 + 1.275 * brightness + 0.5));
  return table;
}

Table Compose(const Table &first, const Table &then) {
  Table out;
  for (int v = 0; v < 256; ++v) out[v] = then[first[v]];
  return out;
}

void ApplyTable(const PixtuneImage &image, uint8_t *data, const Table &all) {
  int bytes = RowBytes(image);
  for (int y = 0; y < image.height; ++y) {
    uint8_t *row = Row(image, data, y);
    for (int i = 0; i < bytes; ++i) row[i] = all[row[i]];
  }
}

void ApplyTables(const PixtuneImage &image, uint8_t *data, const Table &red, const Table &green, const Table &blue) {
  for (int y = 0; y < image.height; ++y) {
    uint8_t *p = Row(image, data, y);
    for (int x = 0; x < image.width; ++x, p += 3) {
      p[0] = red[p[0]];
      p[1] = green[p[1]];
      p[2] = blue[p[2]];
    }
  }
}

}  // namespace pixtune

using namespace pixtune;

extern "C" {

__attribute__((visibility("default"))) void SetGrayPreviewFlag(int flag) { t_grayPreview = flag != 0; }

__attribute__((visibility("default"))) int ChangeToGray_Preview(const PixtuneImage *image, uint8_t *data) {
  if (int e = Check(image, data, false, true, true)) return e;
  if (image->bitsPerPixel == 8) return PIXTUNE_OK;
  for (int y = 0; y < image->height; ++y) {
    uint8_t *p = Row(*image, data, y);
    for (int x = 0; x < image->width; ++x, p += 3) p[0] = p[1] = p[2] = Gray(p[0], p[1], p[2]);
  }
  return PIXTUNE_OK;
}

__attribute__((visibility("default"))) int Theashold_Preview(const PixtuneImage *image, uint8_t *data, int threshold) {
  if (int e = Check(image, data, false, true, true)) return e;
  if (threshold < 0 || threshold > 255) return PIXTUNE_BAD_ARGUMENT;
  for (int y = 0; y < image->height; ++y) {
    uint8_t *p = Row(*image, data, y);
    if (image->bitsPerPixel == 8) {
      for (int x = 0; x < image->width; ++x) p[x] = p[x] >= threshold ? 255 : 0;
    } else {
      for (int x = 0; x < image->width; ++x, p += 3) p[0] = p[1] = p[2] = Gray(p[0], p[1], p[2]) >= threshold ? 255 : 0;
    }
  }
  return PIXTUNE_OK;
}

__attribute__((visibility("default"))) int ChangeGamma(const PixtuneImage *image, uint8_t *data, float gamma) {
  if (int e = Check(image, data, false, true, true)) return e;
  if (!(gamma > 0.0f && gamma <= 10.0f)) return PIXTUNE_BAD_ARGUMENT;
  Table table;
  for (int v = 0; v < 256; ++v) table[v] = Clamp(std::floor(255.0 * std::pow(v / 255.0, 1.0 / gamma) + 0.5));
  if (image->bitsPerPixel == 24 && GrayPreviewFlag()) {
    for (int y = 0; y < image->height; ++y) {
      uint8_t *p = Row(*image, data, y);
      for (int x = 0; x < image->width; ++x, p += 3) p[0] = p[1] = p[2] = table[p[0]];
    }
    return PIXTUNE_OK;
  }
  ApplyTable(*image, data, table);
  return PIXTUNE_OK;
}

__attribute__((visibility("default"))) int ColorCurse_Ajust(const PixtuneImage *image, uint8_t *data, const int curve[4]) {
  if (int e = Check(image, data, false, true, true)) return e;
  if (!curve) return PIXTUNE_BAD_ARGUMENT;
  for (int i = 0; i < 4; ++i)
    if (curve[i] < 0 || curve[i] > 4) return PIXTUNE_BAD_ARGUMENT;
  Table all = PresetTable(curve[0]);
  if (image->bitsPerPixel == 8) {
    ApplyTable(*image, data, all);
    return PIXTUNE_OK;
  }
  ApplyTables(*image, data, Compose(PresetTable(curve[1]), all), Compose(PresetTable(curve[2]), all),
              Compose(PresetTable(curve[3]), all));
  return PIXTUNE_OK;
}

__attribute__((visibility("default"))) int Change_BrightAndConsent(const PixtuneImage *image, uint8_t *data,
                                                                   const int brightness[4], const int contrast[4]) {
  if (int e = Check(image, data, false, true, true)) return e;
  if (!brightness || !contrast) return PIXTUNE_BAD_ARGUMENT;
  for (int i = 0; i < 4; ++i)
    if (brightness[i] < -100 || brightness[i] > 100 || contrast[i] < -100 || contrast[i] > 100)
      return PIXTUNE_BAD_ARGUMENT;
  Table all = BrightContrastTable(brightness[0], contrast[0]);
  if (image->bitsPerPixel == 8) {
    ApplyTable(*image, data, all);
    return PIXTUNE_OK;
  }
  Table channel[3];
  for (int c = 0; c < 3; ++c) channel[c] = Compose(BrightContrastTable(brightness[c + 1], contrast[c + 1]), all);
  ApplyTables(*image, data, channel[0], channel[1], channel[2]);
  return PIXTUNE_OK;
}

__attribute__((visibility("default"))) int Curve_BrightAndConsent(int brightness, int contrast, uint8_t table[256]) {
  if (!table || brightness < -100 || brightness > 100 || contrast < -100 || contrast > 100) return PIXTUNE_BAD_ARGUMENT;
  Table response = BrightContrastTable(brightness, contrast);
  for (int i = 0; i < 256; ++i) table[i] = response[table[i]];
  return PIXTUNE_OK;
}

}  // extern "C"
