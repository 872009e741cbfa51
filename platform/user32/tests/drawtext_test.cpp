// DrawTextW and DrawTextExW: line breaking, ellipses, DT_CALCRECT, alignment, clipping, prefixes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "windows.h"
#include "winplat/text.h"
#include "wintest/test_root.h"

// Rectangles and points compare and print as values in these tests.
static bool operator==(const RECT &a, const RECT &b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
static void PrintTo(const RECT &r, std::ostream *os) {
  *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

constexpr int kWidth = 300, kHeight = 160;

class DrawTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    font_ = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, u"Arial");
    SelectObject(dc_, font_);
    SetBkMode(dc_, TRANSPARENT);
    GetTextMetricsW(dc_, &tm_);
    Clear();
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteObject(font_);
    DeleteDC(dc_);
  }
  void Clear() { PatBlt(dc_, 0, 0, kWidth, kHeight, WHITENESS); }
  int Width(const std::u16string &s) {
    SIZE size{};
    GetTextExtentPoint32W(dc_, s.data(), static_cast<int>(s.size()), &size);
    return size.cx;
  }
  RECT InkBox() {
    RECT box{kWidth, kHeight, 0, 0};
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (GetPixel(dc_, x, y) == RGB(255, 255, 255)) continue;
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
    }
    return box;
  }

  wintest::TestRoot root_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  HFONT font_ = nullptr;
  TEXTMETRICW tm_{};
};

TEST_F(DrawTextTest, CalcRectMeasuresLines) {
  const int word = Width(u"word");
  const int space = Width(u" ");
  static const struct {
    const char16_t *text;
    UINT format;
    int width;  // of the rectangle, in words
    int lines;
    int widthWords;  // of the result: words per widest line (-1: not checked)
  } cases[] = {
      {u"word", DT_SINGLELINE, 10, 1, 1},
      {u"word word word", DT_WORDBREAK, 10, 1, 3},
      {u"word word word", DT_WORDBREAK, 2, 2, 2},
      {u"word word word", DT_WORDBREAK, 1, 3, 1},
      {u"word\nword", 0, 10, 2, 1},
      {u"word\r\nword\rword", 0, 10, 3, 1},
      {u"word\nword", DT_SINGLELINE, 10, 1, -1},
      {u"wordwordword", DT_WORDBREAK, 1, 3, 1},  // a long word breaks where it stops fitting
      {u"", 0, 10, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(winplat::ToUtf8(c.text) + " format " + std::to_string(c.format));
    const int boxWidth = c.width * word + (c.width - 1) * space + 1;
    RECT rc{5, 7, 5 + boxWidth, 8};
    SetLastError(0xdeadbeef);
    int height = DrawTextW(dc_, c.text, -1, &rc, c.format | DT_CALCRECT);
    EXPECT_EQ(c.lines * tm_.tmHeight, height);
    EXPECT_EQ(7 + height, rc.bottom);
    EXPECT_EQ(5, rc.left);
    if (c.widthWords >= 0) {
      EXPECT_EQ(5 + c.widthWords * word + std::max(0, c.widthWords - 1) * space, rc.right);
    }
  }
  EXPECT_EQ(InkBox().right, 0) << "DT_CALCRECT draws nothing";
  RECT rc{0, 0, 100, 100};
  EXPECT_EQ(0, DrawTextW(nullptr, u"x", 1, &rc, 0));
  EXPECT_EQ(0, DrawTextW(dc_, u"x", 1, nullptr, 0));
}

TEST_F(DrawTextTest, EllipsesShortenTheText) {
  static const struct {
    const char16_t *text;
    UINT format;
    const char16_t *fits;  // the rectangle is as wide as this text
    const char16_t *expected;
  } cases[] = {
      {u"Hello wonderful world", DT_END_ELLIPSIS, u"Hello wond...", u"Hello wond..."},
      {u"Hello wonderful world", DT_WORD_ELLIPSIS, u"Hello wond...", u"Hello..."},
      {u"Short", DT_END_ELLIPSIS, u"Short", u"Short"},
      {u"C:\\Program Files\\Vendor\\app.exe", DT_PATH_ELLIPSIS, u"C:\\Prog...\\app.exe", u"C:\\Prog...\\app.exe"},
      {u"C:\\Program Files\\Vendor\\app.exe", DT_PATH_ELLIPSIS, u"...\\app.exe", u"...\\app.exe"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(winplat::ToUtf8(c.expected));
    std::u16string buffer(c.text);
    buffer.resize(buffer.size() + 8, 0);
    RECT rc{0, 0, Width(c.fits), 40};
    DrawTextW(dc_, buffer.data(), static_cast<int>(std::char_traits<char16_t>::length(c.text)), &rc,
              c.format | DT_SINGLELINE | DT_MODIFYSTRING | DT_NOPREFIX);
    EXPECT_EQ(std::u16string(c.expected), std::u16string(buffer.c_str()));
    EXPECT_LE(Width(buffer.c_str()), Width(c.fits));
  }
}

TEST_F(DrawTextTest, EditControlStyleKeepsWholeLines) {
  const int word = Width(u"word"), space = Width(u" ");
  // Room for two lines of two words: the third line is dropped, and the second ends in an
  // ellipsis when asked for.
  RECT rc{0, 0, 2 * word + space + 1, 2 * tm_.tmHeight + tm_.tmHeight / 2};
  const WCHAR *text = u"word word word word word";
  RECT calc = rc;
  EXPECT_EQ(3 * tm_.tmHeight, DrawTextW(dc_, text, -1, &calc, DT_WORDBREAK | DT_CALCRECT));
  calc = rc;
  EXPECT_EQ(2 * tm_.tmHeight, DrawTextW(dc_, text, -1, &calc, DT_WORDBREAK | DT_EDITCONTROL | DT_CALCRECT));
  calc = rc;
  DrawTextW(dc_, text, -1, &calc, DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS | DT_CALCRECT);
  EXPECT_LE(calc.right, rc.right);
  auto rows = [&](int top, int bottom) {
    std::vector<COLORREF> p;
    for (int y = top; y < bottom; ++y) {
      for (int x = 0; x < rc.right; ++x) p.push_back(GetPixel(dc_, x, y));
    }
    return p;
  };
  Clear();
  DrawTextW(dc_, text, -1, &rc, DT_WORDBREAK | DT_EDITCONTROL);
  EXPECT_LE(InkBox().bottom, 2 * tm_.tmHeight);
  auto first = rows(0, tm_.tmHeight), second = rows(tm_.tmHeight, 2 * tm_.tmHeight);
  Clear();
  DrawTextW(dc_, text, -1, &rc, DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS);
  EXPECT_TRUE(first == rows(0, tm_.tmHeight));
  EXPECT_FALSE(second == rows(tm_.tmHeight, 2 * tm_.tmHeight)) << "the second line ends in an ellipsis";
}

TEST_F(DrawTextTest, AlignmentAndVerticalCentring) {
  const std::u16string text = u"Centre";
  const int w = Width(text);
  RECT rc{20, 20, 220, 120};
  static const struct {
    UINT format;
    LONG left, top;  // of the text cell
  } cases[] = {
      {DT_LEFT | DT_TOP, 20, 20},
      {DT_RIGHT, 220 - w, 20},
      {DT_CENTER, 20 + (200 - w) / 2, 20},
      {DT_SINGLELINE | DT_VCENTER | DT_CENTER, 20 + (200 - w) / 2, 20 + (100 - tm_.tmHeight) / 2},
      {DT_SINGLELINE | DT_BOTTOM, 20, 120 - tm_.tmHeight},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.format);
    Clear();
    SetBkMode(dc_, OPAQUE);
    SetBkColor(dc_, RGB(0, 0, 0));
    int height = DrawTextW(dc_, text.data(), static_cast<int>(text.size()), &rc, c.format);
    RECT ink = InkBox();
    EXPECT_EQ((RECT{c.left, c.top, c.left + w, c.top + tm_.tmHeight}), ink);
    EXPECT_EQ(c.top - 20 + tm_.tmHeight, height);
  }
}

TEST_F(DrawTextTest, ClippingAndPrefixes) {
  RECT rc{10, 10, 40, 30};
  DrawTextW(dc_, u"Much longer than the box", -1, &rc, DT_SINGLELINE);
  RECT ink = InkBox();
  EXPECT_LE(ink.right, 40);
  Clear();
  DrawTextW(dc_, u"Much longer than the box", -1, &rc, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(InkBox().right, 40);

  // "&File": the F is underlined one pixel below the baseline; "&&" is a literal ampersand.
  RECT big{10, 10, 290, 150};
  auto underline = [&]() {
    int row = 10 + tm_.tmAscent + 1, count = 0;
    for (int x = 10; x < 10 + Width(u"F"); ++x) count += GetPixel(dc_, x, row) != RGB(255, 255, 255);
    return count;
  };
  Clear();
  DrawTextW(dc_, u"&File", -1, &big, 0);
  EXPECT_EQ(Width(u"F"), underline());
  Clear();
  DrawTextW(dc_, u"&File", -1, &big, DT_HIDEPREFIX);
  EXPECT_LT(underline(), Width(u"F"));
  // DT_PREFIXONLY draws only the underline, under the last marked character of the line.
  Clear();
  DrawTextW(dc_, u"&xF&ile", -1, &big, DT_PREFIXONLY);
  RECT bar = InkBox();
  const int row = 10 + tm_.tmAscent + 1;
  EXPECT_EQ((RECT{10 + Width(u"xF"), row, 10 + Width(u"xFi"), row + 1}), bar);
  RECT calc = big;
  DrawTextW(dc_, u"A&&B", -1, &calc, DT_CALCRECT);
  EXPECT_EQ(10 + Width(u"A&B"), calc.right);
  calc = big;
  DrawTextW(dc_, u"A&B", -1, &calc, DT_CALCRECT | DT_NOPREFIX);
  EXPECT_EQ(10 + Width(u"A&B"), calc.right);
}

TEST_F(DrawTextTest, TabsAndMargins) {
  RECT rc{0, 0, 290, 100};
  DrawTextW(dc_, u"a\tb", -1, &rc, DT_CALCRECT | DT_EXPANDTABS);
  EXPECT_EQ(8 * tm_.tmAveCharWidth + Width(u"b"), rc.right);
  DRAWTEXTPARAMS tabs{sizeof(DRAWTEXTPARAMS), 4, 0, 0, 0};
  WCHAR tabbed[] = u"a\tb";
  rc = RECT{0, 0, 290, 100};
  DrawTextExW(dc_, tabbed, -1, &rc, DT_CALCRECT | DT_EXPANDTABS, &tabs);
  EXPECT_EQ(4 * tm_.tmAveCharWidth + Width(u"b"), rc.right);
  // DT_TABSTOP takes the tab length from the format's second byte.
  Clear();
  rc = RECT{0, 0, 290, 100};
  SetBkMode(dc_, OPAQUE);
  SetBkColor(dc_, RGB(0, 0, 0));
  DrawTextW(dc_, u"\tb", -1, &rc, DT_EXPANDTABS | DT_TABSTOP | (2 << 8));
  EXPECT_EQ(2 * tm_.tmAveCharWidth, InkBox().left);
  Clear();

  DRAWTEXTPARAMS params{sizeof(DRAWTEXTPARAMS), 0, 7, 3, 0};
  WCHAR text[] = u"Margins";
  rc = RECT{20, 20, 200, 60};
  SetBkMode(dc_, OPAQUE);
  SetBkColor(dc_, RGB(0, 0, 0));
  DrawTextExW(dc_, text, -1, &rc, DT_SINGLELINE, &params);
  EXPECT_EQ(27, InkBox().left);
  EXPECT_EQ(7u, params.uiLengthDrawn);
  params.cbSize = 3;
  EXPECT_EQ(0, DrawTextExW(dc_, text, -1, &rc, DT_SINGLELINE, &params));
}

TEST_F(DrawTextTest, RightToLeftReading) {
  RECT rc{10, 10, 290, 60};
  DrawTextW(dc_, u"abc!", -1, &rc, DT_SINGLELINE | DT_RTLREADING);
  std::vector<COLORREF> rtl;
  for (int x = 0; x < kWidth; ++x) {
    for (int y = 0; y < 40; ++y) rtl.push_back(GetPixel(dc_, x, y));
  }
  Clear();
  DrawTextW(dc_, u"!abc", -1, &rc, DT_SINGLELINE);
  std::vector<COLORREF> ltr;
  for (int x = 0; x < kWidth; ++x) {
    for (int y = 0; y < 40; ++y) ltr.push_back(GetPixel(dc_, x, y));
  }
  EXPECT_TRUE(rtl == ltr);
}

}  // namespace
