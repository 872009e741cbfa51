// Default locales from the machine root and GetLocaleInfoW/A: values, default-locale names and size rules.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "windows.h"
#include "wintest/test_root.h"

namespace {

using Settings = std::map<std::string, std::string>;

TEST(LocaleTest, DefaultsComeFromTheRoot) {
  wintest::TestRoot root(Settings{{"SystemLCID", "0419"}, {"UserLCID", "0407"}, {"UILanguage", "0401"}});
  EXPECT_EQ(0x0419u, GetSystemDefaultLCID());
  EXPECT_EQ(0x0419, GetSystemDefaultLangID());
  EXPECT_EQ(0x0407u, GetUserDefaultLCID());
  EXPECT_EQ(0x0407, GetUserDefaultLangID());
  EXPECT_EQ(0x0401, GetUserDefaultUILanguage());
  EXPECT_EQ(0x0401, GetSystemDefaultUILanguage());  // follows UILanguage unless set apart
  EXPECT_EQ(0x0407u, GetThreadLocale());
  ASSERT_TRUE(winplat::SetRootSetting("SystemUILanguage", "0x0804"));
  EXPECT_EQ(0x0804, GetSystemDefaultUILanguage());
  ASSERT_TRUE(winplat::SetRootSetting("SystemLCID", "Russian"));
  EXPECT_EQ(0x0409u, GetSystemDefaultLCID());
}

TEST(LocaleTest, InfoTable) {
  wintest::TestRoot root(Settings{{"SystemLCID", "0401"}, {"UserLCID", "0c0c"}});
  static const struct {
    LCID lcid;
    LCTYPE type;
    const char16_t *expected;
  } cases[] = {
      {0x0409, LOCALE_ICOUNTRY, u"1"},
      {0x0409, LOCALE_IMEASURE, u"1"},
      {0x0409, LOCALE_SDECIMAL, u"."},
      {0x0409, LOCALE_SNAME, u"en-US"},
      {0x0409, LOCALE_ILANGUAGE, u"0409"},
      {0x0809, LOCALE_IMEASURE, u"0"},
      {0x0809, LOCALE_ICOUNTRY, u"44"},
      {0x0407, LOCALE_SDECIMAL, u","},
      {0x0407, LOCALE_STHOUSAND, u"."},
      {0x0407, LOCALE_SLIST, u";"},
      {0x0407, LOCALE_SISO639LANGNAME, u"de"},
      {0x0407, LOCALE_SISO3166CTRYNAME, u"DE"},
      {0x0407, LOCALE_SENGLANGUAGE, u"German"},
      {0x0407, LOCALE_SNATIVELANGNAME, u"Deutsch"},
      {0x0419, LOCALE_IDEFAULTANSICODEPAGE, u"1251"},
      {0x0419, LOCALE_IDEFAULTCODEPAGE, u"866"},
      {0x0419, LOCALE_SNATIVELANGNAME, u"русский"},
      {0x0419, LOCALE_ICOUNTRY, u"7"},
      {0x0415, LOCALE_IDEFAULTANSICODEPAGE, u"1250"},
      {0x041F, LOCALE_IDEFAULTANSICODEPAGE, u"1254"},
      {0x080A, LOCALE_ICOUNTRY, u"52"},
      {0x100A, LOCALE_ICOUNTRY, u"502"},
      {0x040A, LOCALE_SNAME, u"es-ES_tradnl"},
      {0x0416, LOCALE_SENGCOUNTRY, u"Brazil"},
      {0x0416, LOCALE_SLANGUAGE, u"Portuguese (Brazil)"},
      {0x040D, LOCALE_IREADINGLAYOUT, u"1"},
      {0x0804, LOCALE_IDEFAULTANSICODEPAGE, u"936"},
      {0x0404, LOCALE_SISO3166CTRYNAME, u"TW"},
      {0x0411, LOCALE_SNATIVELANGNAME, u"日本語"},
      {0x0412, LOCALE_ICOUNTRY, u"82"},
      {0x00020804, LOCALE_SNAME, u"zh-CN"},  // sort bits do not change the locale
      {0x0007, LOCALE_SNAME, u"de-DE"},      // a neutral sublanguage means the main region
      {0x0004, LOCALE_SNAME, u"zh-CN"},
      {LOCALE_INVARIANT, LOCALE_SISO639LANGNAME, u"iv"},
      {LOCALE_SYSTEM_DEFAULT, LOCALE_SISO639LANGNAME, u"ar"},
      {LOCALE_SYSTEM_DEFAULT, LOCALE_IREADINGLAYOUT, u"1"},
      {LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, u"2"},
      {LOCALE_NEUTRAL, LOCALE_SNAME, u"fr-CA"},
      {LOCALE_USER_DEFAULT, LOCALE_SDECIMAL | LOCALE_NOUSEROVERRIDE, u","},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.lcid << " type " << c.type);
    WCHAR buf[80];
    std::u16string expected = c.expected;
    SetLastError(0xdeadbeef);
    EXPECT_EQ(static_cast<int>(expected.size() + 1), GetLocaleInfoW(c.lcid, c.type, nullptr, 0));
    ASSERT_EQ(static_cast<int>(expected.size() + 1), GetLocaleInfoW(c.lcid, c.type, buf, ARRAYSIZE(buf)));
    EXPECT_EQ(expected, buf);
  }
}

TEST(LocaleTest, SizeRulesAndErrors) {
  wintest::TestRoot root;
  WCHAR buf[8];
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0, GetLocaleInfoW(0x0409, LOCALE_SNAME, buf, 5));  // "en-US" needs 6
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  EXPECT_EQ(6, GetLocaleInfoW(0x0409, LOCALE_SNAME, buf, 6));

  static const struct {
    const char *name;
    LCID lcid;
    LCTYPE type;
    DWORD error;
  } cases[] = {
      {"unknown locale", 0x0999, LOCALE_SNAME, ERROR_INVALID_PARAMETER},
      {"unknown region", 0x7C09, LOCALE_SNAME, ERROR_INVALID_PARAMETER},
      {"bits above the sort", 0x10000409, LOCALE_SNAME, ERROR_INVALID_PARAMETER},
      {"unknown type", 0x0409, 0x7777, ERROR_INVALID_FLAGS},
      {"number of a text type", 0x0409, LOCALE_SNAME | LOCALE_RETURN_NUMBER, ERROR_INVALID_FLAGS},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(0, GetLocaleInfoW(c.lcid, c.type, buf, ARRAYSIZE(buf)));
    EXPECT_EQ(c.error, GetLastError());
  }
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0, GetLocaleInfoW(0x0409, LOCALE_SNAME, nullptr, 8));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST(LocaleTest, ReturnNumber) {
  wintest::TestRoot root;
  DWORD value = 0;
  EXPECT_EQ(2, GetLocaleInfoW(0x0C0C, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&value),
                              sizeof value / sizeof(WCHAR)));
  EXPECT_EQ(2u, value);
  EXPECT_EQ(2, GetLocaleInfoW(0x0419, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                              reinterpret_cast<LPWSTR>(&value), 2));
  EXPECT_EQ(1251u, value);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0, GetLocaleInfoW(0x0419, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&value), 1));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  EXPECT_EQ(4, GetLocaleInfoA(0x0411, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER, reinterpret_cast<LPSTR>(&value), 4));
  EXPECT_EQ(81u, value);
}

TEST(LocaleTest, AnsiFormUsesTheLocalesCodePage) {
  wintest::TestRoot root;
  char buf[32];
  ASSERT_EQ(8, GetLocaleInfoA(0x0419, LOCALE_SNATIVELANGNAME, buf, sizeof buf));
  EXPECT_STREQ("\xF0\xF3\xF1\xF1\xEA\xE8\xE9", buf);  // "русский" in Windows-1251
  ASSERT_EQ(9, GetLocaleInfoA(0x040C, LOCALE_SNATIVELANGNAME, buf, sizeof buf));
  EXPECT_STREQ("fran\xE7" "ais", buf);
  EXPECT_EQ(3, GetLocaleInfoA(0x0407, LOCALE_SISO639LANGNAME, nullptr, 0));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0, GetLocaleInfoA(0x0407, LOCALE_SENGLANGUAGE, buf, 3));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
}

}  // namespace
