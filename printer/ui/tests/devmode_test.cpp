// The driver DEVMODE: defaults, repair of each private field, merging and version conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "devmode.h"
#include "winddiui.h"
#include "wintest/test_root.h"

using namespace driverui;

namespace {

std::u16string Text(const WCHAR *s) { return std::u16string(s); }

void SetText(WCHAR *field, size_t n, char16_t c) {
  for (size_t i = 0; i < n; ++i) field[i] = c;
}

DRVDEVMODE Default() {
  DRVDEVMODE dm;
  EXPECT_TRUE(InitDefaultDevmode(&dm, u"Driver Name"));
  return dm;
}

BYTE *At(PRIVDEVMODE &p, size_t offset) { return reinterpret_cast<BYTE *>(&p) + offset; }

// A caller's DEVMODE: public part, and the driver's private block when |full|.
struct Source {
  DRVDEVMODE dm;
  explicit Source(bool full = true) {
    dm = Default();
    if (!full) dm.dmPublic.dmDriverExtra = 0;
  }
};

}  // namespace

TEST(DriverDevmode, DefaultsByLocale) {
  static const struct {
    const char *lcid;
    short paper, width, length;
    const char16_t *form;
  } cases[] = {
      {"0409", DMPAPER_LETTER, 2159, 2794, u"Letter"},
      {"0407", DMPAPER_A4, 2100, 2970, u"A4"},
      {"040C", DMPAPER_A4, 2100, 2970, u"A4"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.lcid);
    wintest::TestRoot root(std::map<std::string, std::string>{{"UserLCID", c.lcid}});
    DRVDEVMODE dm;
    ASSERT_TRUE(InitDefaultDevmode(&dm, u"A driver name of more than thirty-one characters"));
    const DEVMODEW &p = dm.dmPublic;
    EXPECT_EQ(Text(p.dmDeviceName), u"A driver name of more than thir");
    EXPECT_EQ(p.dmSpecVersion, 0x401);
    EXPECT_EQ(p.dmDriverVersion, 0x600);
    EXPECT_EQ(p.dmSize, 220);
    EXPECT_EQ(p.dmDriverExtra, 4844);
    EXPECT_EQ(p.dmFields, 0xBF1Fu);
    EXPECT_EQ(p.dmPaperSize, c.paper);
    EXPECT_EQ(p.dmPaperWidth, c.width);
    EXPECT_EQ(p.dmPaperLength, c.length);
    EXPECT_EQ(Text(p.dmFormName), c.form);
    EXPECT_EQ(p.dmCopies, 1);
    EXPECT_EQ(p.dmDefaultSource, DMBIN_AUTO);
    EXPECT_EQ(p.dmPrintQuality, 600);
    EXPECT_EQ(p.dmYResolution, 600);
    EXPECT_EQ(p.dmTTOption, 1);
    EXPECT_EQ(p.dmMediaType, 1u);
    const PRIVDEVMODE &v = dm.dmPrivate;
    EXPECT_EQ(v.Signature, 0x56495250u);
    EXPECT_EQ(v.ScaleRadio, 100);
    EXPECT_EQ(v.FavoriteIndex, 26);
    EXPECT_EQ(v.GammaCorrection, 3);
    EXPECT_EQ(v.ScalePercent, 100);
    EXPECT_EQ(Text(v.HeaderFontName), u"Times New Roman");
    EXPECT_EQ(v.HeaderFontSize, 9);
    EXPECT_EQ(v.WatermarkData.Size, 54);
    EXPECT_EQ(Text(v.WatermarkData.Typeface), u"Times New Roman");
    EXPECT_EQ(Text(v.CustomPaperSize[0].Name), u"Custom 1");
    EXPECT_EQ(Text(v.CustomPaperSize[19].Name), u"Custom 20");
    EXPECT_EQ(v.CustomPaperSize[19].Width, 4960);
    EXPECT_EQ(v.CustomPaperSize[19].Length, 7015);
    // A default record passes repair unchanged.
    DRVDEVMODE copy = dm;
    ValidatePrivateDevmode(&copy.dmPrivate);
    EXPECT_EQ(memcmp(&copy, &dm, sizeof dm), 0);
  }
}

TEST(DriverDevmode, NullRecords) {
  EXPECT_EQ(InitPublicDevmode(nullptr, u"x"), E_FAIL);
  EXPECT_EQ(InitPrivateDevmode(nullptr), E_PENDING);
  EXPECT_EQ(ValidatePrivateDevmode(nullptr), E_PENDING);
  EXPECT_FALSE(InitDefaultDevmode(nullptr, u"x"));
  EXPECT_EQ(GetDevmodeVersion(nullptr), 0);
}

TEST(DriverDevmode, ZeroBlockRepaired) {
  wintest::TestRoot root;
  PRIVDEVMODE p{};
  ASSERT_EQ(ValidatePrivateDevmode(&p), S_OK);
  EXPECT_EQ(p.Signature, kPrivSignature);
  EXPECT_EQ(p.ColorMode, 1);
  EXPECT_EQ(p.Duplex, 1);
  EXPECT_EQ(p.FeedOrient, 1);
  EXPECT_EQ(p.ScaleRadio, 100);
  EXPECT_EQ(p.MultipleUp, 1);
  EXPECT_EQ(p.MarginsAutoFit, 0);
  EXPECT_EQ(p.FavoriteIndex, 0);
  EXPECT_EQ(p.Thickness, 0);
  EXPECT_EQ(p.ColorTemperature, 0);
  EXPECT_EQ(p.WatermarkData.Size, 72);
  EXPECT_EQ(p.WatermarkData.Color, 0u);
  EXPECT_EQ(p.HeaderFontSize, 9);
  EXPECT_EQ(p.HeaderBold, 0);
  for (const CUSTOMPAPER &c : p.CustomPaperSize) {
    EXPECT_EQ(c.Width, 4960);
    EXPECT_EQ(c.Length, 7015);
  }
}

// Each checked field at its limits: inside kept, outside replaced by the field's replacement.
TEST(DriverDevmode, FieldLimits) {
  wintest::TestRoot root;
  static const struct {
    const char *name;
    size_t offset;
    int width;  // 2 or 4 bytes
    long lo, hi, replacement;
  } cases[] = {
      {"Duplex", 6, 2, 1, 5, 1},
      {"DuplexIndex", 8, 2, 0, 2, 0},
      {"ScaleFlag", 272, 4, 0, 2, 0},
      {"ScaleRadio", 276, 4, 25, 400, 100},
      {"MultipleUp", 280, 2, 1, 23, 1},
      {"PageOrder", 282, 2, 0, 5, 0},
      {"PageBorder", 284, 2, 0, 1, 0},
      {"MixedOrient", 286, 2, 0, 2, 0},
      {"PosterPrint", 290, 2, 0, 1, 0},
      {"PosterType", 292, 2, 0, 2, 0},
      {"CropMarks", 294, 2, 0, 1, 0},
      {"SourceTray", 296, 2, 0, 2, 0},
      {"Rotate", 298, 2, 0, 3, 0},
      {"FeedOrient", 300, 2, 1, 2, 1},
      {"ManualDuplex", 302, 2, 0, 1, 0},
      {"ImageShift", 320, 2, 0, 8, 0},
      {"MarginsAutoFit", 322, 2, 0, 1, 1},
      {"Side", 324, 2, 0, 1181, 0},
      {"Side2", 326, 2, 0, 1181, 0},
      {"PrintPosition", 328, 2, 0, 4, 0},
      {"AdjustPrintPosition", 330, 2, 0, 1, 0},
      {"LeftRight", 332, 2, -1181, 1181, 0},
      {"UpDown", 334, 2, -1181, 1181, 0},
      {"FavoriteIndex", 848, 2, 0, 29, 26},
      {"ImageAdjustMode", 850, 2, 0, 2, 0},
      {"ImageType", 852, 2, 0, 2, 0},
      {"colour matching", 854, 2, 0, 3, 0},
      {"ApplyElements", 856, 2, 0, 1, 0},
      {"DocumentElement", 858, 2, 0, 2, 0},
      {"Brightness[3]", 866, 2, -100, 100, 0},
      {"Constrast[0]", 868, 2, -100, 100, 0},
      {"Saturation[2]", 880, 2, -100, 100, 0},
      {"AdjustBalance", 884, 2, 0, 1, 0},
      {"TargetColor", 886, 2, 0, 3, 0},
      {"Highlights[1]", 890, 2, -3, 3, 0},
      {"Midtones[0]", 896, 2, -3, 3, 0},
      {"Shadows[3]", 910, 2, -3, 3, 0},
      {"Profile", 912, 2, 0, 2, 0},
      {"ColorTemperature", 914, 2, 0, 2, 1},
      {"GammaCorrection", 916, 2, 0, 4, 3},
      {"ImageInputIndex", 918, 2, 0, 2, 0},
      {"ScreenType", 1944, 2, 0, 3, 0},
      {"TonerSavingMode", 1946, 2, 0, 3, 0},
      {"Rotate180", 1948, 2, 0, 1, 0},
      {"Mirror", 1950, 2, 0, 1, 0},
      {"Thickness", 1952, 2, 0, 2, 1},
      {"Negative", 1954, 2, 0, 1, 0},
      {"FirstPageOnly", 1958, 2, 0, 1, 0},
      {"watermark Index", 1960 + 0, 2, 0, 32, 0},
      {"watermark Type", 1960 + 2, 2, 0, 2, 0},
      {"watermark Size", 1960 + 784, 2, 6, 600, 72},
      {"watermark Bold", 1960 + 786, 2, 0, 1, 0},
      {"watermark Italic", 1960 + 788, 2, 0, 1, 0},
      {"watermark Transparent", 1960 + 790, 2, 0, 1, 0},
      {"watermark Border", 1960 + 792, 2, 0, 2, 0},
      {"watermark Angle", 1960 + 794, 2, -90, 90, 0},
      {"watermark Scale", 1960 + 796, 2, 0, 1000, 0},
      {"watermark Position", 1960 + 798, 2, 0, 10, 0},
      {"watermark Repeat", 1960 + 800, 2, 0, 1, 0},
      {"watermark Flag", 1960 + 802, 2, 0, 2, 0},
      {"watermark Color", 1960 + 804, 4, 0, 0xFFFFFF, 0x33FF},
      {"watermark reserved", 1960 + 808, 2, 0, 7, 0},
      {"HeaderFontSize", 3366, 2, 5, 24, 9},
      {"HeaderBold", 3368, 2, 0, 1, 1},
      {"HeaderItalic", 3370, 2, 0, 1, 0},
      {"HeaderColor", 3372, 4, 0, 0xFFFFFF, 0},
      {"HeaderColorIndex", 3376, 2, 0, 6, 0},
      {"PrintItems[0].print", 3378, 2, 0, 1, 0},
      {"PrintItems[5].position", 3378 + 22, 2, 0, 5, 0},
      {"custom paper 1 Width", 3404, 2, 1800, 5100, 4960},
      {"custom paper 20 Length", 3404 + 19 * 72 + 2, 2, 3000, 8400, 7015},
  };
  DRVDEVMODE base = Default();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto check = [&](long value, long expected) {
      PRIVDEVMODE p = base.dmPrivate;
      if (c.width == 2) {
        SHORT v = static_cast<SHORT>(value);
        memcpy(At(p, c.offset), &v, 2);
      } else {
        int32_t v = static_cast<int32_t>(value);
        memcpy(At(p, c.offset), &v, 4);
      }
      ValidatePrivateDevmode(&p);
      long got;
      if (c.width == 2) {
        SHORT v;
        memcpy(&v, At(p, c.offset), 2);
        got = v;
      } else {
        int32_t v;
        memcpy(&v, At(p, c.offset), 4);
        got = c.hi == 0xFFFFFF ? static_cast<long>(static_cast<uint32_t>(v)) : v;
      }
      EXPECT_EQ(got, expected) << "value " << value;
    };
    check(c.lo, c.lo);
    check(c.hi, c.hi);
    check(c.hi + 1, c.replacement);
    if (c.hi != 0xFFFFFF) check(c.lo - 1, c.replacement);
  }
}

TEST(DriverDevmode, TextFieldsTerminated) {
  wintest::TestRoot root;
  DRVDEVMODE dm = Default();
  PRIVDEVMODE &p = dm.dmPrivate;
  SetText(p.HeaderFontName, 32, u'F');
  SetText(p.WatermarkData.Name, 33, u'N');
  SetText(p.WatermarkData.Text, 65, u'T');
  SetText(p.WatermarkData.Typeface, 32, u'Y');
  SetText(p.WatermarkData.FileName, 260, u'P');
  SetText(p.OverlayFileName, 260, u'O');
  SetText(p.CustomPaperSize[4].Name, 25, u'C');
  SetText(p.Monitor, 256, u'M');
  memcpy(p.InputImage, u"input.icm", 20);
  ValidatePrivateDevmode(&p);
  EXPECT_EQ(Text(p.HeaderFontName), std::u16string(31, u'F'));
  EXPECT_EQ(Text(p.WatermarkData.Name), std::u16string(32, u'N'));
  EXPECT_EQ(Text(p.WatermarkData.Text), std::u16string(64, u'T'));
  EXPECT_EQ(Text(p.WatermarkData.Typeface), std::u16string(31, u'Y'));
  EXPECT_EQ(Text(p.WatermarkData.FileName), std::u16string(259, u'P'));
  EXPECT_EQ(Text(p.OverlayFileName), std::u16string(259, u'O'));
  EXPECT_EQ(Text(p.CustomPaperSize[4].Name), std::u16string(24, u'C'));
  EXPECT_EQ(Text(p.Monitor), u"");
  EXPECT_EQ(Text(p.InputImage), u"input.icm");

  // A favorite name of 32 characters stays; 33 is replaced by the default name.
  SetText(p.FavoriteName, 32, u'a');
  p.FavoriteName[32] = 0;
  ValidatePrivateDevmode(&p);
  EXPECT_EQ(Text(p.FavoriteName), std::u16string(32, u'a'));
  SetText(p.FavoriteName, 256, u'b');
  ValidatePrivateDevmode(&p);
  EXPECT_LE(Text(p.FavoriteName).size(), 32u);
  EXPECT_NE(Text(p.FavoriteName), std::u16string(32, u'b'));
}

TEST(DriverDevmode, Versions) {
  static const struct {
    WORD size, stored, version;
  } cases[] = {{192, 0x999, 0x320}, {216, 0x999, 0x400}, {224, 0x999, 0x401}, {220, 0x401, 0x401}, {156, 0, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.size);
    DEVMODEW dm{};
    dm.dmSize = c.size;
    dm.dmSpecVersion = c.stored;
    EXPECT_EQ(GetDevmodeVersion(&dm), c.version);
  }
}

TEST(DriverDevmode, MergePublicFields) {
  wintest::TestRoot root(std::map<std::string, std::string>{{"UserLCID", "0407"}});
  static const struct {
    const char *name;
    void (*change)(DEVMODEW &);
    void (*check)(const DRVDEVMODE &);
  } cases[] = {
      {"Y resolution 1200 gives 600", [](DEVMODEW &s) { s.dmYResolution = 1200; },
       [](const DRVDEVMODE &t) { EXPECT_EQ(t.dmPublic.dmYResolution, 600); }},
      {"Y resolution 300 ignored", [](DEVMODEW &s) { s.dmYResolution = 300; },
       [](const DRVDEVMODE &t) { EXPECT_EQ(t.dmPublic.dmYResolution, 777); }},
      {"user paper adopted",
       [](DEVMODEW &s) { s.dmPaperSize = 256, s.dmPaperWidth = 2000, s.dmPaperLength = 3000; },
       [](const DRVDEVMODE &t) {
         EXPECT_EQ(t.dmPublic.dmPaperSize, 256);
         EXPECT_EQ(t.dmPublic.dmPaperWidth, 2000);
         EXPECT_EQ(t.dmPublic.dmPaperLength, 3000);
       }},
      {"user paper too wide falls back to A4",
       [](DEVMODEW &s) { s.dmPaperSize = 256, s.dmPaperWidth = 2200, s.dmPaperLength = 3000; },
       [](const DRVDEVMODE &t) {
         EXPECT_EQ(t.dmPublic.dmPaperSize, 9);
         EXPECT_EQ(t.dmPublic.dmPaperWidth, 2100);
         EXPECT_EQ(t.dmPublic.dmPaperLength, 2970);
       }},
      {"A4 takes the table's size",
       [](DEVMODEW &s) { s.dmPaperSize = 9, s.dmPaperWidth = 1, s.dmPaperLength = 5; },
       [](const DRVDEVMODE &t) {
         EXPECT_EQ(t.dmPublic.dmPaperSize, 9);
         EXPECT_EQ(t.dmPublic.dmPaperWidth, 2100);
         EXPECT_EQ(t.dmPublic.dmPaperLength, 2970);
       }},
      {"legal", [](DEVMODEW &s) { s.dmPaperSize = 5; },
       [](const DRVDEVMODE &t) {
         EXPECT_EQ(t.dmPublic.dmPaperWidth, 2159);
         EXPECT_EQ(t.dmPublic.dmPaperLength, 3556);
       }},
      {"copies 1000 ignored", [](DEVMODEW &s) { s.dmCopies = 1000; },
       [](const DRVDEVMODE &t) { EXPECT_EQ(t.dmPublic.dmCopies, 3); }},
      {"copies 0 ignored", [](DEVMODEW &s) { s.dmCopies = 0; },
       [](const DRVDEVMODE &t) { EXPECT_EQ(t.dmPublic.dmCopies, 3); }},
      {"copies 999 taken", [](DEVMODEW &s) { s.dmCopies = 999; },
       [](const DRVDEVMODE &t) { EXPECT_EQ(t.dmPublic.dmCopies, 999); }},
      {"duplex 4 ignored", [](DEVMODEW &s) { s.dmDuplex = 4; },
       [](const DRVDEVMODE &t) { EXPECT_EQ(t.dmPublic.dmDuplex, 1); }},
      {"duplex 3 taken", [](DEVMODEW &s) { s.dmDuplex = 3; },
       [](const DRVDEVMODE &t) { EXPECT_EQ(t.dmPublic.dmDuplex, 3); }},
      {"orientation 3 ignored", [](DEVMODEW &s) { s.dmOrientation = 3; },
       [](const DRVDEVMODE &t) { EXPECT_EQ(t.dmPublic.dmOrientation, 1); }},
      {"orientation without the source's bit", [](DEVMODEW &s) { s.dmOrientation = 2, s.dmFields &= ~DM_ORIENTATION; },
       [](const DRVDEVMODE &t) { EXPECT_EQ(t.dmPublic.dmOrientation, 1); }},
      {"media type whatever the masks", [](DEVMODEW &s) { s.dmMediaType = 260, s.dmFields = DM_COPIES; },
       [](const DRVDEVMODE &t) { EXPECT_EQ(t.dmPublic.dmMediaType, 260u); }},
      {"source 0 ignored", [](DEVMODEW &s) { s.dmDefaultSource = 0; },
       [](const DRVDEVMODE &t) { EXPECT_EQ(t.dmPublic.dmDefaultSource, 7); }},
      {"collate 2 ignored", [](DEVMODEW &s) { s.dmCollate = 2; },
       [](const DRVDEVMODE &t) { EXPECT_EQ(t.dmPublic.dmCollate, 0); }},
      {"colour forced to monochrome", [](DEVMODEW &s) { s.dmColor = 2; },
       [](const DRVDEVMODE &t) { EXPECT_EQ(t.dmPublic.dmColor, 1); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    DRVDEVMODE target = Default();
    target.dmPublic.dmYResolution = 777;
    target.dmPublic.dmCopies = 3;
    target.dmPublic.dmColor = 2;
    Source src;
    c.change(src.dm.dmPublic);
    DEVMODEW before = src.dm.dmPublic;
    ASSERT_TRUE(MergeDevmode(&target, &src.dm.dmPublic));
    c.check(target);
    EXPECT_EQ(memcmp(&before, &src.dm.dmPublic, sizeof before), 0) << "source changed";
  }
}

TEST(DriverDevmode, MergeManualDuplex) {
  wintest::TestRoot root;
  for (bool full : {true, false}) {
    SCOPED_TRACE(full ? "with private block" : "public only");
    DRVDEVMODE target = Default();
    Source src(full);
    src.dm.dmPublic.dmDuplex = 5;
    src.dm.dmPrivate.Duplex = 5;
    src.dm.dmPrivate.Signature = 0;  // not adopted whole: only the duplex word travels
    ASSERT_TRUE(MergePublicFields(&target, &src.dm.dmPublic));
    EXPECT_EQ(target.dmPublic.dmDuplex, 5);
    EXPECT_EQ(target.dmPrivate.Duplex, full ? 5 : 1);
  }
}

TEST(DriverDevmode, MergeRefusals) {
  wintest::TestRoot root;
  static const struct {
    const char *name;
    void (*change)(DEVMODEW &);
  } cases[] = {
      {"no device name", [](DEVMODEW &s) { s.dmDeviceName[0] = 0; }},
      {"ANSI size 156", [](DEVMODEW &s) { s.dmSize = 156; }},
      {"size 192", [](DEVMODEW &s) { s.dmSize = 192; }},
      {"no fields", [](DEVMODEW &s) { s.dmFields = 0; }},
      {"unknown version", [](DEVMODEW &s) { s.dmSpecVersion = 0; }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    DRVDEVMODE target = Default();
    DRVDEVMODE before = target;
    Source src;
    src.dm.dmPublic.dmCopies = 9;
    c.change(src.dm.dmPublic);
    EXPECT_FALSE(MergeDevmode(&target, &src.dm.dmPublic));
    EXPECT_EQ(memcmp(&before, &target, sizeof target), 0);
  }
  DRVDEVMODE target = Default();
  EXPECT_TRUE(MergeDevmode(&target, nullptr));
}

// A source's private block is adopted (and repaired) only in the driver's own shape; the target's
// header stays the driver's whatever the source's says.
TEST(DriverDevmode, MergePrivateBlock) {
  wintest::TestRoot root;
  static const struct {
    const char *name;
    WORD driverVersion, spec, extra;
    DWORD signature;
    WORD targetDriverVersion;
    bool adopted;
  } cases[] = {
      {"driver's own", 0x600, 0x401, 4844, kPrivSignature, 0x600, true},
      {"other driver version", 0x601, 0x401, 4844, kPrivSignature, 0x600, false},
      {"other spec", 0x600, 0x400, 4844, kPrivSignature, 0x600, false},
      {"other extra", 0x600, 0x401, 16, kPrivSignature, 0x600, false},
      {"no signature", 0x600, 0x401, 4844, 0, 0x600, false},
      {"target driver version 0, huge source extra", 0x0, 0x401, 60000, kPrivSignature, 0, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    DRVDEVMODE target = Default();
    target.dmPublic.dmDriverVersion = c.targetDriverVersion;
    Source src;
    src.dm.dmPublic.dmDriverVersion = c.driverVersion;
    src.dm.dmPublic.dmSpecVersion = c.spec;
    src.dm.dmPublic.dmDriverExtra = c.extra;
    src.dm.dmPrivate.Signature = c.signature;
    src.dm.dmPrivate.MultipleUp = 4;
    src.dm.dmPrivate.ScaleRadio = 1000;
    ASSERT_TRUE(MergeDevmode(&target, &src.dm.dmPublic));
    EXPECT_EQ(target.dmPrivate.MultipleUp, c.adopted ? 4 : 1);
    EXPECT_EQ(target.dmPrivate.ScaleRadio, 100);
    EXPECT_EQ(target.dmPrivate.Signature, kPrivSignature);
    EXPECT_EQ(target.dmPublic.dmSpecVersion, 0x401);
    EXPECT_EQ(target.dmPublic.dmDriverVersion, 0x600);
    EXPECT_EQ(target.dmPublic.dmSize, 220);
    EXPECT_EQ(target.dmPublic.dmDriverExtra, 4844);
  }
}

TEST(DriverDevmode, PaperGeometry) {
  static const struct {
    int id, width, height;
  } cases[] = {{1, 5100, 6600}, {9, 4960, 7015}, {280, 2692, 3826}, {288, 4960, 7015}, {351, 4960, 7015}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    PaperGeometry g{};
    GetPaperGeometry(nullptr, c.id, &g);
    EXPECT_EQ(g.width, c.width);
    EXPECT_EQ(g.height, c.height);
    EXPECT_EQ(g.left, 95);
    EXPECT_EQ(g.bottom, 95);
  }
  PaperGeometry g{1, 2, 3, 4, 5, 6};
  GetPaperGeometry(nullptr, 8, &g);  // not a standard paper: left alone
  EXPECT_EQ(g.width, 1);
  EXPECT_EQ(g.bottom, 6);

  SetCustomPaperLookup([](int id, CUSTOMPAPER *out) -> BOOL {
    if (id != 300) return FALSE;
    out->Width = 3000;
    out->Length = 4000;
    return TRUE;
  });
  PRIVDEVMODE p{};
  GetPaperGeometry(&p, 300, &g);
  EXPECT_EQ(g.width, 3000);
  EXPECT_EQ(g.height, 4000);
  GetPaperGeometry(nullptr, 300, &g);
  EXPECT_EQ(g.width, 4960);
  SetCustomPaperLookup(nullptr);
}

TEST(DriverDevmode, SettingKeys) {
  const SettingKey *keys = SettingKeys();
  int defined = 0;
  for (int i = 0; i < kSettingKeySlots; ++i) defined += keys[i].size != 0;
  EXPECT_EQ(defined, 71);
  for (int empty : {4, 28, 29, 44, 45, 54}) EXPECT_EQ(keys[empty - 1].size, 0) << empty;
  EXPECT_STREQ(keys[0].name, "OutputSize");
  EXPECT_STREQ(keys[76].name, "Negative");
  static const struct {
    const char *name;
    int size, offset;
  } cases[] = {
      {"ImageType", 4, 852},       {"FavoriteName", 512, 336},   {"Monitor", 512, 920},
      {"InputImage", 512, 1432},   {"OverlayFileName", 520, 2782}, {"HeaderFontName", 64, 3302},
      {"PrintItems", 24, 3378},    {"CustomPaperSize", 1440, 3404}, {"WatermarkData", 816, 1960},
      {"HeaderColor", 4, 3372},    {"ScaleRadio", 4, 276},       {"Brightness", 8, 860},
      {"Constrast", 8, 868},       {"BoookletMargins", 2, 318},  {"Duplex", 2, 6},
      {"ColorMode", 2, 4},         {"Thickness", 2, 1952},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const SettingKey *k = FindSettingKey(c.name);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->size, c.size);
    EXPECT_EQ(k->offset, c.offset);
  }
  for (const char *missing : {"", "Opposite", "ScalePercent", "Contrast", "BookletMargins", "duplex"})
    EXPECT_EQ(FindSettingKey(missing), nullptr) << missing;
}

TEST(DriverDevmode, BuiltinWatermarks) {
  const WATERMARKDATA *w = BuiltinWatermarks();
  EXPECT_EQ(Text(w[1].Text), u"Confidential");
  EXPECT_EQ(w[1].Angle, 45);
  EXPECT_EQ(w[1].Size, 114);
  EXPECT_EQ(w[4].Type, 2);
  EXPECT_EQ(w[4].XPercent, 0);
  EXPECT_EQ(w[3].XPercent, 50);
  for (int i = 0; i < kBuiltinWatermarks; ++i) EXPECT_EQ(w[i].Density, 1);
  // Without a language module the entry for no watermark says which string is missing.
  PRIVDEVMODE p;
  InitPrivateDevmode(&p);
  EXPECT_EQ(Text(w[0].Name), u"id:146 missing!");
  EXPECT_EQ(Text(p.WatermarkData.Name), u"id:146 missing!");
}
