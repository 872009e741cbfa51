// Device capabilities with stored custom papers, and the language choice.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "devmode.h"
#include "language.h"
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
