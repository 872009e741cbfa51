// DEVMODE validation, settings and page geometry of the rendering DLL.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "devmode.h"

namespace {

DRVDEVMODE Full() {
  DRVDEVMODE dm;
  DefaultDrvDevmode(&dm);
  return dm;
}

PdevSettings Settings(const DRVDEVMODE &handed) {
  DRVDEVMODE copy = handed, eff;
  ValidateDevmodePriv(&copy.dmPublic);
  EffectiveDevmode(&copy.dmPublic, &eff);
  PdevSettings s;
  EXPECT_TRUE(InitSettingsFromDevmode(eff, &s));
  return s;
}

TEST(DevmodeValidate, CorrectsEachFieldInPlace) {
  static const struct {
    const char *name;
    void (*set)(DRVDEVMODE &);
    bool (*check)(const DRVDEVMODE &);
  } cases[] = {
      {"Duplex 5 kept", [](DRVDEVMODE &d) { d.dmPrivate.Duplex = 5; }, [](const DRVDEVMODE &d) { return d.dmPrivate.Duplex == 5; }},
      {"Duplex 3 to 1", [](DRVDEVMODE &d) { d.dmPrivate.Duplex = 3; }, [](const DRVDEVMODE &d) { return d.dmPrivate.Duplex == 1; }},
      {"ScaleRadio 24 to 100", [](DRVDEVMODE &d) { d.dmPrivate.ScaleRadio = 24; }, [](const DRVDEVMODE &d) { return d.dmPrivate.ScaleRadio == 100; }},
      {"ScaleRadio 400 kept", [](DRVDEVMODE &d) { d.dmPrivate.ScaleRadio = 400; }, [](const DRVDEVMODE &d) { return d.dmPrivate.ScaleRadio == 400; }},
      {"MultipleUp 3 to 1", [](DRVDEVMODE &d) { d.dmPrivate.MultipleUp = 3; }, [](const DRVDEVMODE &d) { return d.dmPrivate.MultipleUp == 1; }},
      {"MultipleUp 22 kept", [](DRVDEVMODE &d) { d.dmPrivate.MultipleUp = 22; }, [](const DRVDEVMODE &d) { return d.dmPrivate.MultipleUp == 22; }},
      {"Thickness 4 kept", [](DRVDEVMODE &d) { d.dmPrivate.Thickness = 4; }, [](const DRVDEVMODE &d) { return d.dmPrivate.Thickness == 4; }},
      {"Thickness 7 to 2", [](DRVDEVMODE &d) { d.dmPrivate.Thickness = 7; }, [](const DRVDEVMODE &d) { return d.dmPrivate.Thickness == 2; }},
      {"ScalePercent 0 to 100", [](DRVDEVMODE &d) { d.dmPrivate.ScalePercent = 0; }, [](const DRVDEVMODE &d) { return d.dmPrivate.ScalePercent == 100; }},
      {"ScalePercent 25 kept", [](DRVDEVMODE &d) { d.dmPrivate.ScalePercent = 25; }, [](const DRVDEVMODE &d) { return d.dmPrivate.ScalePercent == 25; }},
      {"ColorMode set to 1", [](DRVDEVMODE &d) { d.dmPrivate.ColorMode = 9; }, [](const DRVDEVMODE &d) { return d.dmPrivate.ColorMode == 1; }},
      {"signature", [](DRVDEVMODE &d) { d.dmPrivate.signature = 0; }, [](const DRVDEVMODE &d) { return d.dmPrivate.signature == PRIVDEVMODE_SIGNATURE; }},
      {"custom width 749 to 2100", [](DRVDEVMODE &d) { d.dmPublic.dmPaperSize = 256; d.dmPublic.dmPaperWidth = 749; },
       [](const DRVDEVMODE &d) { return d.dmPublic.dmPaperWidth == 2100; }},
      {"custom length 3561 to 2970", [](DRVDEVMODE &d) { d.dmPublic.dmPaperSize = 256; d.dmPublic.dmPaperLength = 3561; },
       [](const DRVDEVMODE &d) { return d.dmPublic.dmPaperLength == 2970; }},
      {"table paper keeps a bad custom width", [](DRVDEVMODE &d) { d.dmPublic.dmPaperWidth = 1; },
       [](const DRVDEVMODE &d) { return d.dmPublic.dmPaperWidth == 1; }},
      {"envelope feeds manually", [](DRVDEVMODE &d) { d.dmPublic.dmPaperSize = 20; d.dmPublic.dmDefaultSource = DMBIN_AUTO; },
       [](const DRVDEVMODE &d) { return d.dmPublic.dmDefaultSource == DMBIN_MANUAL; }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    DRVDEVMODE dm = Full();
    c.set(dm);
    ValidateDevmodePriv(&dm.dmPublic);
    EXPECT_TRUE(c.check(dm));
  }
}

TEST(DevmodeValidate, ShortDevmodeIsNeitherReadNorWrittenPastItsEnd) {
  // A DEVMODE of 5063 bytes in a buffer of exactly that size: the private block is absent.
  DRVDEVMODE src = Full();
  src.dmPublic.dmDriverExtra = sizeof(PRIVDEVMODE) - 1;
  src.dmPrivate.MultipleUp = 3;
  src.dmPrivate.Thickness = 0;
  src.dmPublic.dmCopies = 4;
  std::vector<BYTE> buf(kDrvDevmodeSize - 1);
  std::memcpy(buf.data(), &src, buf.size());
  ValidateDevmodePriv(reinterpret_cast<DEVMODEW *>(buf.data()));
  EXPECT_EQ(0, std::memcmp(buf.data(), &src, buf.size()));
  EXPECT_FALSE(HasPrivateBlock(reinterpret_cast<DEVMODEW *>(buf.data())));
  DRVDEVMODE eff;
  EffectiveDevmode(reinterpret_cast<DEVMODEW *>(buf.data()), &eff);
  PdevSettings s;
  ASSERT_TRUE(InitSettingsFromDevmode(eff, &s));
  EXPECT_EQ(4, s.copies);
  EXPECT_EQ(2, s.densityCode);  // the driver's Thickness 1, not the handed 0
  EXPECT_EQ(1, s.pagesPerSheet);

  // Only the public fields inside dmSize count: a 72-byte DEVMODE brings no paper or copies.
  std::vector<BYTE> tiny(72);
  DEVMODEW *t = reinterpret_cast<DEVMODEW *>(tiny.data());
  t->dmSize = 72;
  ValidateDevmodePriv(t);
  EffectiveDevmode(t, &eff);
  ASSERT_TRUE(InitSettingsFromDevmode(eff, &s));
  EXPECT_EQ(DMPAPER_A4, s.paperId);
  EXPECT_EQ(4736, s.printableWidth);
}

TEST(DevmodeSettings, FieldsTheDllActsOn) {
  static const struct {
    const char *name;
    void (*set)(DRVDEVMODE &);
    bool (*check)(const PdevSettings &);
  } cases[] = {
      {"Thickness 3 gives code 1", [](DRVDEVMODE &d) { d.dmPrivate.Thickness = 3; }, [](const PdevSettings &s) { return s.densityCode == 1; }},
      {"Thickness 7 gives code 4", [](DRVDEVMODE &d) { d.dmPrivate.Thickness = 7; }, [](const PdevSettings &s) { return s.densityCode == 4; }},
      {"toner saving gives 0", [](DRVDEVMODE &d) { d.dmPrivate.Thickness = 2; d.dmPrivate.TonerSavingMode = 1; }, [](const PdevSettings &s) { return s.densityCode == 0; }},
      {"default density 2", [](DRVDEVMODE &) {}, [](const PdevSettings &s) { return s.densityCode == 2; }},
      {"source upper", [](DRVDEVMODE &d) { d.dmPublic.dmDefaultSource = DMBIN_UPPER; }, [](const PdevSettings &s) { return s.paperSource == 2; }},
      {"source manual", [](DRVDEVMODE &d) { d.dmPublic.dmDefaultSource = DMBIN_MANUAL; }, [](const PdevSettings &s) { return s.paperSource == 1; }},
      {"source 2 automatic", [](DRVDEVMODE &d) { d.dmPublic.dmDefaultSource = 2; }, [](const PdevSettings &s) { return s.paperSource == 0; }},
      {"duplex vertical", [](DRVDEVMODE &d) { d.dmPublic.dmDuplex = DMDUP_VERTICAL; }, [](const PdevSettings &s) { return s.manualDuplex == 2; }},
      {"duplex horizontal", [](DRVDEVMODE &d) { d.dmPublic.dmDuplex = DMDUP_HORIZONTAL; }, [](const PdevSettings &s) { return s.manualDuplex == 1; }},
      {"reverse", [](DRVDEVMODE &d) { d.dmPrivate.Opposite = 7; }, [](const PdevSettings &s) { return s.reverse == 1; }},
      {"collate", [](DRVDEVMODE &d) { d.dmPublic.dmCollate = 1; d.dmPublic.dmCopies = 3; }, [](const PdevSettings &s) { return s.collate == 1 && s.copies == 3; }},
      {"page flags", [](DRVDEVMODE &d) { d.dmPrivate.Mirror = 1; d.dmPrivate.Rotate180 = 1; d.dmPrivate.Negative = 1; },
       [](const PdevSettings &s) { return s.pageFlags == 14; }},
      {"media type", [](DRVDEVMODE &d) { d.dmPublic.dmMediaType = 260; }, [](const PdevSettings &s) { return s.mediaType == 260; }},
      {"quality 1200", [](DRVDEVMODE &d) { d.dmPublic.dmPrintQuality = 1200; }, [](const PdevSettings &s) { return s.printQuality == 1200; }},
      {"logical scale 9 counts as 100", [](DRVDEVMODE &d) { d.dmPublic.dmScale = 9; }, [](const PdevSettings &s) { return s.logicalScale == 100.0; }},
      {"logical scale 50", [](DRVDEVMODE &d) { d.dmPublic.dmScale = 50; }, [](const PdevSettings &s) { return s.logicalScale == 50.0; }},
      {"poster", [](DRVDEVMODE &d) { d.dmPrivate.MultipleUp = 22; },
       [](const PdevSettings &s) { return s.posterFactor == 2 && s.scale == 200.0 && s.banding == 1 && s.pagesPerSheet == 1; }},
      {"page order 9 with 2-up", [](DRVDEVMODE &d) { d.dmPrivate.MultipleUp = 2; d.dmPrivate.PageOrder = 9; }, [](const PdevSettings &s) { return s.pageOrder == 1; }},
      {"page order 9 with 4-up", [](DRVDEVMODE &d) { d.dmPrivate.MultipleUp = 4; d.dmPrivate.PageOrder = 9; }, [](const PdevSettings &s) { return s.pageOrder == 3; }},
      {"A5 long edge", [](DRVDEVMODE &d) { d.dmPublic.dmPaperSize = DMPAPER_A5; d.dmPrivate.FeedOrient = 2; }, [](const PdevSettings &s) { return s.paperCode == 18; }},
      {"A5", [](DRVDEVMODE &d) { d.dmPublic.dmPaperSize = DMPAPER_A5; }, [](const PdevSettings &s) { return s.paperCode == 11; }},
      {"watermark text", [](DRVDEVMODE &d) { auto &w = d.dmPrivate.WatermarkData; w.type = 1; w.density = 4; w.bold = 1; w.italic = 1; w.position = 1;
         for (auto &ch : w.text) ch = 'x'; },
       [](const PdevSettings &s) { return s.watermarkType == 1 && s.watermarkDensity == 90 && s.watermarkStyle == 3 && s.watermarkPlaced == 1 &&
                                           s.watermarkText[62] == 'x' && s.watermarkText[63] == 0; }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    DRVDEVMODE dm = Full();
    c.set(dm);
    EXPECT_TRUE(c.check(Settings(dm)));
  }
}

TEST(PageGeometry, Sizes) {
  static const struct {
    const char *name;
    SHORT paper, width, length, orientation, scale, multipleUp;
    LONG paperW, paperH, printW, printH, surfW, surfH;
  } cases[] = {
      {"A4", DMPAPER_A4, 0, 0, 1, 100, 1, 4960, 7015, 4736, 6784, 4736, 6784},
      {"A4 landscape", DMPAPER_A4, 0, 0, 2, 100, 1, 7015, 4960, 6784, 4736, 6784, 4736},
      {"A4 at 50", DMPAPER_A4, 0, 0, 1, 50, 1, 4960, 7015, 2368, 3392, 2368, 3392},
      {"custom 1000 x 1500", 256, 1000, 1500, 1, 100, 1, 2362, 3543, 2144, 3328, 2144, 3328},
      {"poster", DMPAPER_A4, 0, 0, 1, 100, 22, 4960, 7015, 9472, 13568, 4736, 6784},
      {"4-up", DMPAPER_A4, 0, 0, 1, 100, 4, 4960, 7015, 2360, 3384, 4736, 6784},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    DRVDEVMODE dm = Full();
    dm.dmPublic.dmPaperSize = c.paper;
    if (c.width) {
      dm.dmPublic.dmPaperWidth = c.width;
      dm.dmPublic.dmPaperLength = c.length;
    }
    dm.dmPublic.dmOrientation = c.orientation;
    dm.dmPrivate.ScalePercent = c.scale;
    dm.dmPrivate.MultipleUp = c.multipleUp;
    PdevSettings s = Settings(dm);
    EXPECT_EQ(c.paperW, s.paperWidth);
    EXPECT_EQ(c.paperH, s.paperHeight);
    EXPECT_EQ(c.printW, s.printableWidth);
    EXPECT_EQ(c.printH, s.printableHeight);
    EXPECT_EQ(c.surfW, s.surfaceWidth);
    EXPECT_EQ(c.surfH, s.surfaceHeight);
  }
}

TEST(PageGeometry, TwoUpLayouts) {
  LONG r = 0;
  EXPECT_EQ(1u, ComputeTwoUpScale(4724, 6779, &r));
  EXPECT_EQ(3291, r);
  EXPECT_EQ(4u, ComputeTwoUpScale(6779, 4724, &r));
  EXPECT_EQ(4724, r);
  EXPECT_EQ(0u, ComputeTwoUpScale(0, 10, &r));
}

}  // namespace

#include "gdiinfo.h"

namespace {

TEST(GdiInfo, FromTheGeometry) {
  static const struct {
    const char *name;
    SHORT orientation, scale, dmScale;
    ULONG logX, logY, horzRes, vertRes, horzSize;
    LONG physX, physY, offX, offY;
  } cases[] = {
      {"A4", 1, 100, 100, 600, 600, 4736, 6784, 200, 4960, 7015, 112, 115},
      {"A4 landscape", 2, 100, 100, 600, 600, 6784, 4736, 287, 7015, 4960, 115, 112},
      {"scale 50", 1, 50, 100, 300, 300, 2368, 3392, 200, 2480, 3507, 56, 57},
      {"logical scale 50", 1, 100, 50, 300, 300, 4736, 6784, 400, 4960, 7015, 112, 115},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    DRVDEVMODE dm = Full();
    dm.dmPublic.dmOrientation = c.orientation;
    dm.dmPublic.dmScale = c.dmScale;
    dm.dmPrivate.ScalePercent = c.scale;
    PdevSettings s = Settings(dm);
    GDIINFO g;
    ASSERT_TRUE(FillGdiInfo(s, sizeof(g), &g));
    EXPECT_EQ(0x500u, g.ulVersion);
    EXPECT_EQ(ULONG(DT_RASPRINTER), g.ulTechnology);
    EXPECT_EQ(c.logX, g.ulLogPixelsX);
    EXPECT_EQ(c.logY, g.ulLogPixelsY);
    EXPECT_EQ(c.horzRes, g.ulHorzRes);
    EXPECT_EQ(c.vertRes, g.ulVertRes);
    EXPECT_EQ(c.horzSize, g.ulHorzSize);
    EXPECT_EQ(c.physX, g.szlPhysSize.cx);
    EXPECT_EQ(c.physY, g.szlPhysSize.cy);
    EXPECT_EQ(c.offX, g.ptlPhysOffset.x);
    EXPECT_EQ(c.offY, g.ptlPhysOffset.y);
    EXPECT_EQ(848u, g.ulAspectXY);
    EXPECT_EQ(ULONG(HT_FORMAT_8BPP), g.ulHTOutputFormat);
  }
  // Only the caller's size is written.
  PdevSettings s = Settings(Full());
  std::vector<BYTE> small(8, 0xAB);
  ASSERT_TRUE(FillGdiInfo(s, 4, reinterpret_cast<GDIINFO *>(small.data())));
  EXPECT_EQ(0xAB, small[4]);
}

}  // namespace
