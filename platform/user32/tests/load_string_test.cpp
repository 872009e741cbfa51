// LoadStringW on the test program's string table: copies, truncation, the pointer form, misses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "windows.h"
#include "wintest/test_root.h"

namespace {

class LoadStringTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

TEST_F(LoadStringTest, CopiesAndTruncates) {
  static const struct {
    UINT id;
    int size;
    int result;
    const char16_t *text;  // buffer afterwards; nullptr: left untouched
    DWORD error;           // 0xdeadbeef: last error untouched
  } cases[] = {
      {1, 100, 5, u"Hello", 0xdeadbeef},
      {1, 6, 5, u"Hello", 0xdeadbeef},
      {1, 5, 4, u"Hell", 0xdeadbeef},
      {1, 1, 0, u"", 0xdeadbeef},
      {17, 100, 12, u"Second block", 0xdeadbeef},
      {4000, 100, 6, u"Wide \u263a", 0xdeadbeef},
      {2, 100, 0, u"", 0xdeadbeef},   // empty string in the table
      {3, 100, 0, u"", 0xdeadbeef},   // no string 3 in block 1
      {16, 100, 0, u"", 0xdeadbeef},  // block 2 has string 17 only
      {33, 100, 0, nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},  // no block 3
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + "/" + std::to_string(c.size));
    WCHAR buffer[100];
    for (WCHAR &w : buffer) w = u'x';
    SetLastError(0xdeadbeef);
    EXPECT_EQ(c.result, LoadStringW(nullptr, c.id, buffer, c.size));
    EXPECT_EQ(c.error, GetLastError());
    if (c.text) {
      EXPECT_EQ(std::u16string(c.text), std::u16string(buffer));
    } else {
      EXPECT_EQ(u'x', buffer[0]);
    }
    if (c.size < 100) {
      EXPECT_EQ(u'x', buffer[c.size]);  // nothing written past the buffer
    }
  }
}

TEST_F(LoadStringTest, ZeroSizeGivesPointerIntoTheTable) {
  const WCHAR *text = nullptr;
  EXPECT_EQ(12, LoadStringW(nullptr, 17, reinterpret_cast<LPWSTR>(&text), 0));
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(u"Second block", std::u16string(text, 12));
  // Not NUL-terminated: the next string's length word follows (string 18 is empty).
  EXPECT_EQ(0, text[12]);
  const WCHAR *again = nullptr;
  EXPECT_EQ(12, LoadStringW(nullptr, 17, reinterpret_cast<LPWSTR>(&again), 0));
  EXPECT_EQ(text, again);

  SetLastError(0xdeadbeef);
  EXPECT_EQ(0, LoadStringW(nullptr, 1, nullptr, 10));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST_F(LoadStringTest, FollowsTheUiLanguage) {
  wintest::TestRoot german(std::map<std::string, std::string>{{"UILanguage", "0407"}});
  WCHAR buffer[32];
  EXPECT_EQ(5, LoadStringW(nullptr, 1, buffer, 32));
  EXPECT_EQ(u"Hallo", std::u16string(buffer));
  // Block 2 exists in English only.
  EXPECT_EQ(12, LoadStringW(nullptr, 17, buffer, 32));
  EXPECT_EQ(u"Second block", std::u16string(buffer));
}

}  // namespace
