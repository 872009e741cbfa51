// The printf family: the conversion table in wide and narrow output, and each entry point's truncation rules.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "windows.h"
#include "winplat/text.h"
#include "wintest/test_root.h"

namespace {

// Narrow output and arguments are Windows-1252 (the test root's ANSI page); results are compared
// as UTF-8.
std::string FromAnsi(const char *s, int n) { return winplat::ToUtf8(winplat::FromAnsi(std::string_view(s, n))); }
std::string Ansi(const char *utf8) { return winplat::ToAnsi(winplat::FromUtf8(utf8)); }

enum Kind {
  kInt,         // int (or the width for '*' first)
  kLongLong,    // long long
  kDouble,      // double
  kOwnText,     // the function's own width: wide in wide functions, narrow in narrow ones
  kOtherText,   // the other width (%S)
  kNarrowText,  // always narrow (%hs)
  kWideText,    // always wide (%ls, %ws)
  kOwnChar,     // a character of the function's own width, promoted to int
  kOtherChar,   // a character of the other width
  kNullText,
  kPointer,
};

struct Row {
  const char *format;  // ASCII
  Kind kind;
  long long i;
  double d;
  const char *text;    // UTF-8
  const char *wide;    // expected output of the wide function, nullptr for -1
  const char *narrow;  // expected output of the narrow function when it differs from |wide|
  int star = INT32_MIN;  // when set, passed first for a '*'
};

template <typename C, typename Fn>
int Call(const Row &r, Fn fn) {
  constexpr bool kWide = std::is_same_v<C, WCHAR>;
  std::u16string wtext = winplat::FromUtf8(r.text ? r.text : "");
  std::string atext = Ansi(r.text ? r.text : "");
  auto run = [&](auto arg) { return r.star != INT32_MIN ? fn(r.star, arg) : fn(arg); };
  switch (r.kind) {
    case kInt: return run(static_cast<int>(r.i));
    case kLongLong: return run(r.i);
    case kDouble: return run(r.d);
    case kOwnText: return kWide ? run(static_cast<const void *>(wtext.c_str())) : run(static_cast<const void *>(atext.c_str()));
    case kOtherText: return kWide ? run(static_cast<const void *>(atext.c_str())) : run(static_cast<const void *>(wtext.c_str()));
    case kNarrowText: return run(atext.c_str());
    case kWideText: return run(wtext.c_str());
    case kOwnChar: return kWide ? run(static_cast<int>(wtext[0])) : run(static_cast<int>(static_cast<unsigned char>(atext[0])));
    case kOtherChar: return kWide ? run(static_cast<int>(static_cast<unsigned char>(atext[0]))) : run(static_cast<int>(wtext[0]));
    case kNullText: return run(static_cast<const void *>(nullptr));
    case kPointer: return run(reinterpret_cast<void *>(static_cast<uintptr_t>(r.i)));
  }
  return -2;
}

class PrintfTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

TEST_F(PrintfTest, ConversionTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Row rows[] = {
      {"%d", kInt, 42, 0, nullptr, "42", nullptr},
      {"[%5d]", kInt, 42, 0, nullptr, "[   42]", nullptr},
      {"[%-5d]", kInt, 42, 0, nullptr, "[42   ]", nullptr},
      {"[%05d]", kInt, -42, 0, nullptr, "[-0042]", nullptr},
      {"[%+d]", kInt, 5, 0, nullptr, "[+5]", nullptr},
      {"[% d]", kInt, 5, 0, nullptr, "[ 5]", nullptr},
      {"[%.3d]", kInt, 7, 0, nullptr, "[007]", nullptr},
      {"[%06.3d]", kInt, 7, 0, nullptr, "[   007]", nullptr},
      {"[%.0d]", kInt, 0, 0, nullptr, "[]", nullptr},
      {"%i", kInt, -2147483647 - 1, 0, nullptr, "-2147483648", nullptr},
      {"%u", kInt, -1, 0, nullptr, "4294967295", nullptr},
      {"%x", kInt, 255, 0, nullptr, "ff", nullptr},
      {"%#X", kInt, 255, 0, nullptr, "0XFF", nullptr},
      {"%#x", kInt, 0, 0, nullptr, "0", nullptr},
      {"%#o", kInt, 8, 0, nullptr, "010", nullptr},
      {"%ld", kInt, -1, 0, nullptr, "-1", nullptr},
      {"%lu", kInt, -1, 0, nullptr, "4294967295", nullptr},
      {"%hd", kInt, 70000, 0, nullptr, "4464", nullptr},
      {"%hhu", kInt, 257, 0, nullptr, "1", nullptr},
      {"%I32d", kInt, -3, 0, nullptr, "-3", nullptr},
      {"%I64d", kLongLong, -5000000000LL, 0, nullptr, "-5000000000", nullptr},
      {"%I64X", kLongLong, 0x123456789ALL, 0, nullptr, "123456789A", nullptr},
      {"%lld", kLongLong, 9000000000LL, 0, nullptr, "9000000000", nullptr},
      {"%Iu", kLongLong, 1LL << 40, 0, nullptr, "1099511627776", nullptr},
      {"%zu", kLongLong, 1LL << 33, 0, nullptr, "8589934592", nullptr},
      {"%p", kPointer, 0xABCD, 0, nullptr, "000000000000ABCD", nullptr},
      {"100%%", kInt, 0, 0, nullptr, "100%", nullptr},
      {"[%*d]", kInt, 7, 0, nullptr, "[   7]", nullptr, 4},
      {"[%*d]", kInt, 7, 0, nullptr, "[7   ]", nullptr, -4},
      {"[%.*f]", kDouble, 0, 2.26, nullptr, "[2.3]", nullptr, 1},
      {"%c", kOwnChar, 0, 0, "\u00E9", "\u00E9", nullptr},
      {"%C", kOtherChar, 0, 0, "\u20AC", "\u20AC", nullptr},
      {"%hc", kInt, 'q', 0, nullptr, "q", nullptr},
      {"[%3c]", kInt, 'q', 0, nullptr, "[  q]", nullptr},
      {"%s", kOwnText, 0, 0, "caf\u00E9", "caf\u00E9", nullptr},
      {"%S", kOtherText, 0, 0, "caf\u00E9 \u20AC", "caf\u00E9 \u20AC", nullptr},
      {"%hs", kNarrowText, 0, 0, "\u00FCber", "\u00FCber", nullptr},
      {"%ls", kWideText, 0, 0, "\u00FCber", "\u00FCber", nullptr},
      {"%ws", kWideText, 0, 0, "wide", "wide", nullptr},
      {"%ls", kWideText, 0, 0, "\u4E2D", "\u4E2D", "?"},  // no 1252 form
      {"[%5s]", kOwnText, 0, 0, "ab", "[   ab]", nullptr},
      {"[%-5s]", kOwnText, 0, 0, "ab", "[ab   ]", nullptr},
      {"[%05s]", kOwnText, 0, 0, "ab", "[000ab]", nullptr},
      {"[%.2s]", kOwnText, 0, 0, "abcdef", "[ab]", nullptr},
      {"[%.2S]", kOtherText, 0, 0, "abcdef", "[ab]", nullptr},
      {"%s", kNullText, 0, 0, nullptr, "(null)", nullptr},
      {"%.3S", kNullText, 0, 0, nullptr, "(nu", nullptr},
      {"%e", kDouble, 0, 12345.678, nullptr, "1.234568e+04", nullptr},
      {"%E", kDouble, 0, 0.00012, nullptr, "1.200000E-04", nullptr},
      {"%.2f", kDouble, 0, 3.14159, nullptr, "3.14", nullptr},
      {"[%10.3f]", kDouble, 0, 3.14159, nullptr, "[     3.142]", nullptr},
      {"[%-8.1f]", kDouble, 0, 2.5e1, nullptr, "[25.0    ]", nullptr},
      {"[%010.2f]", kDouble, 0, -3.14159, nullptr, "[-000003.14]", nullptr},
      {"%+.1f", kDouble, 0, 1.0, nullptr, "+1.0", nullptr},
      {"%g", kDouble, 0, 0.0001, nullptr, "0.0001", nullptr},
      {"%g", kDouble, 0, 0.00001, nullptr, "1e-05", nullptr},
      {"%G", kDouble, 0, 1e20, nullptr, "1E+20", nullptr},
      {"%#.0f", kDouble, 0, 3.0, nullptr, "3.", nullptr},
      {"%a", kDouble, 0, 1.0, nullptr, "0x1.0000000000000p+0", nullptr},
      {"%.1a", kDouble, 0, 1.5, nullptr, "0x1.8p+0", nullptr},
      {"%f", kDouble, 0, inf, nullptr, "inf", nullptr},
      {"%F", kDouble, 0, -inf, nullptr, "-INF", nullptr},
      {"[%6f]", kDouble, 0, nan, nullptr, "[   nan]", nullptr},
      {"%f", kDouble, 0, -nan, nullptr, "-nan(ind)", nullptr},
      {"%Lf", kDouble, 0, 0.5, nullptr, "0.500000", nullptr},
      {"%y", kInt, 0, 0, nullptr, nullptr, nullptr},
      {"%n", kInt, 0, 0, nullptr, nullptr, nullptr},
      {"50%", kInt, 0, 0, nullptr, nullptr, nullptr},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.format);
    std::u16string wfmt(r.format, r.format + strlen(r.format));
    WCHAR wbuf[128];
    int n = Call<WCHAR>(r, [&](auto... a) { return _snwprintf(wbuf, 128, wfmt.c_str(), a...); });
    if (!r.wide) {
      EXPECT_EQ(-1, n);
    } else {
      ASSERT_GE(n, 0);
      EXPECT_EQ(r.wide, winplat::ToUtf8(winplat::wstring_view(wbuf, n)));
      EXPECT_EQ(n, Call<WCHAR>(r, [&](auto... a) { return _scwprintf(wfmt.c_str(), a...); }));
    }
    char abuf[128];
    n = Call<char>(r, [&](auto... a) { return _snprintf(abuf, 128, r.format, a...); });
    const char *narrow = r.narrow ? r.narrow : r.wide;
    if (!narrow) {
      EXPECT_EQ(-1, n);
    } else {
      ASSERT_GE(n, 0);
      EXPECT_EQ(narrow, FromAnsi(abuf, n));
    }
  }
}

TEST_F(PrintfTest, TruncationRules) {
  enum Fn { kSnprintf, kSprintfIso, kSprintfS, kSnprintfS };
  static const struct {
    const char *name;
    Fn fn;
    size_t size;
    size_t count;  // for _snwprintf_s
    int result;
    const char *text;  // buffer contents up to the NUL, or the first |size| units when none
    bool terminated;
    int err;  // errno, 0 when not set
  } cases[] = {
      {"snprintf room", kSnprintf, 6, 0, 5, "hello", true, 0},
      {"snprintf exact: no NUL", kSnprintf, 5, 0, 5, "hello", false, 0},
      {"snprintf cut", kSnprintf, 4, 0, -1, "hell", false, 0},
      {"iso room", kSprintfIso, 6, 0, 5, "hello", true, 0},
      {"iso cut", kSprintfIso, 5, 0, -1, "hell", true, 0},
      {"secure room", kSprintfS, 6, 0, 5, "hello", true, 0},
      {"secure too small", kSprintfS, 5, 0, -1, "", true, ERANGE},
      {"counted truncate", kSnprintfS, 5, _TRUNCATE, -1, "hell", true, 0},
      {"counted truncate fits", kSnprintfS, 6, _TRUNCATE, 5, "hello", true, 0},
      {"counted by count", kSnprintfS, 10, 3, -1, "hel", true, 0},
      {"counted count fits", kSnprintfS, 10, 5, 5, "hello", true, 0},
      {"counted buffer too small", kSnprintfS, 5, 10, -1, "", true, ERANGE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Wide.
    WCHAR w[16];
    std::fill(std::begin(w), std::end(w), u'#');
    errno = 0;
    int n = c.fn == kSnprintf     ? _snwprintf(w, c.size, u"%ls", u"hello")
            : c.fn == kSprintfIso ? swprintf(w, c.size, u"%ls", u"hello")
            : c.fn == kSprintfS   ? swprintf_s(w, c.size, u"%ls", u"hello")
                                  : _snwprintf_s(w, c.size, c.count, u"%ls", u"hello");
    EXPECT_EQ(c.result, n);
    EXPECT_EQ(c.err, errno);
    size_t len = strlen(c.text);
    EXPECT_EQ(c.text, winplat::ToUtf8(winplat::wstring_view(w, len)));
    EXPECT_EQ(c.terminated ? u'\0' : u'#', w[len]);
    // Narrow: the same rules.
    char a[16];
    std::fill(std::begin(a), std::end(a), '#');
    errno = 0;
    n = c.fn == kSnprintf     ? _snprintf(a, c.size, "%s", "hello")
        : c.fn == kSprintfIso ? -2
        : c.fn == kSprintfS   ? sprintf_s(a, c.size, "%s", "hello")
                              : _snprintf_s(a, c.size, c.count, "%s", "hello");
    if (n == -2) continue;
    EXPECT_EQ(c.result, n);
    EXPECT_EQ(c.err, errno);
    EXPECT_EQ(c.text, std::string(a, len));
    EXPECT_EQ(c.terminated ? '\0' : '#', a[len]);
  }
}

TEST_F(PrintfTest, LengthsAndArgumentErrors) {
  EXPECT_EQ(11, _snwprintf(nullptr, 0, u"%d-%s", 12345, u"abcde"));
  EXPECT_EQ(11, _scwprintf(u"%d-%s", 12345, u"abcde"));
  EXPECT_EQ(3, _scprintf("%S", u"abc"));
  errno = 0;
  EXPECT_EQ(-1, _snwprintf(nullptr, 4, u"x"));
  EXPECT_EQ(EINVAL, errno);
  WCHAR w[8] = {u'#'};
  errno = 0;
  EXPECT_EQ(-1, swprintf_s(w, 8, nullptr));
  EXPECT_EQ(EINVAL, errno);
  EXPECT_EQ(0, w[0]);
  EXPECT_EQ(-1, swprintf_s(w, 8, u"%q"));
  EXPECT_EQ(0, w[0]);
  // The legacy form without a count, and the array forms of the secure functions.
  WCHAR big[32];
  EXPECT_EQ(7, swprintf(big, u"%s=%d", u"key", 123));
  EXPECT_EQ(u"key=123", std::u16string(big));
  WCHAR four[4];
  EXPECT_EQ(-1, swprintf_s(four, u"%d", 12345));
  EXPECT_EQ(3, _snwprintf_s(four, _TRUNCATE, u"%d", 123));
  char narrow[4];
  EXPECT_EQ(-1, _snprintf_s(narrow, _TRUNCATE, "%d", 12345));
  EXPECT_STREQ("123", narrow);
}

TEST(PrintfAnsiTest, NarrowTextMeetsWideTextThroughTheAnsiPage) {
  wintest::TestRoot root(std::map<std::string, std::string>{{"ACP", "1251"}});
  WCHAR w[8];
  ASSERT_EQ(2, _snwprintf(w, 8, u"%S", "\xC0\xC1"));
  EXPECT_EQ(0x0410, w[0]);
  EXPECT_EQ(0x0411, w[1]);
  char a[8];
  ASSERT_EQ(1, _snprintf(a, 8, "%C", 0x0416));
  EXPECT_EQ('\xC6', a[0]);
}

}  // namespace
