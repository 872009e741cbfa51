// Font engine: face matching, metrics against FreeType's own numbers, bidi and shaping, coverage.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <string>

#include "text_private.h"

using namespace gdi32::text;

namespace {

LOGFONTW MakeLogFont(const char16_t *face, LONG height, LONG weight = FW_NORMAL, BYTE italic = 0) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
  return lf;
}

class TextEngineTest : public ::testing::Test {
 protected:
  std::lock_guard<std::recursive_mutex> lock_{TextLock()};

  std::shared_ptr<FontInstance> Font(const char16_t *face, LONG height, LONG weight = FW_NORMAL, BYTE italic = 0) {
    auto font = RealizeFont(MakeLogFont(face, height, weight, italic), 1, 1);
    EXPECT_TRUE(font) << "no face for the font";
    return font;
  }
  static TextLayout Layout(FontInstance &font, const std::u16string &s, bool rtl = false) {
    return LayoutText(font, s.data(), s.size(), rtl, nullptr);
  }
};

TEST_F(TextEngineTest, FaceNamesMapToFamilies) {
  static const struct {
    const char16_t *name;
    BYTE charset, pitchAndFamily;
    LONG weight;
    FaceFamily family;
    const char16_t *reported;
    bool bold;
  } cases[] = {
      {u"MS Shell Dlg", 0, 0, 400, FaceFamily::SansCondensed, u"MS Shell Dlg", false},
      {u"ms shell dlg 2", 0, 0, 700, FaceFamily::SansCondensed, u"MS Shell Dlg 2", true},
      {u"Microsoft Sans Serif", 0, 0, 600, FaceFamily::SansCondensed, u"Microsoft Sans Serif", true},
      {u"Tahoma", 0, 0, 550, FaceFamily::SansCondensed, u"Tahoma", false},
      {u"Arial", 0, 0, 100, FaceFamily::SansCondensed, u"Arial", false},
      {u"Segoe UI", 0, 0, 0, FaceFamily::SansCondensed, u"Segoe UI", false},
      {u"MS Sans Serif", 0, 0, 0, FaceFamily::SansCondensed, u"MS Sans Serif", false},
      {u"Verdana", 0, 0, 0, FaceFamily::Sans, u"Verdana", false},
      {u"DejaVu Sans", 0, 0, 0, FaceFamily::Sans, u"DejaVu Sans", false},
      {u"Times New Roman", 0, 0, 0, FaceFamily::SerifCondensed, u"Times New Roman", false},
      {u"DejaVu Serif", 0, 0, 0, FaceFamily::Serif, u"DejaVu Serif", false},
      {u"Courier New", 0, 0, 0, FaceFamily::Mono, u"Courier New", false},
      {u"Courier", 0, 0, 0, FaceFamily::Mono, u"Courier", false},
      {u"MS Shell Dlg(8)", 0, 0, 0, FaceFamily::SansCondensed, u"Arial", false},
      {u"No Such Face", 0, FF_ROMAN, 0, FaceFamily::SerifCondensed, u"Times New Roman", false},
      {u"No Such Face", 0, FF_MODERN | FIXED_PITCH, 0, FaceFamily::Mono, u"Courier New", false},
      {u"", 0, 0, 0, FaceFamily::SansCondensed, u"Arial", false},
      {u"SimSun", 0, 0, 0, FaceFamily::Cjk, u"SimSun", false},
      {u"Arial", SHIFTJIS_CHARSET, 0, 0, FaceFamily::Cjk, u"MS UI Gothic", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(winplat::ToUtf8(c.name));
    LOGFONTW lf = MakeLogFont(c.name, -12, c.weight);
    lf.lfCharSet = c.charset;
    lf.lfPitchAndFamily = c.pitchAndFamily;
    FaceChoice choice = ChooseFace(lf);
    EXPECT_EQ(c.family, choice.family);
    EXPECT_EQ(winplat::wstring(c.reported), choice.faceName);
    EXPECT_EQ(c.bold, choice.bold);
  }
}

TEST_F(TextEngineTest, MetricsAndAdvancesAgreeWithFreeType) {
  FT_Library lib;
  ASSERT_EQ(0, FT_Init_FreeType(&lib));
  static const struct {
    const char16_t *face;
    FaceFamily family;
    LONG height;
    bool bold;
  } cases[] = {
      {u"MS Shell Dlg", FaceFamily::SansCondensed, -11, false},
      {u"Arial", FaceFamily::SansCondensed, -16, true},
      {u"Arial", FaceFamily::SansCondensed, 16, false},
      {u"Verdana", FaceFamily::Sans, -13, false},
      {u"Times New Roman", FaceFamily::SerifCondensed, -20, false},
      {u"Courier New", FaceFamily::Mono, -13, false},
      {u"Arial", FaceFamily::SansCondensed, -576, false},
  };
  const std::u16string text = u"Hello, World";
  for (const auto &c : cases) {
    SCOPED_TRACE(winplat::ToUtf8(c.face) + " " + std::to_string(c.height));
    FaceFile file;
    ASSERT_TRUE(LocateFace(c.family, c.bold, false, &file));
    FT_Face face;
    ASSERT_EQ(0, FT_New_Face(lib, file.path.c_str(), file.index, &face));
    auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    ASSERT_TRUE(os2);
    const double upem = face->units_per_EM;
    double ppem = c.height < 0 ? -c.height : c.height * upem / (os2->usWinAscent + os2->usWinDescent);
    ASSERT_EQ(0, FT_Set_Char_Size(face, std::lround(ppem * 64), std::lround(ppem * 64), 72, 72));
    auto font = Font(c.face, c.height, c.bold ? FW_BOLD : FW_NORMAL);
    ASSERT_TRUE(font);
    const TEXTMETRICW &tm = font->tm;
    EXPECT_EQ(std::lround(os2->usWinAscent * ppem / upem), tm.tmAscent);
    if (c.height < 0) {
      EXPECT_EQ(std::lround(os2->usWinDescent * ppem / upem), tm.tmDescent);
      EXPECT_EQ(tm.tmHeight - (-c.height), tm.tmInternalLeading);
    } else {
      EXPECT_EQ(c.height, tm.tmHeight);  // a positive height is the cell height
    }
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    EXPECT_EQ(std::lround(os2->xAvgCharWidth * ppem / upem), tm.tmAveCharWidth);
    EXPECT_EQ(c.bold ? FW_BOLD : FW_NORMAL, tm.tmWeight);
    EXPECT_EQ(c.family == FaceFamily::Mono, (tm.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0);

    long expected = 0;
    for (char16_t ch : text) {
      ASSERT_EQ(0, FT_Load_Char(face, ch, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP));
      expected += std::lround(face->glyph->advance.x / 64.0);
    }
    TextLayout layout = Layout(*font, text);
    EXPECT_EQ(expected, layout.width);
    ASSERT_EQ(text.size(), layout.glyphs.size());
    int sum = 0;
    for (int a : layout.advances) sum += a;
    EXPECT_EQ(layout.width, sum);
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
}

TEST_F(TextEngineTest, DialogFontHasTheWindowsBaseUnits) {
  // Dialog layouts in dialog units come out at Windows' pixel sizes: 8-point "MS Shell Dlg"
  // averages 6 pixels over the letters, 9-point "Microsoft Sans Serif" 7.
  static const struct {
    const char16_t *face;
    LONG height;
    int baseX, baseY;
  } cases[] = {{u"MS Shell Dlg", -11, 6, 13}, {u"Microsoft Sans Serif", -12, 7, 14}};
  const std::u16string letters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  for (const auto &c : cases) {
    SCOPED_TRACE(winplat::ToUtf8(c.face));
    auto font = Font(c.face, c.height);
    ASSERT_TRUE(font);
    EXPECT_EQ(c.baseX, (Layout(*font, letters).width / 26 + 1) / 2);
    EXPECT_EQ(c.baseY, font->tm.tmHeight);
  }
}

TEST_F(TextEngineTest, MonospacedFaceHasEqualAdvances) {
  auto font = Font(u"Courier New", -15);
  TextLayout layout = Layout(*font, u"iiiiWWWW");
  for (int a : layout.advances) EXPECT_EQ(layout.advances[0], a);
  EXPECT_EQ(8 * layout.advances[0], layout.width);
}

TEST_F(TextEngineTest, HebrewRunsAreReversedAndNumbersKeepTheirOrder) {
  auto font = Font(u"Arial", -16);
  // "shalom abc": the Hebrew word comes out right to left, ahead of the Latin word.
  TextLayout layout = Layout(*font, u"\u05E9\u05DC\u05D5\u05DD abc");
  std::vector<int> order;
  for (const auto &g : layout.glyphs) order.push_back(g.cluster);
  EXPECT_EQ((std::vector<int>{3, 2, 1, 0, 4, 5, 6, 7}), order);
  for (size_t i = 1; i < layout.glyphs.size(); ++i) EXPECT_LT(layout.glyphs[i - 1].x, layout.glyphs[i].x);

  // In a right-to-left paragraph the closing punctuation of a Latin sentence goes to its left.
  layout = Layout(*font, u"abc 12!", true);
  order.clear();
  for (const auto &g : layout.glyphs) order.push_back(g.cluster);
  EXPECT_EQ((std::vector<int>{6, 0, 1, 2, 3, 4, 5}), order);
  // Without it the text stays as it is.
  layout = Layout(*font, u"abc 12!");
  for (size_t i = 0; i < layout.glyphs.size(); ++i) EXPECT_EQ(static_cast<int>(i), layout.glyphs[i].cluster);
}

TEST_F(TextEngineTest, ArabicIsShapedIntoJoiningFormsAndLigatures) {
  auto font = Font(u"Arial", -16);
  const std::u16string salam = u"\u0633\u0644\u0627\u0645";  // seen, lam, alef, meem
  TextLayout layout = Layout(*font, salam);
  FaceSlot *slot = font->Face(0);
  // Lam and alef join into one ligature glyph; the word runs right to left.
  ASSERT_EQ(3u, layout.glyphs.size());
  EXPECT_EQ(3, layout.glyphs[0].cluster);
  EXPECT_EQ(1, layout.glyphs[1].cluster);
  EXPECT_EQ(0, layout.glyphs[2].cluster);
  // The seen takes its initial form, not the isolated one the character map gives; the meem
  // after the alef stays isolated.
  EXPECT_NE(slot->face->GlyphIndex(0x0633), layout.glyphs[2].glyph);
  EXPECT_EQ(slot->face->GlyphIndex(0x0645), layout.glyphs[0].glyph);
  EXPECT_EQ(0, layout.advances[2]);  // the alef is inside the lam's cluster
  EXPECT_GT(layout.advances[1], 0);
}

TEST_F(TextEngineTest, ChineseFallsBackToTheCjkFace) {
  auto font = Font(u"MS Shell Dlg", -12);
  TextLayout layout = Layout(*font, u"A\u4E2D\u6587");
  ASSERT_EQ(3u, layout.glyphs.size());
  EXPECT_EQ(0, layout.glyphs[0].face);
  EXPECT_NE(0, layout.glyphs[1].face);
  EXPECT_EQ(layout.glyphs[1].face, layout.glyphs[2].face);
  EXPECT_NE(0u, layout.glyphs[1].glyph);
  EXPECT_GE(layout.advances[1], 10);  // ideographs are about one em wide
  CoverageMask mask;
  RasterizeText(*font, layout, 0, 20, true, RECT{-100, -100, 200, 200}, &mask);
  ASSERT_FALSE(mask.Empty());
  int inkRightOfA = 0;
  for (LONG y = mask.box.top; y < mask.box.bottom; ++y) {
    for (LONG x = std::max<LONG>(mask.box.left, layout.advances[0]); x < mask.box.right; ++x) {
      inkRightOfA += mask.data[(y - mask.box.top) * mask.stride + (x - mask.box.left)] > 128;
    }
  }
  EXPECT_GT(inkRightOfA, 30);
}

TEST_F(TextEngineTest, InkStaysInTheCellAndFollowsTheAngle) {
  auto font = Font(u"Arial", -20);
  const std::u16string text = u"Watermark";
  TextLayout layout = Layout(*font, text);
  CoverageMask mask;
  const RECT everywhere{-1000, -1000, 1000, 1000};
  RasterizeText(*font, layout, 100, 100, true, everywhere, &mask);
  ASSERT_FALSE(mask.Empty());
  EXPECT_GE(mask.box.left, 100 - 2);
  EXPECT_LE(mask.box.right, 100 + layout.width + 2);
  EXPECT_GE(mask.box.top, 100 - font->tm.tmAscent);
  EXPECT_LE(mask.box.bottom, 100 + font->tm.tmDescent);
  bool gray = false;
  for (uint8_t v : mask.data) gray |= v > 0 && v < 255;
  EXPECT_TRUE(gray) << "smoothed glyphs have partial coverage";

  RasterizeText(*font, layout, 100, 100, false, everywhere, &mask);
  for (uint8_t v : mask.data) ASSERT_TRUE(v == 0 || v == 255);

  // Escapement 900: the line runs upwards from the start point.
  LOGFONTW lf = MakeLogFont(u"Arial", -20);
  lf.lfEscapement = 900;
  auto up = RealizeFont(lf, 1, 1);
  ASSERT_TRUE(up);
  RasterizeText(*up, Layout(*up, text), 100, 100, true, everywhere, &mask);
  ASSERT_FALSE(mask.Empty());
  EXPECT_GT(mask.box.bottom - mask.box.top, layout.width - 4);
  EXPECT_LE(mask.box.right - mask.box.left, font->tm.tmHeight + 2);
  EXPECT_LE(mask.box.bottom, 102);
  EXPECT_GE(mask.box.top, 100 - layout.width - 2);
  EXPECT_LE(mask.box.right, 100 + font->tm.tmDescent + 1);

  // Escapement -450 runs down to the right at 45 degrees.
  lf.lfEscapement = -450;
  auto down = RealizeFont(lf, 1, 1);
  RasterizeText(*down, Layout(*down, text), 100, 100, true, everywhere, &mask);
  ASSERT_FALSE(mask.Empty());
  double reach = layout.width / std::sqrt(2.0);
  EXPECT_NEAR(100 + reach, mask.box.right, font->tm.tmHeight);
  EXPECT_NEAR(100 + reach, mask.box.bottom, font->tm.tmHeight);

  // Clipping keeps only the part inside the limit.
  RasterizeText(*font, layout, 100, 100, true, RECT{110, 0, 120, 1000}, &mask);
  EXPECT_EQ(110, mask.box.left);
  EXPECT_EQ(120, mask.box.right);
}

TEST_F(TextEngineTest, UnderlineAndStrikeOutSpanTheText) {
  LOGFONTW lf = MakeLogFont(u"Arial", -16);
  lf.lfUnderline = 1;
  lf.lfStrikeOut = 1;
  auto font = RealizeFont(lf, 1, 1);
  ASSERT_TRUE(font);
  EXPECT_EQ(255, font->tm.tmUnderlined);
  EXPECT_EQ(255, font->tm.tmStruckOut);
  TextLayout layout = Layout(*font, u"a b");
  CoverageMask mask;
  RasterizeText(*font, layout, 0, 20, false, RECT{-100, -100, 200, 200}, &mask);
  auto rowFull = [&](int y) {
    for (int x = 0; x < layout.width; ++x) {
      if (mask.data[(y - mask.box.top) * mask.stride + (x - mask.box.left)] != 255) return false;
    }
    return true;
  };
  EXPECT_TRUE(rowFull(20 + font->underlineOffset));
  EXPECT_TRUE(rowFull(20 + font->strikeoutOffset));
  EXPECT_LT(font->strikeoutOffset, 0);
  EXPECT_GT(font->underlineOffset, 0);
  EXPECT_LE(font->underlineOffset + font->underlineSize, font->tm.tmDescent);
}

TEST_F(TextEngineTest, AbsurdSizesAreHeldAtALargestSize) {
  for (LONG height : {-100000000L, 100000000L, -1L, 1L}) {
    SCOPED_TRACE(height);
    LOGFONTW lf = MakeLogFont(u"Arial", height);
    lf.lfWidth = height > 1 ? 50000000 : 0;
    auto font = RealizeFont(lf, 1, 1);
    ASSERT_TRUE(font);
    EXPECT_GE(font->tm.tmHeight, 1);
    EXPECT_LE(font->tm.tmHeight, 4000);
    TextLayout layout = Layout(*font, u"W");
    EXPECT_LE(layout.width, 20000);
  }
}

TEST_F(TextEngineTest, SyntheticStylesWidenAndSlant) {
  // The CJK face has no bold or italic file: both are made from its outlines.
  auto regular = Font(u"SimSun", -16);
  auto bold = Font(u"SimSun", -16, FW_BOLD);
  ASSERT_TRUE(regular && bold);
  EXPECT_TRUE(bold->Face(0)->syntheticBold);
  TextLayout r = Layout(*regular, u"\u4E2D"), b = Layout(*bold, u"\u4E2D");
  EXPECT_EQ(r.width + bold->Face(0)->emboldenPx, b.width);
  auto italic = Font(u"SimSun", -16, FW_NORMAL, 1);
  EXPECT_TRUE(italic->Face(0)->syntheticItalic);
  EXPECT_EQ(255, italic->tm.tmItalic);
}

}  // namespace
