// Device capabilities with stored custom papers, and the language choice.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "devmode.h"
#include "language.h"
#include "mxdc.h"
#include "res_format.h"
#include "winddiui.h"
#include "wintest/test_root.h"

using namespace driverui;

namespace {

int TwoCustomPapers(CUSTOMPAPER *out, int max) {
  CUSTOMPAPER card{};
  card.Width = 3000;
  card.Length = 6000;
  card.PaperId = 290;
  memcpy(card.Name, u"Card", 10);
  CUSTOMPAPER longName = card;
  longName.PaperId = 291;
  for (int i = 0; i < 24; ++i) longName.Name[i] = u'L';
  longName.Name[24] = 0;
  const CUSTOMPAPER all[] = {card, longName};
  int n = std::min(max, 2);
  memcpy(out, all, n * sizeof(CUSTOMPAPER));
  return n;
}

}  // namespace

TEST(DriverCapabilities, CustomPapers) {
  wintest::TestRoot root;
  SetCustomPaperList(TwoCustomPapers);
  DRVDEVMODE dm;
  InitDefaultDevmode(&dm, u"Driver");
  EXPECT_EQ(DrvDeviceCapabilities(nullptr, const_cast<PWSTR>(u"Driver"), DC_PAPERS, nullptr, nullptr), 30u);
  std::vector<WORD> ids(31, 0);
  EXPECT_EQ(DrvDeviceCapabilities(nullptr, const_cast<PWSTR>(u"Driver"), DC_PAPERS, ids.data(), nullptr), 30u);
  EXPECT_EQ(ids[28], 290);
  EXPECT_EQ(ids[29], 291);
  EXPECT_EQ(ids[30], 0);
  for (short orientation : {DMORIENT_PORTRAIT, DMORIENT_LANDSCAPE}) {
    SCOPED_TRACE(orientation);
    dm.dmPublic.dmOrientation = orientation;
    std::vector<POINT> sizes(30);
    EXPECT_EQ(DrvDeviceCapabilities(nullptr, const_cast<PWSTR>(u"Driver"), DC_PAPERSIZE, sizes.data(), &dm.dmPublic), 30u);
    EXPECT_EQ(sizes[1].x, 2100);
    EXPECT_EQ(sizes[28].x, orientation == DMORIENT_PORTRAIT ? 1270 : 2540);
    EXPECT_EQ(sizes[28].y, orientation == DMORIENT_PORTRAIT ? 2540 : 1270);
  }
  SetCustomPaperList(nullptr);
}

// Every language name the installer writes, compared exactly: its module, help file and flags.
TEST(DriverLanguage, ByName) {
  static const struct {
    const char16_t *name;
    const char16_t *code;  // of "TQ4K90<code>.dll" and "\3\TQ4K90<code>.chm"
    bool rtl, comma;
  } cases[] = {
      {u"Simplified_Chinese", u"zhcn", false, false}, {u"Traditional_Chinese", u"zhtw", false, false},
      {u"English", u"enus", false, false},            {u"Russian", u"ru", false, true},
      {u"Japanese", u"ja", false, false},             {u"Arabic", u"ar", true, false},
      {u"French", u"fr", false, true},                {u"Italian", u"it", false, true},
      {u"Spanish", u"esmx", false, false},            {u"Swedish", u"sv", false, true},
      {u"Norwegian", u"no", false, true},             {u"Hebrew", u"he", true, false},
      {u"German", u"de", false, true},                {u"Turkish", u"tr", false, true},
      // Anything else is English: other cases, the scan side's Polish, nothing at all.
      {u"german", u"enus", false, false},             {u"Polish", u"enus", false, false},
      {u"English ", u"enus", false, false},           {u"", u"enus", false, false},
      {nullptr, u"enus", false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name ? std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)) : "null");
    const LanguageInfo &info = LanguageForName(c.name);
    EXPECT_EQ(std::u16string(info.dllName), u"TQ4K90" + std::u16string(c.code) + u".dll");
    EXPECT_EQ(std::u16string(info.helpFile), u"\\3\\TQ4K90" + std::u16string(c.code) + u".chm");
    EXPECT_EQ(info.rightToLeft, c.rtl);
    EXPECT_EQ(info.decimalComma, c.comma);
  }
}

// Every system language the driver knows, and its neighbours it does not.
TEST(DriverLanguage, LanguageOfEachLangId) {
  static const struct {
    const char16_t *name;
    std::vector<LANGID> ids;
  } cases[] = {
      {u"Simplified_Chinese", {0x0804, 0x1004, 0x0C04, 0x1404}},
      {u"Traditional_Chinese", {0x0404}},
      {u"English", {0x0409, 0x0809, 0x0C09, 0x1009, 0x1409, 0x1809, 0x1C09, 0x2009, 0x2409, 0x2809, 0x2C09, 0x3009,
                    0x3409, 0x4009, 0x4409, 0x4809}},
      {u"Russian", {0x0419}},
      {u"Japanese", {0x0411}},
      {u"Arabic", {0x0401, 0x0801, 0x0C01, 0x1001, 0x1401, 0x1801, 0x1C01, 0x2001, 0x2401, 0x2801, 0x2C01, 0x3001,
                   0x3401, 0x3801, 0x3C01, 0x4001}},
      {u"French", {0x040C, 0x080C, 0x0C0C, 0x100C, 0x140C, 0x180C}},
      {u"Italian", {0x0410, 0x0810}},
      {u"Spanish", {0x080A, 0x0C0A, 0x100A, 0x140A, 0x180A, 0x1C0A, 0x200A, 0x240A, 0x280A, 0x2C0A, 0x300A, 0x340A,
                    0x380A, 0x3C0A, 0x400A, 0x440A, 0x480A, 0x4C0A, 0x500A}},
      {u"Norwegian", {0x0414, 0x0814}},
      {u"Swedish", {0x041D, 0x081D}},
      {u"Hebrew", {0x040D}},
      {u"German", {0x0407, 0x0807, 0x0C07, 0x1007, 0x1407}},
      {u"Turkish", {0x041F}},
      // Traditional Spanish, Portuguese, Polish, Dutch, Korean, and no language at all.
      {u"English", {0x040A, 0x0416, 0x0415, 0x0413, 0x0412, 0x0000, 0x4C09, 0x1807}},
  };
  for (const auto &c : cases) {
    for (LANGID id : c.ids) {
      SCOPED_TRACE(id);
      EXPECT_EQ(std::u16string(LanguageNameForLangId(id)), c.name);
    }
  }
}

TEST(DriverLanguage, BySystemLanguage) {
  static const struct {
    const char *lcid;
    const char16_t *dll;
  } cases[] = {
      {"040A", u"TQ4K90enus.dll"}, {"080A", u"TQ4K90esmx.dll"}, {"0401", u"TQ4K90ar.dll"},
      {"0C07", u"TQ4K90de.dll"},   {"0411", u"TQ4K90ja.dll"},   {"0809", u"TQ4K90enus.dll"},
      {"0416", u"TQ4K90enus.dll"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.lcid);
    wintest::TestRoot root(std::map<std::string, std::string>{{"SystemLCID", c.lcid}});
    SetDriverName(u"Test Laser Driver");
    EXPECT_EQ(std::u16string(CurrentLanguage().dllName), c.dll);
  }
}

TEST(DriverLanguage, InstallerSettingWins) {
  wintest::TestRoot root(std::map<std::string, std::string>{{"SystemLCID", "0407"}});
  SetDriverName(u"Test Laser Driver");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Test Laser Driver", 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  const char16_t value[] = u"Hebrew";
  ASSERT_EQ(RegSetValueExW(key, u"Language", 0, REG_SZ, reinterpret_cast<const BYTE *>(value), sizeof value),
            ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(CurrentLanguage().dllName), u"TQ4K90he.dll");
  const char16_t german[] = u"GERMAN";
  RegSetValueExW(key, u"Language", 0, REG_SZ, reinterpret_cast<const BYTE *>(german), sizeof german);
  EXPECT_EQ(std::u16string(CurrentLanguage().dllName), u"TQ4K90enus.dll");
  RegCloseKey(key);
}


// The XPS converter's questions: imageable area 4 mm inside the page, no image compression, and a
// resolution only where the job leaves it to the driver.
TEST(DriverXps, PdevAdjustment) {
  wintest::TestRoot root(std::map<std::string, std::string>{{"UserLCID", "0409"}});
  static const struct {
    const char *name;
    short paper;
    short quality;
    bool withDevmode;
    LONG right, bottom;  // micrometres; 0: left unanswered
    LONG dpi;            // -1: left unanswered
    HRESULT result;
  } cases[] = {
      {"letter", DMPAPER_LETTER, 600, true, 215900 - 4000, 279400 - 4000, -1, S_OK},
      {"a4, quality left to the driver", DMPAPER_A4, -1, true, 210000 - 4000, 297000 - 4000, 600, S_OK},
      {"unknown paper in a Letter country", 77, 0, true, 215900 - 4000, 279400 - 4000, 600, S_OK},
      {"custom paper without a private block", 290, 600, true, 215900 - 4000, 279400 - 4000, -1, S_OK},
      {"no DEVMODE", DMPAPER_A4, 0, false, 0, -1, S_OK},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmPaperSize = c.paper;
    dm.dmPrintQuality = c.quality;
    LONG area[4] = {0, 0, 0, 0};
    PrintNamedProperty props[3] = {};
    props[0].propertyName = const_cast<WCHAR *>(u"MxdcImageableArea");
    props[0].propertyValue.ePropertyType = kPropertyTypeBuffer;
    props[0].propertyValue.value.propertyBlob = {sizeof area, area};
    props[1].propertyName = const_cast<WCHAR *>(u"MxdcImageCompressionType");
    props[1].propertyValue.ePropertyType = kPropertyTypeInt32;
    props[1].propertyValue.value.propertyInt32 = 3;
    props[2].propertyName = const_cast<WCHAR *>(u"MxdcDotsPerInch");
    props[2].propertyValue.ePropertyType = kPropertyTypeInt32;
    props[2].propertyValue.value.propertyInt32 = -1;
    PrintPropertiesCollection collection{3, props};
    EXPECT_EQ(MxdcGetPDEVAdjustment(nullptr, sizeof dm, c.withDevmode ? &dm : nullptr, 0, nullptr, sizeof collection,
                                    &collection),
              c.withDevmode ? c.result : E_NOTIMPL);
    if (!c.withDevmode) {
      // The imageable area needs the DEVMODE; its wrong answer ends the walk before the others.
      EXPECT_EQ(props[1].propertyValue.value.propertyInt32, 3);
      continue;
    }
    EXPECT_EQ(area[0], 4000);
    EXPECT_EQ(area[1], 4000);
    EXPECT_EQ(area[2], c.right);
    EXPECT_EQ(area[3], c.bottom);
    EXPECT_EQ(props[1].propertyValue.value.propertyInt32, 0);
    EXPECT_EQ(props[2].propertyValue.value.propertyInt32, c.dpi);
  }
  // Nothing to answer, a wrongly typed property, an unknown one.
  EXPECT_EQ(MxdcGetPDEVAdjustment(nullptr, 0, nullptr, 0, nullptr, 0, nullptr), E_NOTIMPL);
  PrintNamedProperty odd[2] = {};
  odd[0].propertyName = const_cast<WCHAR *>(u"SomethingElse");
  odd[1].propertyName = const_cast<WCHAR *>(u"MxdcImageCompressionType");
  odd[1].propertyValue.ePropertyType = kPropertyTypeString;
  PrintPropertiesCollection oddOnes{2, odd};
  EXPECT_EQ(MxdcGetPDEVAdjustment(nullptr, 0, nullptr, 0, nullptr, 0, &oddOnes), E_NOTIMPL);
  // A buffer of the wrong size is not written.
  LONG small[2] = {-1, -1};
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  dm.dmPaperSize = DMPAPER_A4;
  PrintNamedProperty area{const_cast<WCHAR *>(u"MxdcImageableArea"), {}};
  area.propertyValue.ePropertyType = kPropertyTypeBuffer;
  area.propertyValue.value.propertyBlob = {sizeof small, small};
  PrintPropertiesCollection one{1, &area};
  EXPECT_EQ(MxdcGetPDEVAdjustment(nullptr, sizeof dm, &dm, 0, nullptr, 0, &one), E_NOTIMPL);
  EXPECT_EQ(small[0], -1);
}

TEST(DriverText, FormatResString) {
  WCHAR buffer[64];
  DWORD needed = 0;
  FormatResString(nullptr, buffer, 64, &needed, u"%s: %d%% %u %x %X %c%q %s", u"Job", -5, 7u, 255u, 255u, u'Z',
                  static_cast<const WCHAR *>(nullptr));
  EXPECT_EQ(std::u16string(buffer), u"Job: -5% 7 ff FF Zq  ");
  EXPECT_EQ(needed, std::char_traits<char16_t>::length(buffer) + 1);
  // A short buffer takes what fits and is terminated; the count is the whole text's.
  FormatResString(nullptr, buffer, 4, &needed, u"%!abcdef", 207u);
  EXPECT_EQ(std::u16string(buffer), u"abc");
  EXPECT_EQ(needed, 7u);
  FormatResString(nullptr, nullptr, 0, &needed, u"trailing %");
  EXPECT_EQ(needed, 10u);
}
