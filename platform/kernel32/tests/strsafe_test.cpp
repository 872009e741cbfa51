// strsafe: results and destination contents of the copy, concatenation, length and printf functions.
#include <gtest/gtest.h>

#include <string>

#include "windows.h"
#include "strsafe.h"
#include "winplat/text.h"
#include "wintest/test_root.h"

namespace {

class StrSafeTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

TEST_F(StrSafeTest, CopyCatAndPrintf) {
  enum Op { kCopy, kCopyN, kCat, kPrintf, kCbCopy, kCbCat, kCbPrintf };
  static const struct {
    const char *name;
    Op op;
    const WCHAR *initial;
    size_t size;  // characters, or bytes for the Cb forms
    const WCHAR *src;
    size_t count;  // StringCchCopyNW
    HRESULT hr;
    const WCHAR *after;
  } cases[] = {
      {"copy fits", kCopy, u"", 6, u"hello", 0, S_OK, u"hello"},
      {"copy cut", kCopy, u"", 5, u"hello", 0, STRSAFE_E_INSUFFICIENT_BUFFER, u"hell"},
      {"copy zero size", kCopy, u"keep", 0, u"x", 0, STRSAFE_E_INVALID_PARAMETER, u"keep"},
      {"copy huge size", kCopy, u"keep", size_t(STRSAFE_MAX_CCH) + 1, u"x", 0, STRSAFE_E_INVALID_PARAMETER, u""},
      {"copyn part", kCopyN, u"", 8, u"hello", 3, S_OK, u"hel"},
      {"copyn cut", kCopyN, u"", 3, u"hello", 4, STRSAFE_E_INSUFFICIENT_BUFFER, u"he"},
      {"copyn count exactly fits", kCopyN, u"", 3, u"hello", 2, S_OK, u"he"},
      {"cat fits", kCat, u"ab", 5, u"cd", 0, S_OK, u"abcd"},
      {"cat cut", kCat, u"ab", 4, u"cde", 0, STRSAFE_E_INSUFFICIENT_BUFFER, u"abc"},
      {"cat into full", kCat, u"abc", 4, u"", 0, S_OK, u"abc"},
      {"cat unterminated", kCat, u"abcd", 4, u"x", 0, STRSAFE_E_INVALID_PARAMETER, u"abcd"},
      {"printf fits", kPrintf, u"", 6, u"hello", 0, S_OK, u"hello"},
      {"printf cut", kPrintf, u"", 5, u"hello", 0, STRSAFE_E_INSUFFICIENT_BUFFER, u"hell"},
      {"printf zero size", kPrintf, u"keep", 0, u"x", 0, STRSAFE_E_INVALID_PARAMETER, u"keep"},
      {"cb copy", kCbCopy, u"", 10, u"hello", 0, STRSAFE_E_INSUFFICIENT_BUFFER, u"hell"},
      {"cb copy odd size", kCbCopy, u"", 13, u"hello", 0, S_OK, u"hello"},
      {"cb cat", kCbCat, u"a", 8, u"bcd", 0, STRSAFE_E_INSUFFICIENT_BUFFER, u"abc"},
      {"cb printf", kCbPrintf, u"", 12, u"hello", 0, S_OK, u"hello"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    WCHAR buf[16];
    std::fill(std::begin(buf), std::end(buf), u'#');
    std::u16string init(c.initial);
    std::copy(init.begin(), init.end(), buf);
    if (init.size() < 16 && c.op != kCat) buf[init.size()] = 0;
    if (c.op == kCat && init.size() < c.size) buf[init.size()] = 0;
    HRESULT hr = E_FAIL;
    switch (c.op) {
      case kCopy: hr = StringCchCopyW(buf, c.size, c.src); break;
      case kCopyN: hr = StringCchCopyNW(buf, c.size, c.src, c.count); break;
      case kCat: hr = StringCchCatW(buf, c.size, c.src); break;
      case kPrintf: hr = StringCchPrintfW(buf, c.size, u"%s", c.src); break;
      case kCbCopy: hr = StringCbCopyW(buf, c.size, c.src); break;
      case kCbCat: hr = StringCbCatW(buf, c.size, c.src); break;
      case kCbPrintf: hr = StringCbPrintfW(buf, c.size, u"%s", c.src); break;
    }
    EXPECT_EQ(c.hr, hr);
    std::u16string after(c.after);
    EXPECT_EQ(winplat::ToUtf8(after), winplat::ToUtf8(winplat::wstring_view(buf, after.size())));
    if (!(c.op == kCat && FAILED(c.hr) && c.hr == STRSAFE_E_INVALID_PARAMETER) && c.size != 0) {
      EXPECT_EQ(0, buf[after.size()]) << "not terminated";
    }
  }
}

TEST_F(StrSafeTest, Length) {
  size_t n = 99;
  EXPECT_EQ(S_OK, StringCchLengthW(u"abc", 4, &n));
  EXPECT_EQ(3u, n);
  n = 99;
  EXPECT_EQ(STRSAFE_E_INVALID_PARAMETER, StringCchLengthW(u"abc", 3, &n));
  EXPECT_EQ(0u, n);
  EXPECT_EQ(STRSAFE_E_INVALID_PARAMETER, StringCchLengthW(nullptr, 3, &n));
  EXPECT_EQ(STRSAFE_E_INVALID_PARAMETER, StringCchLengthW(u"a", size_t(STRSAFE_MAX_CCH) + 1, &n));
  EXPECT_EQ(S_OK, StringCbLengthW(u"abc", 8, &n));
  EXPECT_EQ(6u, n);
  EXPECT_EQ(S_OK, StringCchLengthA("ab", 3, nullptr));
}

TEST_F(StrSafeTest, NarrowForms) {
  char a[6];
  EXPECT_EQ(S_OK, StringCchCopyA(a, 6, "abc"));
  EXPECT_EQ(STRSAFE_E_INSUFFICIENT_BUFFER, StringCchCatA(a, 6, "def"));
  EXPECT_STREQ("abcde", a);
  EXPECT_EQ(STRSAFE_E_INSUFFICIENT_BUFFER, StringCchPrintfA(a, 6, "%d-%S", 42, u"xyz"));
  EXPECT_STREQ("42-xy", a);
  EXPECT_EQ(S_OK, StringCbPrintfA(a, 6, "%hs", "ok"));
  EXPECT_STREQ("ok", a);
  WCHAR w[8];
  EXPECT_EQ(S_OK, StringCchPrintfW(w, 8, u"%S:%d", "ab", 7));
  EXPECT_EQ(u"ab:7", std::u16string(w));
  EXPECT_EQ(STRSAFE_E_INVALID_PARAMETER, StringCchPrintfW(w, 8, u"%y"));
  EXPECT_EQ(0, w[0]);
}

}  // namespace
