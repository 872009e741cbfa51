// C runtime text functions over WCHAR: secure copies, comparison, search, case, classes, numbers.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "windows.h"
#include "winplat/text.h"
#include "wintest/test_root.h"

namespace {

std::string U8(const WCHAR *s) { return winplat::ToUtf8(s); }

class CrtStringTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

TEST_F(CrtStringTest, SecureCopyAndConcatenate) {
  enum Op { kCopy, kCopyN, kCat };
  static const struct {
    const char *name;
    Op op;
    const WCHAR *initial;
    size_t size;
    const WCHAR *src;
    size_t count;
    errno_t result;
    const WCHAR *after;
  } cases[] = {
      {"copy fits", kCopy, u"", 4, u"abc", 0, 0, u"abc"},
      {"copy too long", kCopy, u"zz", 3, u"abc", 0, ERANGE, u""},
      {"copy null src", kCopy, u"zz", 3, nullptr, 0, EINVAL, u""},
      {"copyn part", kCopyN, u"", 8, u"abcdef", 2, 0, u"ab"},
      {"copyn truncate", kCopyN, u"", 4, u"abcdef", _TRUNCATE, STRUNCATE, u"abc"},
      {"copyn truncate fits", kCopyN, u"", 4, u"abc", _TRUNCATE, 0, u"abc"},
      {"copyn count too big", kCopyN, u"zz", 4, u"abcdef", 5, ERANGE, u""},
      {"copyn short src big count", kCopyN, u"", 4, u"ab", 100, 0, u"ab"},
      {"copyn zero count", kCopyN, u"zz", 4, u"ab", 0, 0, u""},
      {"cat fits", kCat, u"ab", 5, u"cd", 0, 0, u"abcd"},
      {"cat too long", kCat, u"ab", 4, u"cd", 0, ERANGE, u""},
      {"cat unterminated dest", kCat, u"abcd", 4, u"x", 0, EINVAL, u""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    WCHAR buf[16];
    std::u16string init(c.initial);
    std::copy(init.begin(), init.end() + 1, buf);
    errno_t r = c.op == kCopy    ? wcscpy_s(buf, c.size, c.src)
                : c.op == kCopyN ? wcsncpy_s(buf, c.size, c.src, c.count)
                                 : wcscat_s(buf, c.size, c.src);
    EXPECT_EQ(c.result, r);
    EXPECT_EQ(U8(c.after), U8(buf));
  }
  EXPECT_EQ(EINVAL, wcscpy_s(nullptr, 4, u"a"));
  EXPECT_EQ(0, wcsncpy_s(nullptr, 0, nullptr, 0));
  WCHAR arr[3];
  EXPECT_EQ(ERANGE, wcscpy_s(arr, u"abc"));  // the array form takes the size from the array
  EXPECT_EQ(0, wcscpy_s(arr, u"ab"));
}

TEST_F(CrtStringTest, ClassicCopyAndSearch) {
  WCHAR buf[8];
  wcsncpy(buf, u"ab", 5);
  EXPECT_EQ(0, buf[2]);
  EXPECT_EQ(0, buf[4]);  // padded with NULs
  wcsncat(buf, u"cdef", 2);
  EXPECT_EQ("abcd", U8(buf));

  const WCHAR *s = u"a\\b\\c.txt";
  EXPECT_EQ(s + 1, wcschr(s, u'\\'));
  EXPECT_EQ(s + 3, wcsrchr(s, u'\\'));
  EXPECT_EQ(s + 9, wcschr(s, 0));
  EXPECT_EQ(nullptr, wcschr(s, u'z'));
  EXPECT_EQ(s + 5, wcsstr(s, u".txt"));
  EXPECT_EQ(s, wcsstr(s, u""));
  EXPECT_EQ(nullptr, wcsstr(s, u"txtx"));
  EXPECT_EQ(s + 5, wcspbrk(s, u".x"));
  EXPECT_EQ(2u, wcsspn(u"  x ", u" "));
  EXPECT_EQ(3u, wcscspn(u"abc,d", u",;"));
  EXPECT_EQ(3u, wcsnlen(u"abcdef", 3));

  WCHAR list[] = u",,one, two;;three,";
  WCHAR *ctx = nullptr;
  std::string got;
  for (WCHAR *t = wcstok_s(list, u",; ", &ctx); t; t = wcstok_s(nullptr, u",; ", &ctx)) got += U8(t) + "|";
  EXPECT_EQ("one|two|three|", got);

  WCHAR *dup = _wcsdup(u"copy");
  ASSERT_NE(nullptr, dup);
  EXPECT_EQ("copy", U8(dup));
  free(dup);
}

TEST_F(CrtStringTest, ComparisonFoldsOnlyAscii) {
  static const struct {
    const WCHAR *a;
    const WCHAR *b;
    int icmp;  // sign of _wcsicmp
    int cmp;   // sign of wcscmp
  } cases[] = {
      {u"ABC", u"abc", 0, -1},
      {u"Printer.EXE", u"printer.exe", 0, -1},
      {u"_", u"A", -1, 1},  // lower-cased: '_' (0x5F) < 'a' (0x61)
      {u"\u00C9", u"\u00E9", -1, -1},  // no folding beyond ASCII in the C locale
      {u"ab", u"abc", -1, -1},
      {u"\uFFFF", u"a", 1, 1},  // unsigned comparison
  };
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const auto &c : cases) {
    SCOPED_TRACE(U8(c.a) + " vs " + U8(c.b));
    EXPECT_EQ(c.icmp, sign(_wcsicmp(c.a, c.b)));
    EXPECT_EQ(c.cmp, sign(wcscmp(c.a, c.b)));
  }
  EXPECT_EQ(0, _wcsnicmp(u"USBPRINT\\x", u"usbprint\\y", 9));
  EXPECT_NE(0, _wcsnicmp(u"USBPRINT\\x", u"usbprint\\y", 10));
  EXPECT_EQ(0, wcsncmp(u"abX", u"abY", 2));
  EXPECT_EQ(0, _stricmp("MSPUB.EXE", "mspub.exe"));
  EXPECT_GT(_strnicmp("abd", "ABC", 3), 0);
  errno = 0;
  EXPECT_EQ(0x7FFFFFFF, _wcsicmp(nullptr, u"a"));
  EXPECT_EQ(EINVAL, errno);
}

TEST_F(CrtStringTest, CaseAndClasses) {
  WCHAR s[] = u"Caf\u00E9 x1";
  EXPECT_EQ("CAF\u00E9 X1", U8(_wcsupr(s)));
  EXPECT_EQ("caf\u00E9 x1", U8(_wcslwr(s)));
  WCHAR small[4] = {u'a', u'b', u'c', u'd'};
  EXPECT_EQ(EINVAL, _wcsupr_s(small, 4));  // not terminated within its size
  EXPECT_EQ(0, small[0]);
  EXPECT_EQ(u'A', towupper(u'a'));
  EXPECT_EQ(u'\u00E9', towupper(u'\u00E9'));
  EXPECT_EQ('Q', towupper('q'));  // a promoted char

  static const struct {
    WCHAR c;
    bool alpha, digit, space, xdigit, upper;
  } cases[] = {
      {u'a', true, false, false, true, false},   {u'G', true, false, false, false, true},
      {u'7', false, true, false, true, false},   {u' ', false, false, true, false, false},
      {u'\t', false, false, true, false, false}, {0x00A0, false, false, true, false, false},
      {0x00C9, true, false, false, false, true}, {0x00D7, false, false, false, false, false},
      {0x0416, true, false, false, false, true}, {0x4E2D, true, false, false, false, false},
      {0x3000, false, false, true, false, false}, {0xFF11, false, true, false, false, false},
      {u'_', false, false, false, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.c));
    EXPECT_EQ(c.alpha, iswalpha(c.c) != 0);
    EXPECT_EQ(c.digit, iswdigit(c.c) != 0);
    EXPECT_EQ(c.space, iswspace(c.c) != 0);
    EXPECT_EQ(c.xdigit, iswxdigit(c.c) != 0);
    EXPECT_EQ(c.upper, iswupper(c.c) != 0);
    EXPECT_EQ(c.alpha || c.digit, iswalnum(c.c) != 0);
  }
}

TEST_F(CrtStringTest, NumbersFromText) {
  static const struct {
    const WCHAR *text;
    int base;
    long long value;  // wcstol
    size_t end;       // characters consumed
    bool range;       // errno ERANGE
  } cases[] = {
      {u"  42xyz", 10, 42, 4, false},
      {u"-17", 10, -17, 3, false},
      {u"+5", 10, 5, 2, false},
      {u"0x1F", 0, 31, 4, false},
      {u"0x1F", 16, 31, 4, false},
      {u"017", 0, 15, 3, false},
      {u"0x", 0, 0, 1, false},
      {u"zz", 36, 1295, 2, false},
      {u"abc", 10, 0, 0, false},
      {u"2147483647", 10, 2147483647LL, 10, false},
      {u"2147483648", 10, 2147483647LL, 10, true},
      {u"-2147483648", 10, -2147483648LL, 11, false},
      {u"-99999999999", 10, -2147483648LL, 12, true},
      {u"\uFF11\uFF12", 10, 12, 2, false},  // full-width digits
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(U8(c.text));
    WCHAR *end = nullptr;
    errno = 0;
    EXPECT_EQ(c.value, wcstol(c.text, &end, c.base));
    EXPECT_EQ(c.end, static_cast<size_t>(end - c.text));
    EXPECT_EQ(c.range ? ERANGE : 0, errno);
  }
  EXPECT_EQ(1234, _wtoi(u" 1234 "));
  EXPECT_EQ(2147483647, _wtoi(u"99999999999"));
  EXPECT_EQ(-2147483647 - 1, _wtol(u"-99999999999"));
  EXPECT_EQ(0, _wtoi(u"printer"));
  EXPECT_EQ(9223372036854775807LL, _wtoi64(u"99999999999999999999"));
  EXPECT_EQ(-5000000000LL, _wtoi64(u"-5000000000"));
  EXPECT_EQ(0xFFFFFFFFu, wcstoul(u"-1", nullptr, 10));
  errno = 0;
  EXPECT_EQ(0xFFFFFFFFu, wcstoul(u"4294967296", nullptr, 10));
  EXPECT_EQ(ERANGE, errno);
  errno = 0;
  EXPECT_EQ(0, wcstol(u"12", nullptr, 1));
  EXPECT_EQ(EINVAL, errno);

  WCHAR *end = nullptr;
  EXPECT_DOUBLE_EQ(-1.5e3, wcstod(u" -1.5e3mm", &end));
  EXPECT_EQ(u'm', *end);
  EXPECT_DOUBLE_EQ(2.25, _wtof(u"2.25"));
  const WCHAR *none = u"x1";
  EXPECT_EQ(0.0, wcstod(none, &end));
  EXPECT_EQ(none, end);
}

TEST_F(CrtStringTest, NumbersToText) {
  WCHAR buf[72];
  EXPECT_EQ("-123", U8(_itow(-123, buf, 10)));
  EXPECT_EQ("ffffffff", U8(_itow(-1, buf, 16)));
  EXPECT_EQ("4294967295", U8(_ultow(0xFFFFFFFFu, buf, 10)));
  EXPECT_EQ("-9223372036854775808", U8(_i64tow(INT64_MIN, buf, 10)));
  EXPECT_EQ("1111111111111111111111111111111111111111111111111111111111111111", U8(_i64tow(-1, buf, 2)));
  EXPECT_EQ("zz", U8(_ultow(1295, buf, 36)));

  static const struct {
    int value;
    size_t size;
    int radix;
    errno_t result;
    const WCHAR *text;
  } cases[] = {
      {255, 4, 10, 0, u"255"},   {255, 3, 10, ERANGE, u""}, {-5, 3, 10, 0, u"-5"},
      {-5, 2, 10, ERANGE, u""},  {10, 8, 1, EINVAL, u""},   {10, 8, 37, EINVAL, u""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    buf[0] = u'#';
    EXPECT_EQ(c.result, _itow_s(c.value, buf, c.size, c.radix));
    EXPECT_EQ(U8(c.text), U8(buf));
  }
  EXPECT_EQ(EINVAL, _itow_s(1, nullptr, 4, 10));
  char a[16];
  EXPECT_STREQ("-42", _itoa(-42, a, 10));
  EXPECT_EQ(ERANGE, _itoa_s(12345, a, 5, 10));
}

TEST_F(CrtStringTest, NarrowSecureFunctions) {
  char buf[8];
  EXPECT_EQ(0, strcpy_s(buf, "abc"));
  EXPECT_EQ(0, strcat_s(buf, "def"));
  EXPECT_STREQ("abcdef", buf);
  EXPECT_EQ(ERANGE, strcat_s(buf, "gh"));
  EXPECT_STREQ("", buf);
  EXPECT_EQ(STRUNCATE, strncpy_s(buf, "0123456789", _TRUNCATE));
  EXPECT_STREQ("0123456", buf);
  char *dup = _strdup("x");
  EXPECT_STREQ("x", dup);
  free(dup);
  char up[] = "mixed Case";
  EXPECT_STREQ("MIXED CASE", _strupr(up));
}

TEST_F(CrtStringTest, MultibyteOfTheCLocale) {
  char out[8];
  EXPECT_EQ(3u, wcstombs(out, u"a\u00E9b", sizeof out));
  EXPECT_STREQ("a\xE9" "b", out);
  EXPECT_EQ(3u, wcstombs(nullptr, u"abc", 0));
  EXPECT_EQ(static_cast<size_t>(-1), wcstombs(out, u"\u20AC", sizeof out));
  WCHAR w[8];
  EXPECT_EQ(2u, mbstowcs(w, "\xE9z", 8));
  EXPECT_EQ(0x00E9, w[0]);
  EXPECT_EQ(0, w[2]);
}

}  // namespace
