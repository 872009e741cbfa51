// user32 text functions: case mapping in both forms, stepping, classes and wsprintf.
#include <gtest/gtest.h>

#include <string>

#include "windows.h"
#include "winplat/text.h"
#include "wintest/test_root.h"

namespace {

class User32TextTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

TEST_F(User32TextTest, CaseMappingOfStringsAndSingleCharacters) {
  WCHAR s[] = u"caf\u00E9 \u0434\u0436 x1";
  EXPECT_EQ(s, CharUpperW(s));
  EXPECT_EQ(u"CAF\u00C9 \u0414\u0416 X1", std::u16string(s));
  EXPECT_EQ(s, CharLowerW(s));
  EXPECT_EQ(u"caf\u00E9 \u0434\u0436 x1", std::u16string(s));

  static const struct {
    WCHAR in, upper, lower;
  } chars[] = {
      {u'a', u'A', u'a'}, {u'Z', u'Z', u'z'}, {0x00E9, 0x00C9, 0x00E9}, {0x00FF, 0x0178, 0x00FF},
      {0x0451, 0x0401, 0x0451}, {u'1', u'1', u'1'},
  };
  for (const auto &c : chars) {
    SCOPED_TRACE(static_cast<int>(c.in));
    EXPECT_EQ(c.upper, LOWORD(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(c.in)))));
    EXPECT_EQ(c.lower, LOWORD(CharLowerW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(c.in)))));
    EXPECT_EQ(0, HIWORD(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(c.in)))));
  }

  WCHAR buf[] = {u'a', 0, u'b', u'c'};
  EXPECT_EQ(3u, CharUpperBuffW(buf, 3));  // goes past the NUL
  EXPECT_EQ(u'A', buf[0]);
  EXPECT_EQ(u'B', buf[2]);
  EXPECT_EQ(u'c', buf[3]);
  EXPECT_EQ(2u, CharLowerBuffW(buf, 2));
  EXPECT_EQ(u'a', buf[0]);
  EXPECT_EQ(0u, CharUpperBuffW(nullptr, 5));
}

TEST_F(User32TextTest, SteppingAndClasses) {
  const WCHAR *s = u"ab";
  EXPECT_EQ(s + 1, CharNextW(s));
  EXPECT_EQ(s + 2, CharNextW(s + 2));  // stays on the NUL
  EXPECT_EQ(s + 1, CharPrevW(s, s + 2));
  EXPECT_EQ(s, CharPrevW(s, s));

  static const struct {
    WCHAR c;
    BOOL alpha, alnum, upper;
  } cases[] = {
      {u'a', TRUE, TRUE, FALSE}, {u'Q', TRUE, TRUE, TRUE},    {u'5', FALSE, TRUE, FALSE},
      {u'-', FALSE, FALSE, FALSE}, {0x00C4, TRUE, TRUE, TRUE}, {0x0436, TRUE, TRUE, FALSE},
      {0x65E5, TRUE, TRUE, FALSE}, {u' ', FALSE, FALSE, FALSE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.c));
    EXPECT_EQ(c.alpha, IsCharAlphaW(c.c));
    EXPECT_EQ(c.alnum, IsCharAlphaNumericW(c.c));
    EXPECT_EQ(c.upper, IsCharUpperW(c.c));
  }
}

TEST_F(User32TextTest, Wsprintf) {
  WCHAR out[1100];
  EXPECT_EQ(20, wsprintfW(out, u"%s:%d:%04X:%S:%c", u"name", -5, 0xBEEFu, "ansi\xE9", u'z'));
  EXPECT_EQ(u"name:-5:BEEF:ansi\u00E9:z", std::u16string(out));
  EXPECT_EQ(4, wsprintfW(out, u"%ld%%", 123L));
  EXPECT_EQ(u"123%", std::u16string(out));
  // No floating point: the conversion character is copied.
  EXPECT_EQ(3, wsprintfW(out, u"<%f>", 1.5));
  EXPECT_EQ(u"<f>", std::u16string(out));
  EXPECT_EQ(6, wsprintfW(out, u"%s", static_cast<LPCWSTR>(nullptr)));
  // At most 1023 characters and the NUL.
  std::u16string longText(2000, u'x');
  out[1023] = u'#';
  EXPECT_EQ(1023, wsprintfW(out, u"%s", longText.c_str()));
  EXPECT_EQ(0, out[1023]);
  char narrow[32];
  EXPECT_EQ(7, wsprintfA(narrow, "%s=%u %S", "k", 42u, u"\u00FCb"));
  EXPECT_STREQ("k=42 \xFC" "b", narrow);
}

}  // namespace
