// kernel32's string functions and CompareString's sort order.
#include <gtest/gtest.h>

#include <string>

#include "windows.h"
#include "winplat/text.h"
#include "wintest/test_root.h"

namespace {

class StringsTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

TEST_F(StringsTest, CompareStringOrder) {
  static const struct {
    const WCHAR *a;
    const WCHAR *b;
    DWORD flags;
    int result;
  } cases[] = {
      {u"a", u"A", 0, CSTR_LESS_THAN},  // lower case first
      {u"a", u"A", NORM_IGNORECASE, CSTR_EQUAL},
      {u"abc", u"abd", 0, CSTR_LESS_THAN},
      {u"ab", u"abc", 0, CSTR_LESS_THAN},
      {u"B", u"a", 0, CSTR_GREATER_THAN},  // letters before case
      {u"resume", u"r\u00E9sum\u00E9", 0, CSTR_LESS_THAN},
      {u"r\u00E9sum\u00E9", u"resumf", 0, CSTR_LESS_THAN},  // letters before accents
      {u"resume", u"r\u00E9sum\u00E9", NORM_IGNORENONSPACE, CSTR_EQUAL},
      {u"R\u00C9SUM\u00C9", u"r\u00E9sum\u00E9", NORM_IGNORECASE, CSTR_EQUAL},
      {u"coop", u"co-op", 0, CSTR_LESS_THAN},  // hyphens weigh last
      {u"co-op", u"cop", 0, CSTR_LESS_THAN},
      {u"coop", u"co-op", SORT_STRINGSORT, CSTR_GREATER_THAN},
      {u"a-b c", u"abc", NORM_IGNORESYMBOLS, CSTR_EQUAL},
      {u"_a", u"a", 0, CSTR_LESS_THAN},  // symbols before letters
      {u"!", u"1", 0, CSTR_LESS_THAN},
      {u"9", u"a", 0, CSTR_LESS_THAN},  // digits before letters
      {u"file10", u"file9", 0, CSTR_LESS_THAN},
      {u"file10", u"file9", SORT_DIGITSASNUMBERS, CSTR_GREATER_THAN},
      {u"file010", u"file10", SORT_DIGITSASNUMBERS | NORM_IGNORECASE, CSTR_EQUAL},
      {u"Stra\u00DFe", u"strasse", NORM_IGNORECASE | NORM_IGNORENONSPACE, CSTR_EQUAL},
      {u"\uFF21", u"A", 0, CSTR_GREATER_THAN},
      {u"\uFF21", u"A", NORM_IGNOREWIDTH, CSTR_EQUAL},
      {u"\u0431", u"z", 0, CSTR_GREATER_THAN},  // Cyrillic after Latin
      {u"a\u00ADb", u"ab", 0, CSTR_EQUAL},      // soft hyphen has no weight
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(winplat::ToUtf8(c.a) + " vs " + winplat::ToUtf8(c.b));
    SetLastError(0xdeadbeef);
    EXPECT_EQ(c.result, CompareStringW(LOCALE_USER_DEFAULT, c.flags, c.a, -1, c.b, -1));
    int reverse = CSTR_EQUAL * 2 - c.result;
    EXPECT_EQ(reverse, CompareStringW(LOCALE_USER_DEFAULT, c.flags, c.b, -1, c.a, -1));
    EXPECT_EQ(0xdeadbeefu, GetLastError());
  }
}

TEST_F(StringsTest, CompareStringLengthsAndErrors) {
  EXPECT_EQ(CSTR_EQUAL, CompareStringW(LOCALE_USER_DEFAULT, 0, u"abc", 2, u"abX", 2));
  EXPECT_EQ(CSTR_EQUAL, CompareStringW(LOCALE_INVARIANT, 0, u"ab", -5, u"ab", 2));
  EXPECT_EQ(CSTR_EQUAL, CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, "\xC9t\xE9", -1, "\xE9T\xC9", 3));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0, CompareStringW(LOCALE_USER_DEFAULT, 0, nullptr, -1, u"a", -1));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0, CompareStringW(LOCALE_USER_DEFAULT, 0x40000000, u"a", -1, u"a", -1));
  EXPECT_EQ(ERROR_INVALID_FLAGS, GetLastError());
}

TEST_F(StringsTest, LstrFunctions) {
  EXPECT_EQ(0, lstrlenW(nullptr));
  EXPECT_EQ(3, lstrlenW(u"abc"));
  EXPECT_EQ(2, lstrlenA("ab"));

  static const struct {
    const WCHAR *src;
    int max;
    const WCHAR *result;
  } copies[] = {
      {u"hello", 6, u"hello"}, {u"hello", 5, u"hell"}, {u"hello", 1, u""}, {u"hi", 10, u"hi"},
  };
  for (const auto &c : copies) {
    SCOPED_TRACE(c.max);
    WCHAR buf[16];
    std::fill(std::begin(buf), std::end(buf), u'#');
    EXPECT_EQ(buf, lstrcpynW(buf, c.src, c.max));
    EXPECT_EQ(std::u16string(c.result), std::u16string(buf));
  }
  WCHAR untouched[2] = {u'#', u'#'};
  EXPECT_EQ(untouched, lstrcpynW(untouched, u"x", 0));
  EXPECT_EQ(u'#', untouched[0]);
  char narrow[4];
  EXPECT_STREQ("abc", lstrcpynA(narrow, "abcdef", 4));

  WCHAR buf[16];
  EXPECT_EQ(buf, lstrcpyW(buf, u"ab"));
  EXPECT_EQ(buf, lstrcatW(buf, u"cd"));
  EXPECT_EQ(u"abcd", std::u16string(buf));
  EXPECT_EQ(nullptr, lstrcatW(nullptr, u"x"));
  EXPECT_EQ(nullptr, lstrcpyW(buf, nullptr));

  EXPECT_EQ(0, lstrcmpiW(u"PRINTFILTERPIPELINESVC.EXE", u"printfilterpipelinesvc.exe"));
  EXPECT_LT(lstrcmpW(u"a", u"A"), 0);
  EXPECT_GT(lstrcmpW(u"b", u"A"), 0);
  EXPECT_LT(lstrcmpW(nullptr, u"a"), 0);
  EXPECT_GT(lstrcmpiW(u"a", nullptr), 0);
  EXPECT_EQ(0, lstrcmpW(nullptr, nullptr));
  EXPECT_EQ(0, lstrcmpiA("MsPub.exe", "MSPUB.EXE"));
  EXPECT_LT(lstrcmpA("abc", "abd"), 0);
}

}  // namespace
