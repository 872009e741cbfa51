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

TEST(DriverLanguage, ByName) {
  static const struct {
    const char16_t *name;
    const char16_t *dll;
    bool rtl, comma;
  } cases[] = {
      {u"English", u"TQ4K90enus.dll", false, false}, {u"Arabic", u"TQ4K90ar.dll", true, false},
      {u"Hebrew", u"TQ4K90he.dll", true, false},     {u"German", u"TQ4K90de.dll", false, true},
      {u"german", u"TQ4K90enus.dll", false, false},  {u"Spanish", u"TQ4K90esmx.dll", false, false},
      {u"Russian", u"TQ4K90ru.dll", false, true},    {u"Simplified_Chinese", u"TQ4K90zhcn.dll", false, false},
      {u"", u"TQ4K90enus.dll", false, false},        {u"Klingon", u"TQ4K90enus.dll", false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    const LanguageInfo &info = LanguageForName(c.name);
    EXPECT_EQ(std::u16string(info.dllName), c.dll);
    EXPECT_EQ(info.rightToLeft, c.rtl);
    EXPECT_EQ(info.decimalComma, c.comma);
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
