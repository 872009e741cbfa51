// GetUserNameW/A: the machine root's user and the size rules.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "windows.h"
#include "wintest/test_root.h"

namespace {

TEST(UserNameTest, SizeRulesCountTheNul) {
  wintest::TestRoot root(std::map<std::string, std::string>{{"UserName", "Jürgen"}});
  WCHAR buf[UNLEN + 1];
  DWORD size = 3;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetUserNameW(buf, &size));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  EXPECT_EQ(7u, size);
  size = 0;
  EXPECT_FALSE(GetUserNameW(nullptr, &size));
  EXPECT_EQ(7u, size);
  size = 7;
  ASSERT_TRUE(GetUserNameW(buf, &size));
  EXPECT_EQ(7u, size);
  EXPECT_EQ(std::u16string(u"Jürgen"), buf);

  char a[16];
  DWORD asize = 6;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetUserNameA(a, &asize));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  EXPECT_EQ(7u, asize);
  asize = sizeof a;
  ASSERT_TRUE(GetUserNameA(a, &asize));
  EXPECT_EQ(7u, asize);
  EXPECT_STREQ("J\xFCrgen", a);
}

}  // namespace
