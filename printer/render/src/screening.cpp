// Screening: a fixed 16 x 16 clustered-dot threshold matrix from two 8 x 8 cells in a checkerboard.
#include "raster.h"

namespace {

const BYTE kCellA[8][8] = {
    {6, 82, 233, 254, 251, 226, 70, 5},     {55, 121, 165, 218, 211, 152, 114, 49},
    {199, 134, 105, 41, 27, 95, 126, 192},  {243, 180, 18, 3, 1, 13, 172, 238},
    {248, 222, 65, 4, 10, 79, 232, 253},    {208, 145, 109, 53, 62, 119, 162, 216},
    {22, 88, 131, 197, 206, 142, 102, 38},  {2, 16, 177, 241, 247, 187, 21, 2},
};
const BYTE kCellB[8][8] = {
    {7, 85, 235, 255, 252, 228, 73, 5},     {57, 122, 167, 220, 213, 156, 115, 47},
    {202, 136, 107, 45, 31, 97, 123, 190},  {244, 182, 19, 3, 1, 12, 170, 237},
    {250, 224, 67, 4, 9, 76, 230, 252},     {210, 149, 112, 51, 59, 117, 159, 215},
    {24, 91, 128, 195, 204, 139, 100, 34},  {1, 15, 175, 240, 245, 185, 20, 2},
};

struct Matrix {
  BYTE t[16][16];
  // level[v] of the 2-bit map, for an excess darkness v.
  BYTE level[256];
  Matrix() {
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 16; ++c) {
        bool a = (r < 8) == (c < 8);
        t[r][c] = a ? kCellA[r % 8][c % 8] : kCellB[r % 8][c % 8];
      }
    for (int v = 0; v < 256; ++v) level[v] = v == 0 ? 0 : v < 24 ? 1 : v < 64 ? 2 : 3;
  }
};

const Matrix &TheMatrix() {
  static const Matrix m;
  return m;
}

}  // namespace

BYTE ScreenThreshold(int row, int column) { return TheMatrix().t[row & 15][column & 15]; }

void ScreenPage(const BYTE *sheet, LONG width, LONG rows, BYTE *output, SHORT printQuality) {
  if (!sheet || !output || width <= 0 || rows <= 0) return;
  const Matrix &m = TheMatrix();
  // The matrix column runs on across rows, wrapping after 15.
  size_t column = 0;
  const BYTE *px = sheet;
  if (printQuality != 1200) {
    BYTE *out = output;
    for (LONG y = 0; y < rows; ++y) {
      const BYTE *t = m.t[y & 15];
      for (LONG x = 0; x < width; x += 8) {
        BYTE bits = 0;
        LONG n = width - x < 8 ? width - x : 8;
        for (LONG i = 0; i < n; ++i) bits |= BYTE((px[i] < t[(column + i) & 15]) << (7 - i));
        px += n;
        column += n;
        *out++ |= bits;
      }
    }
  } else {
    BYTE *out = output;
    for (LONG y = 0; y < rows; ++y) {
      const BYTE *t = m.t[y & 15];
      for (LONG x = 0; x < width; x += 4) {
        BYTE bits = 0;
        LONG n = width - x < 4 ? width - x : 4;
        for (LONG i = 0; i < n; ++i) {
          int g = px[i];
          int v = g == 0 ? 255 : 255 - g - t[(column + i) & 15];
          bits |= BYTE(m.level[v < 0 ? 0 : v] << (6 - 2 * i));
        }
        px += n;
        column += n;
        *out++ |= bits;
      }
    }
  }
}
