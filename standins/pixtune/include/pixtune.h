// The image-effect library's exports ("<File Prefix>Pixtune.dll"). Every call works in place on
// rows described by a PixtuneImage; the names keep the library's historical spellings.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Four int32 in this order; rows are top first, without padding beyond bytesPerRow.
typedef struct PixtuneImage {
  int32_t height;        // rows
  int32_t bytesPerRow;   // at least (width x bitsPerPixel + 7) / 8
  int32_t width;         // pixels
  int32_t bitsPerPixel;  // 1 (MSB first), 8 (gray) or 24 (red, green, blue)
} PixtuneImage;

// Results (the binding itself answers 4 for a missing library and 5 for a missing export).
enum PixtuneResult {
  PIXTUNE_OK = 0,
  PIXTUNE_BAD_ARGUMENT = 1,  // null pointer, a descriptor that does not add up, a value out of range
  PIXTUNE_UNSUPPORTED = 2,   // a depth the operation does not work on
  PIXTUNE_NO_MEMORY = 3,
};

// What GetHistogramData writes: 4200 bytes.
typedef struct PixtuneHistogram {
  uint32_t red[256], green[256], blue[256];
  uint32_t master[256];  // the gray of each pixel: (77 R + 150 G + 29 B + 128) / 256
  double mean[4];        // indexed 0 master, 1 red, 2 green, 3 blue
  double median[4];      // the lowest tone at or below which half the pixels lie
  double deviation[4];   // standard deviation
  int32_t pixels;        // pixels counted
  int32_t reserved;
} PixtuneHistogram;

// 24 bits: every pixel becomes its gray in all three channels; 8 bits: unchanged.
int ChangeToGray_Preview(const PixtuneImage *image, uint8_t *data);
// A gray at or above |threshold| (0..255) becomes white, any other black (8 and 24 bits).
int Theashold_Preview(const PixtuneImage *image, uint8_t *data, int threshold);
// v' = 255 (v / 255)^(1 / gamma), rounded; gamma in (0, 10]. With the gray-preview flag set the
// first channel is mapped and copied to the others.
int ChangeGamma(const PixtuneImage *image, uint8_t *data, float gamma);
// A 3 x 3 binomial smoothing ([1 2 1] across and down, / 16, rounded; edges repeated).
int Descreen(const PixtuneImage *image, uint8_t *data);
// Choice 0: nothing; any other: each channel's darkest and lightest tones are stretched to 0 and 255.
int CorrectFading(const PixtuneImage *image, uint8_t *data, int choice);
// Preset tone curves 0..4 (0 identity) for all channels, red, green, blue: each channel through its
// own curve, then through the all-channel one.
int ColorCurse_Ajust(const PixtuneImage *image, uint8_t *data, const int curve[4]);
// Brightness and contrast -100..100 (0: unchanged) for all channels, red, green, blue.
int Change_BrightAndConsent(const PixtuneImage *image, uint8_t *data, const int brightness[4],
                            const int contrast[4]);
// Every entry of |table| goes through the brightness/contrast response.
int Curve_BrightAndConsent(int brightness, int contrast, uint8_t table[256]);
// Fills |out| (4200 bytes, PixtuneHistogram) from an 8- or 24-bit image.
int GetHistogramData(void *out, const PixtuneImage *image, const uint8_t *data);
// Turns |source| into |destination| by 90 (counter-clockwise: the right edge becomes the top),
// 180 or 270 degrees (clockwise); the destination is width x height swapped for 90 and 270.
int RotationImg(int angle, const PixtuneImage *source, const uint8_t *sourceData, const PixtuneImage *destination,
                uint8_t *destinationData);
// The gray-preview flag of the calling thread.
void SetGrayPreviewFlag(int flag);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(PixtuneImage) == 16, "descriptor of four int32");
static_assert(sizeof(PixtuneHistogram) == 4200, "histogram block");
static_assert(__builtin_offsetof(PixtuneHistogram, master) == 3072, "master counts");
static_assert(__builtin_offsetof(PixtuneHistogram, mean) == 4096, "first statistic");
static_assert(__builtin_offsetof(PixtuneHistogram, median) == 4128, "second statistic");
static_assert(__builtin_offsetof(PixtuneHistogram, deviation) == 4160, "third statistic");
static_assert(__builtin_offsetof(PixtuneHistogram, pixels) == 4192, "whole-image count");
#endif
