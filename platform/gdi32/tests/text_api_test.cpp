// Fonts and text through the GDI API: font objects, stock fonts, metrics, extents, drawn pixels,
// alignment, clipping, rotation, right-to-left and CJK text, enumeration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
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
static bool operator==(const POINT &a, const POINT &b) { return a.x == b.x && a.y == b.y; }
static void PrintTo(const POINT &p, std::ostream *os) { *os << "(" << p.x << ", " << p.y << ")"; }

namespace {

constexpr int kWidth = 320, kHeight = 120;

// The part of the canvas that differs from the background.
struct Ink {
  RECT box{0, 0, 0, 0};
  int pixels = 0;
  bool Empty() const { return pixels == 0; }
};

class TextApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dc_ = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(dc_);
    bitmap_ = MakeDib(32);
    old_ = SelectObject(dc_, bitmap_);
    Clear();
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    for (HFONT f : fonts_) DeleteObject(f);
    DeleteDC(dc_);
  }

  HBITMAP MakeDib(int bpp) {
    struct {
      BITMAPINFOHEADER h;
      RGBQUAD colors[256];
    } info{};
    info.h.biSize = sizeof(BITMAPINFOHEADER);
    info.h.biWidth = kWidth;
    info.h.biHeight = -kHeight;
    info.h.biPlanes = 1;
    info.h.biBitCount = static_cast<WORD>(bpp);
    for (int i = 0; i < 256; ++i) info.colors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    if (bpp == 1) info.colors[1] = RGBQUAD{255, 255, 255, 0};
    void *bits = nullptr;
    return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  }
  void Clear() { PatBlt(dc_, 0, 0, kWidth, kHeight, WHITENESS); }
  HFONT Font(LONG height, const char16_t *face = u"Arial", LONG weight = FW_NORMAL, LONG escapement = 0,
             BYTE quality = DEFAULT_QUALITY) {
    HFONT f = CreateFontW(height, 0, escapement, escapement, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                          quality, 0, face);
    EXPECT_TRUE(f);
    fonts_.push_back(f);
    SelectObject(dc_, f);
    return f;
  }
  Ink InkOf(COLORREF background = RGB(255, 255, 255)) {
    Ink ink;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (GetPixel(dc_, x, y) == background) continue;
        if (ink.pixels++ == 0) {
          ink.box = RECT{x, y, x + 1, y + 1};
        } else {
          ink.box.left = std::min<LONG>(ink.box.left, x);
          ink.box.top = std::min<LONG>(ink.box.top, y);
          ink.box.right = std::max<LONG>(ink.box.right, x + 1);
          ink.box.bottom = std::max<LONG>(ink.box.bottom, y + 1);
        }
      }
    }
    return ink;
  }
  std::vector<COLORREF> Pixels() {
    std::vector<COLORREF> p;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) p.push_back(GetPixel(dc_, x, y));
    }
    return p;
  }
  SIZE Extent(const std::u16string &s) {
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32W(dc_, s.data(), static_cast<int>(s.size()), &size));
    return size;
  }
  void Out(int x, int y, const std::u16string &s, UINT options = 0, const RECT *rc = nullptr,
           const INT *dx = nullptr) {
    EXPECT_TRUE(ExtTextOutW(dc_, x, y, options, rc, s.data(), static_cast<UINT>(s.size()), dx));
  }

  wintest::TestRoot root_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  std::vector<HFONT> fonts_;
};

TEST_F(TextApiTest, FontObjectsKeepTheirLogFont) {
  LOGFONTW lf{};
  lf.lfHeight = -13;
  lf.lfWeight = FW_BOLD;
  lf.lfItalic = 1;
  lf.lfEscapement = 450;
  for (int i = 0; i < LF_FACESIZE; ++i) lf.lfFaceName[i] = u'x';  // no terminator
  HFONT font = CreateFontIndirectW(&lf);
  ASSERT_TRUE(font);
  EXPECT_EQ(static_cast<DWORD>(OBJ_FONT), GetObjectType(font));
  EXPECT_EQ(static_cast<int>(sizeof(LOGFONTW)), GetObjectW(font, 0, nullptr));
  LOGFONTW back{};
  EXPECT_EQ(static_cast<int>(sizeof(LOGFONTW)), GetObjectW(font, sizeof back, &back));
  EXPECT_EQ(-13, back.lfHeight);
  EXPECT_EQ(FW_BOLD, back.lfWeight);
  EXPECT_EQ(450, back.lfEscapement);
  EXPECT_EQ(0, back.lfFaceName[LF_FACESIZE - 1]);
  EXPECT_EQ(u'x', back.lfFaceName[LF_FACESIZE - 2]);
  EXPECT_TRUE(DeleteObject(font));

  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, CreateFontIndirectW(nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST_F(TextApiTest, StockFonts) {
  static const struct {
    int index;
    LONG height;
    const char16_t *face;
    LONG weight;
  } cases[] = {
      {DEFAULT_GUI_FONT, -11, u"MS Shell Dlg", FW_NORMAL}, {SYSTEM_FONT, 16, u"System", FW_BOLD},
      {ANSI_VAR_FONT, 12, u"MS Sans Serif", FW_NORMAL},    {ANSI_FIXED_FONT, 12, u"Courier", FW_NORMAL},
      {OEM_FIXED_FONT, 12, u"Terminal", FW_NORMAL},        {DEVICE_DEFAULT_FONT, 16, u"System", FW_BOLD},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.index);
    HGDIOBJ font = GetStockObject(c.index);
    ASSERT_TRUE(font);
    EXPECT_EQ(font, GetStockObject(c.index));
    LOGFONTW lf{};
    ASSERT_EQ(static_cast<int>(sizeof lf), GetObjectW(font, sizeof lf, &lf));
    EXPECT_EQ(c.height, lf.lfHeight);
    EXPECT_EQ(winplat::wstring(c.face), winplat::wstring(lf.lfFaceName));
    SelectObject(dc_, font);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc_, &tm));
    EXPECT_EQ(c.weight, tm.tmWeight);
    WCHAR face[LF_FACESIZE];
    EXPECT_EQ(static_cast<int>(std::char_traits<char16_t>::length(c.face)) + 1, GetTextFaceW(dc_, LF_FACESIZE, face));
    EXPECT_EQ(winplat::wstring(c.face), winplat::wstring(face));
    EXPECT_TRUE(DeleteObject(font));  // ignored for stock objects
  }
  // The default GUI font is 8 points at 96 dpi.
  SelectObject(dc_, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(dc_, &tm));
  EXPECT_EQ(11, tm.tmHeight - tm.tmInternalLeading);
  EXPECT_EQ(13, tm.tmHeight);

  // A new DC starts with the system font.
  HDC fresh = CreateCompatibleDC(nullptr);
  WCHAR face[LF_FACESIZE];
  GetTextFaceW(fresh, LF_FACESIZE, face);
  EXPECT_EQ(winplat::wstring(u"System"), winplat::wstring(face));
  DeleteDC(fresh);
}

TEST_F(TextApiTest, MetricsAndExtentsAgree) {
  Font(-16, u"Times New Roman");
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(dc_, &tm));
  EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
  EXPECT_EQ(16, tm.tmHeight - tm.tmInternalLeading);
  EXPECT_EQ(FF_ROMAN, tm.tmPitchAndFamily & 0xF0);
  EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);

  const std::u16string text = u"Quick brown fox";
  SIZE size = Extent(text);
  EXPECT_EQ(tm.tmHeight, size.cy);
  std::vector<INT> widths(text.size());
  int sum = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    ASSERT_TRUE(GetCharWidth32W(dc_, text[i], text[i], &widths[i]));
    sum += widths[i];
  }
  EXPECT_EQ(sum, size.cx);
  ABC abc{};
  ASSERT_TRUE(GetCharABCWidthsW(dc_, u'Q', u'Q', &abc));
  EXPECT_EQ(widths[0], abc.abcA + static_cast<int>(abc.abcB) + abc.abcC);

  // Partial extents and how many characters fit.
  INT fit = -1;
  std::vector<INT> dx(text.size());
  SIZE exSize{};
  ASSERT_TRUE(GetTextExtentExPointW(dc_, text.data(), static_cast<int>(text.size()), widths[0] + widths[1], &fit,
                                    dx.data(), &exSize));
  EXPECT_EQ(2, fit);
  EXPECT_EQ(widths[0], dx[0]);
  EXPECT_EQ(size.cx, dx.back());
  EXPECT_EQ(size.cx, exSize.cx);

  static const struct {
    int face;
    const char16_t *name;
  } faces[] = {{3, u"Ti"}, {1, u""}, {16, u"Times New Roman"}};
  for (const auto &f : faces) {
    SCOPED_TRACE(f.face);
    WCHAR buf[LF_FACESIZE] = {u'?'};
    EXPECT_EQ(static_cast<int>(std::char_traits<char16_t>::length(f.name)) + 1, GetTextFaceW(dc_, f.face, buf));
    EXPECT_EQ(winplat::wstring(f.name), winplat::wstring(buf));
  }
  EXPECT_EQ(16, GetTextFaceW(dc_, 0, nullptr));

  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetTextExtentPoint32W(dc_, nullptr, 3, &size));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_FALSE(GetTextExtentPoint32W(nullptr, text.data(), 3, &size));
  EXPECT_FALSE(GetTextMetricsW(nullptr, &tm));
}

TEST_F(TextApiTest, BadArgumentsFailCleanly) {
  SIZE size{};
  INT widths[2];
  TEXTMETRICW tm{};
  WCHAR face[4];
  HDC none = nullptr;
  HDC bogus = reinterpret_cast<HDC>(static_cast<uintptr_t>(0x7777));
  static const struct {
    const char *what;
    int call;
    DWORD error;
  } cases[] = {
      {"extent of a null string", 0, ERROR_INVALID_PARAMETER},
      {"extent of a negative count", 1, ERROR_INVALID_PARAMETER},
      {"extent without a size", 2, ERROR_INVALID_PARAMETER},
      {"extent on no DC", 3, ERROR_INVALID_HANDLE},
      {"metrics on a bogus DC", 4, ERROR_INVALID_HANDLE},
      {"metrics into nothing", 5, ERROR_INVALID_PARAMETER},
      {"widths of a reversed range", 6, ERROR_INVALID_PARAMETER},
      {"ABC widths into nothing", 7, ERROR_INVALID_PARAMETER},
      {"text out of a null string", 8, ERROR_INVALID_PARAMETER},
      {"text out of a negative count", 9, ERROR_INVALID_PARAMETER},
      {"text out on no DC", 10, ERROR_INVALID_HANDLE},
      {"face into a zero-sized buffer", 11, ERROR_INVALID_PARAMETER},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0xdeadbeef);
    BOOL ok = TRUE;
    switch (c.call) {
      case 0: ok = GetTextExtentPoint32W(dc_, nullptr, 2, &size); break;
      case 1: ok = GetTextExtentPoint32W(dc_, u"ab", -1, &size); break;
      case 2: ok = GetTextExtentPoint32W(dc_, u"ab", 2, nullptr); break;
      case 3: ok = GetTextExtentPoint32W(none, u"ab", 2, &size); break;
      case 4: ok = GetTextMetricsW(bogus, &tm); break;
      case 5: ok = GetTextMetricsW(dc_, nullptr); break;
      case 6: ok = GetCharWidth32W(dc_, u'b', u'a', widths); break;
      case 7: ok = GetCharABCWidthsW(dc_, u'a', u'b', nullptr); break;
      case 8: ok = ExtTextOutW(dc_, 0, 0, 0, nullptr, nullptr, 2, nullptr); break;
      case 9: ok = TextOutW(dc_, 0, 0, u"ab", -2); break;
      case 10: ok = TextOutW(none, 0, 0, u"ab", 2); break;
      case 11: ok = GetTextFaceW(dc_, 0, face) != 0; break;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(c.error, GetLastError());
  }
  EXPECT_TRUE(InkOf().Empty());
}

TEST_F(TextApiTest, LogicalUnitsFollowTheMapping) {
  Font(-20);
  SIZE device = Extent(u"Scaled text");
  TEXTMETRICW deviceTm{};
  GetTextMetricsW(dc_, &deviceTm);
  // Two device pixels per logical unit: a font of 10 logical units is the 20-pixel one.
  SetMapMode(dc_, MM_ANISOTROPIC);
  SetWindowExtEx(dc_, 1, 1, nullptr);
  SetViewportExtEx(dc_, 2, 2, nullptr);
  Font(-10);
  SIZE logical = Extent(u"Scaled text");
  EXPECT_NEAR(device.cx / 2.0, logical.cx, 1);
  EXPECT_NEAR(device.cy / 2.0, logical.cy, 1);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc_, &tm);
  EXPECT_NEAR(deviceTm.tmHeight / 2.0, tm.tmHeight, 1);
  Clear();
  Out(10, 10, u"Scaled text");
  SetMapMode(dc_, MM_TEXT);  // read the pixels back in device units
  Ink ink = InkOf();
  EXPECT_GE(ink.box.left, 18);
  EXPECT_NEAR(20 + device.cx, ink.box.right, 3);
}

TEST_F(TextApiTest, InkLiesInTheExtentBoxInTheTextColour) {
  Font(-24);
  SetBkMode(dc_, TRANSPARENT);
  SetTextColor(dc_, RGB(200, 0, 0));
  const std::u16string text = u"Ink Box";
  SIZE size = Extent(text);
  Out(20, 30, text);
  Ink ink = InkOf();
  ASSERT_FALSE(ink.Empty());
  EXPECT_GE(ink.box.left, 20);
  EXPECT_LE(ink.box.right, 20 + size.cx + 1);
  EXPECT_GE(ink.box.top, 30);
  EXPECT_LE(ink.box.bottom, 30 + size.cy);
  EXPECT_GT(ink.box.right - ink.box.left, size.cx * 3 / 4);
  int full = 0, smoothed = 0;
  for (COLORREF p : Pixels()) {
    if (p == RGB(200, 0, 0)) ++full;
    if (p != RGB(200, 0, 0) && p != RGB(255, 255, 255)) {
      ++smoothed;
      EXPECT_GE(GetRValue(p), 200);
      EXPECT_EQ(GetGValue(p), GetBValue(p));
    }
  }
  EXPECT_GT(full, 40);
  EXPECT_GT(smoothed, 0) << "default quality on a 32-bit surface is anti-aliased";
}

TEST_F(TextApiTest, QualityAndSurfaceDecideSmoothing) {
  static const struct {
    int bpp;
    BYTE quality;
    bool smooth;
  } cases[] = {
      {32, DEFAULT_QUALITY, true},  {32, NONANTIALIASED_QUALITY, false}, {32, ANTIALIASED_QUALITY, true},
      {8, DEFAULT_QUALITY, false},  {8, ANTIALIASED_QUALITY, true},      {1, ANTIALIASED_QUALITY, false},
      {24, PROOF_QUALITY, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.bpp) + " bpp, quality " + std::to_string(c.quality));
    HBITMAP dib = MakeDib(c.bpp);
    HGDIOBJ previous = SelectObject(dc_, dib);
    Clear();
    Font(-20, u"Arial", FW_NORMAL, 0, c.quality);
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, RGB(0, 0, 0));
    Out(5, 5, u"Smooth?");
    std::set<COLORREF> colours;
    for (COLORREF p : Pixels()) colours.insert(p);
    EXPECT_EQ(c.smooth, colours.size() > 2);
    EXPECT_TRUE(colours.count(RGB(0, 0, 0)));
    SelectObject(dc_, previous);
    DeleteObject(dib);
  }
}

TEST_F(TextApiTest, OpaqueBackgroundsAndClipping) {
  Font(-20);
  const std::u16string text = u"Opaque";
  SIZE size = Extent(text);
  SetBkMode(dc_, OPAQUE);
  SetBkColor(dc_, RGB(0, 0, 255));
  SetTextColor(dc_, RGB(0, 0, 0));
  Out(10, 10, text);
  Ink ink = InkOf();
  EXPECT_EQ((RECT{10, 10, 10 + size.cx, 10 + size.cy}), ink.box);
  EXPECT_EQ(size.cx * size.cy, ink.pixels);
  EXPECT_EQ(RGB(0, 0, 255), GetPixel(dc_, 10, 10));

  // ETO_OPAQUE fills the rectangle, even with no text; ETO_CLIPPED keeps the ink inside it.
  Clear();
  SetBkMode(dc_, TRANSPARENT);
  SetBkColor(dc_, RGB(0, 255, 0));
  RECT rc{50, 20, 90, 60};
  EXPECT_TRUE(ExtTextOutW(dc_, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr));
  ink = InkOf();
  EXPECT_EQ(rc, ink.box);
  EXPECT_EQ(40 * 40, ink.pixels);
  Clear();
  Out(40, 30, u"Clipped words", ETO_CLIPPED, &rc);
  ink = InkOf();
  ASSERT_FALSE(ink.Empty());
  EXPECT_GE(ink.box.left, rc.left);
  EXPECT_LE(ink.box.right, rc.right);
  EXPECT_GE(ink.box.top, rc.top);
  EXPECT_LE(ink.box.bottom, rc.bottom);
  // Without ETO_CLIPPED the rectangle does not clip.
  Clear();
  Out(40, 30, u"Clipped words", 0, &rc);
  EXPECT_GT(InkOf().box.right, rc.right);
}

TEST_F(TextApiTest, AlignmentPlacesTheReferencePoint) {
  Font(-20);
  SetBkMode(dc_, OPAQUE);
  SetBkColor(dc_, RGB(0, 0, 0));
  const std::u16string text = u"Align";
  SIZE size = Extent(text);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc_, &tm);
  static const struct {
    UINT align;
    LONG left, top;  // of the cell, for the reference point (160, 60)
  } cases[] = {
      {TA_LEFT | TA_TOP, 160, 60},
      {TA_RIGHT | TA_TOP, 160 - size.cx, 60},
      {TA_CENTER | TA_TOP, 160 - size.cx / 2 - (size.cx & 1), 60},
      {TA_LEFT | TA_BASELINE, 160, 60 - tm.tmAscent},
      {TA_LEFT | TA_BOTTOM, 160, 60 - tm.tmHeight},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.align);
    Clear();
    SetTextAlign(dc_, c.align);
    Out(160, 60, text);
    Ink ink = InkOf();
    EXPECT_NEAR(c.left, ink.box.left, 1);
    EXPECT_EQ(c.top, ink.box.top);
    EXPECT_EQ(size.cx, ink.box.right - ink.box.left);
  }
}

TEST_F(TextApiTest, CurrentPositionAdvancesWithTA_UPDATECP) {
  Font(-16);
  SIZE first = Extent(u"One"), second = Extent(u"Two");
  MoveToEx(dc_, 10, 20, nullptr);
  SetTextAlign(dc_, TA_UPDATECP);
  EXPECT_TRUE(TextOutW(dc_, 200, 200, u"One", 3));  // x and y are ignored
  POINT cp{};
  GetCurrentPositionEx(dc_, &cp);
  EXPECT_EQ((POINT{10 + first.cx, 20}), cp);
  EXPECT_TRUE(TextOutW(dc_, 0, 0, u"Two", 3));
  GetCurrentPositionEx(dc_, &cp);
  EXPECT_EQ(10 + first.cx + second.cx, cp.x);
  Ink ink = InkOf();
  EXPECT_GE(ink.box.left, 10);
  EXPECT_LE(ink.box.right, 10 + first.cx + second.cx + 1);
  EXPECT_LT(ink.box.bottom, 20 + first.cy + 1);
}

TEST_F(TextApiTest, SpacingArrayPlacesEachCharacter) {
  Font(-16, u"Courier New");
  const INT dx[] = {30, 30, 30};
  Out(10, 10, u"iii", 0, nullptr, dx);
  Ink spaced = InkOf();
  Clear();
  Out(10, 10, u"iii");
  Ink plain = InkOf();
  EXPECT_EQ(plain.box.right - plain.box.left + 60 - 2 * Extent(u"i").cx, spaced.box.right - spaced.box.left);
}

TEST_F(TextApiTest, EscapementTurnsTheInk) {
  const std::u16string text = u"Rotated text";
  Font(-16);
  SIZE size = Extent(text);
  Font(-16, u"Arial", FW_NORMAL, 900);
  EXPECT_EQ(size.cx, Extent(text).cx);  // extents are along the baseline
  SetBkMode(dc_, TRANSPARENT);
  Out(50, 110, text);
  Ink ink = InkOf();
  ASSERT_FALSE(ink.Empty());
  // Upwards from the reference point, the cell on its right... the top of the letters to the left.
  EXPECT_NEAR(size.cx, ink.box.bottom - ink.box.top, 4);
  EXPECT_LE(ink.box.right - ink.box.left, size.cy + 1);
  EXPECT_LE(ink.box.bottom, 111);
  EXPECT_GE(ink.box.left, 50);
}

TEST_F(TextApiTest, RightToLeftTextIsReordered) {
  Font(-20);
  SetBkMode(dc_, TRANSPARENT);
  // Hebrew letters are not shaped: the word is its letters placed right to left.
  const std::u16string alef = u"\u05D0", bet = u"\u05D1";
  Out(10, 10, alef + bet);
  std::vector<COLORREF> word = Pixels();
  Clear();
  Out(10, 10, bet);
  Out(10 + Extent(bet).cx, 10, alef);
  EXPECT_TRUE(word == Pixels());

  // A right-to-left reading puts the closing mark of a Latin sentence on its left.
  Clear();
  Out(10, 10, u"abc!", ETO_RTLREADING);
  std::vector<COLORREF> rtl = Pixels();
  Clear();
  Out(10, 10, u"!abc");
  EXPECT_TRUE(rtl == Pixels());
  Clear();
  SetTextAlign(dc_, TA_RTLREADING);
  Out(10, 10, u"abc!");
  EXPECT_TRUE(rtl == Pixels());
  SetTextAlign(dc_, TA_LEFT);

  // Arabic letters join: the word is not its isolated letters side by side.
  const std::u16string word2 = u"\u0633\u0644\u0627\u0645";
  int isolated = 0;
  for (char16_t ch : word2) isolated += Extent(std::u16string(1, ch)).cx;
  EXPECT_NE(isolated, Extent(word2).cx);
  Clear();
  Out(10, 10, word2);
  EXPECT_FALSE(InkOf().Empty());
}

TEST_F(TextApiTest, MirroredDcPutsLeftAlignedTextLeftOfThePoint) {
  Font(-16);
  SetBkMode(dc_, OPAQUE);
  SetBkColor(dc_, RGB(0, 0, 0));
  SIZE size = Extent(u"Mirror");
  SetLayout(dc_, LAYOUT_RTL);
  Out(10, 10, u"Mirror");
  SetLayout(dc_, 0);  // read the pixels back unmirrored
  // Logical columns 10 .. 10 + cx - 1 are the device columns from kWidth - 11 leftwards.
  Ink ink = InkOf();
  EXPECT_EQ((RECT{kWidth - 10 - size.cx, 10, kWidth - 10, 10 + size.cy}), ink.box);
  Clear();
  SetLayout(dc_, LAYOUT_RTL);
  RECT rc{100, 40, 120, 50};
  EXPECT_TRUE(ExtTextOutW(dc_, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr));
  SetLayout(dc_, 0);
  EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc_, kWidth - 101, 45));
  EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc_, kWidth - 120, 45));
  EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc_, kWidth - 100, 45));
  EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc_, kWidth - 121, 45));
}

TEST_F(TextApiTest, ChineseTextIsDrawnWithTheCjkFace) {
  Font(-16, u"MS Shell Dlg");
  const std::u16string text = u"\u4E2D\u6587";
  SIZE size = Extent(text);
  EXPECT_GE(size.cx, 28);
  SetBkMode(dc_, TRANSPARENT);
  Out(10, 10, text);
  Ink ink = InkOf();
  EXPECT_GT(ink.pixels, 60);
  EXPECT_GE(ink.box.left, 10);
  EXPECT_LE(ink.box.right, 10 + size.cx + 1);
}

struct Enumerated {
  std::vector<std::u16string> names;
  std::vector<BYTE> charsets;
  std::vector<std::u16string> styles;
  std::vector<DWORD> types;
  int stopAfter = -1;
};

int CALLBACK Collect(const LOGFONTW *lf, const TEXTMETRICW *tm, DWORD type, LPARAM lParam) {
  auto *e = reinterpret_cast<Enumerated *>(lParam);
  e->names.push_back(lf->lfFaceName);
  e->charsets.push_back(lf->lfCharSet);
  e->styles.push_back(reinterpret_cast<const ENUMLOGFONTEXW *>(lf)->elfStyle);
  e->types.push_back(type);
  EXPECT_EQ(tm->tmHeight, lf->lfHeight);
  return e->stopAfter >= 0 && static_cast<int>(e->names.size()) >= e->stopAfter ? 0 : 1;
}

TEST_F(TextApiTest, EnumerationListsTheWindowsNames) {
  Enumerated all;
  EXPECT_EQ(1, EnumFontFamiliesW(dc_, nullptr, Collect, reinterpret_cast<LPARAM>(&all)));
  std::set<std::u16string> names(all.names.begin(), all.names.end());
  EXPECT_EQ(names.size(), all.names.size()) << "one entry per family";
  for (const char16_t *name : {u"Arial", u"Times New Roman", u"Courier New", u"Tahoma", u"Microsoft Sans Serif"}) {
    EXPECT_TRUE(names.count(name)) << winplat::ToUtf8(name);
  }
  EXPECT_FALSE(names.count(u"MS Shell Dlg"));
  for (DWORD type : all.types) EXPECT_EQ(static_cast<DWORD>(TRUETYPE_FONTTYPE), type);

  Enumerated arial;
  EnumFontFamiliesW(dc_, u"arial", Collect, reinterpret_cast<LPARAM>(&arial));
  EXPECT_EQ((std::vector<std::u16string>{u"Regular", u"Bold", u"Italic", u"Bold Italic"}), arial.styles);
  for (BYTE cs : arial.charsets) EXPECT_EQ(ANSI_CHARSET, cs);

  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  std::memcpy(lf.lfFaceName, u"Arial", sizeof(u"Arial"));
  Enumerated ex;
  EnumFontFamiliesExW(dc_, &lf, Collect, reinterpret_cast<LPARAM>(&ex), 0);
  ASSERT_FALSE(ex.charsets.empty());
  EXPECT_EQ(ANSI_CHARSET, ex.charsets.front());
  std::set<BYTE> sets(ex.charsets.begin(), ex.charsets.end());
  EXPECT_TRUE(sets.count(HEBREW_CHARSET));
  EXPECT_TRUE(sets.count(ARABIC_CHARSET));

  Enumerated none;
  EXPECT_EQ(1, EnumFontFamiliesW(dc_, u"No Such Family", Collect, reinterpret_cast<LPARAM>(&none)));
  EXPECT_TRUE(none.names.empty());
  Enumerated stopped;
  stopped.stopAfter = 2;
  EXPECT_EQ(0, EnumFontFamiliesW(dc_, nullptr, Collect, reinterpret_cast<LPARAM>(&stopped)));
  EXPECT_EQ(2u, stopped.names.size());
}

}  // namespace
