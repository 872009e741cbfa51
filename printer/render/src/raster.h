// Page raster steps: screening to the device's bits and the in-place 8-bit buffer operations.
#pragma once

#include <windows.h>

// 8-bit gray (255 white) to 1 bit per pixel, or 2 bits at print quality 1200; 1 bits are toner.
// The output is zero-filled by the caller: width x rows / 8 bytes (or / 4 at 1200).
void ScreenPage(const BYTE *sheet, LONG width, LONG rows, BYTE *output, SHORT printQuality);
BYTE ScreenThreshold(int row, int column);

[[nodiscard]] BOOL RotatePage90(BYTE *buffer, LONG width, LONG height, BOOL clockwise);
[[nodiscard]] BOOL RotatePage180(BYTE *buffer, LONG width, LONG height);
[[nodiscard]] BOOL MirrorPage(BYTE *buffer, LONG width, LONG height);
[[nodiscard]] BOOL InvertPage(BYTE *buffer, LONGLONG byteCount);
[[nodiscard]] BOOL CenterVertically(const BYTE *source, LONG rowBytes, LONG sourceRows, BYTE *target,
                                    LONG targetRows);
[[nodiscard]] BOOL CenterHorizontally(const BYTE *source, LONG sourceRowBytes, LONG rows, BYTE *target,
                                      LONG targetRowBytes);
LONG RowBytes(LONG width, ULONG bitmapFormat);
[[nodiscard]] BOOL DrawPageBorder(BYTE *buffer, LONG rowBytes, LONG rows, LONG inset, LONG thickness,
                                  LONG style, BYTE value);
