// Watermarks: a rotated text or a BMP file rendered to gray and blended into the finished page.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

struct PageJob;

constexpr int kTextWatermarkStrength = 40;
constexpr int kBitmapWatermarkStrength = 200;

// Ink gray of the text for a density percent.
BYTE TextWatermarkInk(WORD density);
// One page pixel under one watermark pixel (255 is no watermark); strength as above.
BYTE BlendPixel(BYTE page, BYTE mark, int strength);

// The text's escapement in tenths of a degree; the remainder keeps the angle's sign.
LONG WatermarkEscapement(SHORT angle);
// Where ExtTextOutW starts a text of extent (cx, cy) so that its box is centred on (xc, yc) when
// turned by the escapement (tenths of a degree).
POINT TextWatermarkOrigin(LONG xc, LONG yc, LONG cx, LONG cy, LONG escapement);
// The centre for the area W' x H': its middle, or X and Y percent of it when placed.
POINT TextWatermarkCentre(LONG areaW, LONG areaH, BOOL placed, LONG xPercent, LONG yPercent);

// A BMP file checked against its length before a pixel is read.
struct BmpImage {
  const BYTE *info = nullptr;  // the info header and its colour table
  size_t infoBytes = 0;
  const BYTE *bits = nullptr;
  LONG width = 0, height = 0;  // source size, height positive
};
constexpr size_t kMaxWatermarkFile = 256u << 20;
[[nodiscard]] BOOL ParseWatermarkBmp(const BYTE *file, size_t size, BmpImage *out);

// The DC whose resolution the text font is made for: a printer DC of the job's printer.
HDC OpenWatermarkReferenceDC(const PageJob &job);
HFONT CreateWatermarkFont(HDC printerDC, const WCHAR *typeface, LONG size, LONG width, WORD style, LONG escapement,
                          BOOL useLogicalPixels);

// Gray images of W x H pixels (row stride W), 255 where there is no watermark; the poster band at
// bandOrigin of the enlarged page.
[[nodiscard]] BOOL RenderTextWatermark(const PageJob &job, HDC reference, POINTL bandOrigin, BYTE *out, LONG W,
                                       LONG H);
[[nodiscard]] BOOL RenderBitmapWatermark(const PageJob &job, POINTL bandOrigin, BYTE *out, LONG W, LONG H);

// The rendered watermark of a job, made once for each page size and band.
struct WatermarkCache {
  std::vector<BYTE> image;
  std::vector<BYTE> blend;  // the page pixel under each watermark pixel: blend[w * 256 + p]
  LONG width = 0, height = 0;
  POINTL band = {0, 0};
  BOOL ready = FALSE;
};

// Blends the watermark into the page bitmap; FALSE (page unchanged) when it cannot be rendered.
[[nodiscard]] BOOL ApplyWatermark(PageJob *job);
