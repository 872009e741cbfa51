// The image-effect library binding: "<File Prefix>Pixtune.dll" loaded per use, one wrapper per
// export, the preview pipeline and the margin mask.
#pragma once

#include <cstdint>

#include "scansetting.h"
#include "windows.h"

// The image descriptor every export takes.
struct PixtuneImage {
  int32_t height;        // rows
  int32_t bytesPerLine;  // GetBytesPerLine(width, bitsPerPixel)
  int32_t width;         // pixels
  int32_t bitsPerPixel;
};
static_assert(sizeof(PixtuneImage) == 16);

// Wrapper results beside the export's own (0 = success).
constexpr int kPixtuneNotLoaded = 4;
constexpr int kPixtuneNoExport = 5;
// A descriptor that does not describe its buffer (negative sizes, rows shorter than the width).
constexpr int kPixtuneBadImage = -1;

constexpr int kHistogramBytes = 4200;

inline int GetBytesPerLine(int width, int bitsPerPixel) { return (width * bitsPerPixel + 7) / 8; }
PixtuneImage MakePixtuneImage(int width, int height, int bitsPerPixel);

// The library from the data source's folder; null (with a debug line) when it cannot be loaded.
HMODULE Pixtune_Load();
void Pixtune_Free(HMODULE lib);

int Pixtune_ChangeToGrayPreview(HMODULE lib, const PixtuneImage &image, BYTE *data);
int Pixtune_ThresholdPreview(HMODULE lib, const PixtuneImage &image, BYTE *data, int threshold);
int Pixtune_ChangeGamma(HMODULE lib, const PixtuneImage &image, BYTE *data, float gamma);
int Pixtune_Descreen(HMODULE lib, const PixtuneImage &image, BYTE *data);
int Pixtune_CorrectFading(HMODULE lib, const PixtuneImage &image, BYTE *data, int choice);
int Pixtune_ColorCurveAdjust(HMODULE lib, const PixtuneImage &image, BYTE *data, const int32_t curve[4]);
int Pixtune_ChangeBrightContrast(HMODULE lib, const PixtuneImage &image, BYTE *data, const int32_t brightness[4],
                                 const int32_t contrast[4]);
// |table| holds 256 bytes; it is filled with 0..255 and turned into the response curve.
int Pixtune_CurveBrightContrast(HMODULE lib, int brightness, int contrast, BYTE *table);
// |out| holds kHistogramBytes bytes; it is zeroed first.
int Pixtune_GetHistogramData(HMODULE lib, BYTE *out, const PixtuneImage &image, BYTE *data);
int Pixtune_RotationImg(HMODULE lib, int angle, const PixtuneImage &source, BYTE *sourceData,
                        const PixtuneImage &dest, BYTE *destData);
void Pixtune_SetGrayPreviewFlag(HMODULE lib, int flag);

// The preview's adjustments by the setting's colour mode: 0 or the first non-zero result.
int ApplyPreviewEffects(HMODULE lib, const PixtuneImage &image, BYTE *data, const ScanSetting &setting);

struct SelectionMargins {
  int left;    // pixels
  int right;   // pixels
  int top;     // rows
  int bottom;  // rows
};
// Paints white what of a band (rows first .. first + band height of a page |pageHeight| rows high)
// lies outside the margins; 0, or 1 for null data. Margins are held to the image.
int MaskOutsideSelection(HMODULE lib, const PixtuneImage &band, BYTE *data, const SelectionMargins &margins,
                         int first, int pageHeight);
