// Drawing helpers shared by the standard controls, message boxes and the frame-control painter.
#pragma once

#include "windows.h"

namespace user32 {

// Fills |rect| with a solid colour (device-independent of the DC's brush).
void FillColor(HDC dc, const RECT &rect, COLORREF color);
void FillSysColor(HDC dc, const RECT &rect, int colorIndex);
// One-pixel lines; the end is exclusive.
void HorizontalLine(HDC dc, int x1, int x2, int y, COLORREF color);
void VerticalLine(HDC dc, int x, int y1, int y2, COLORREF color);

// Little pictures given as rows of characters; |colors| maps a character to a COLORREF
// (characters not listed, and ' ', are left alone).
struct PixelColor {
  char key;
  COLORREF color;
};
void DrawPixelArt(HDC dc, int x, int y, const char *const *rows, int rowCount, const PixelColor *colors,
                  int colorCount);

// The classic glyphs, drawn in |color| centred in |box|.
enum class Arrow { Up, Down, Left, Right };
void DrawArrowGlyph(HDC dc, const RECT &box, Arrow direction, COLORREF color);
void DrawCheckGlyph(HDC dc, const RECT &box, COLORREF color);
// A check box square (13 x 13 at |box|'s top-left) and a radio circle (12 x 12).
void DrawCheckBoxSquare(HDC dc, int x, int y, bool checked, bool indeterminate, bool pushed, bool disabled);
void DrawRadioCircle(HDC dc, int x, int y, bool checked, bool pushed, bool disabled);
constexpr int kCheckBoxSize = 13;
constexpr int kRadioSize = 12;

// Text of a control in |rect| with DrawTextW |format|: grey and embossed when |disabled|.
void DrawControlText(HDC dc, LPCWSTR text, int length, RECT rect, UINT format, bool disabled);

// A screen-compatible memory DC for measuring text with |font| (nullptr: the system font).
class MeasureDC {
 public:
  explicit MeasureDC(HFONT font);
  ~MeasureDC();
  MeasureDC(const MeasureDC &) = delete;
  MeasureDC &operator=(const MeasureDC &) = delete;
  HDC dc() const { return dc_; }
  SIZE Extent(LPCWSTR text, int length) const;
  TEXTMETRICW Metrics() const;

 private:
  HDC dc_;
  HGDIOBJ oldFont_ = nullptr;
};

// Keeps a DC's state for the duration of a scope.
class SavedDC {
 public:
  explicit SavedDC(HDC dc) : dc_(dc), id_(SaveDC(dc)) {}
  ~SavedDC() {
    if (id_) RestoreDC(dc_, id_);
  }
  SavedDC(const SavedDC &) = delete;
  SavedDC &operator=(const SavedDC &) = delete;

 private:
  HDC dc_;
  int id_;
};

// The brush a system-colour index stands for when given as (HBRUSH)(COLOR_x + 1).
HBRUSH BrushOrSysColor(HBRUSH brush);

inline int RectWidth(const RECT &r) { return r.right - r.left; }
inline int RectHeight(const RECT &r) { return r.bottom - r.top; }
int ScaleDiv(int value, int numerator, int denominator);  // MulDiv, rounded

}  // namespace user32
