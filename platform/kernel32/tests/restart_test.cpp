// Restart registration: what a process registers, as this and other processes read it.
#include <gtest/gtest.h>

#include <string>

#include "windows.h"
#include "wintest/test_root.h"

namespace {

TEST(RestartTest, RegisteredCommandLineIsReadBack) {
  wintest::TestRoot root;
  WCHAR line[64];
  DWORD size = 64, flags = 0xdeadbeef;
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), GetApplicationRestartSettings(GetCurrentProcess(), line, &size, &flags));

  EXPECT_EQ(E_INVALIDARG, RegisterApplicationRestart(u"/RESTART", 0x10));
  std::u16string tooLong(RESTART_MAX_CMD_LINE, u'x');
  EXPECT_EQ(E_INVALIDARG, RegisterApplicationRestart(tooLong.c_str(), 0));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), GetApplicationRestartSettings(GetCurrentProcess(), line, &size, &flags));

  ASSERT_EQ(S_OK, RegisterApplicationRestart(u"/RESTART", RESTART_NO_PATCH));
  size = 3;
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER),
            GetApplicationRestartSettings(GetCurrentProcess(), line, &size, &flags));
  EXPECT_EQ(9u, size);
  size = 64;
  ASSERT_EQ(S_OK, GetApplicationRestartSettings(GetCurrentProcess(), line, &size, &flags));
  EXPECT_EQ(std::u16string(u"/RESTART"), line);
  EXPECT_EQ(9u, size);
  EXPECT_EQ(static_cast<DWORD>(RESTART_NO_PATCH), flags);

  // A second registration replaces the first; unregistering removes it.
  ASSERT_EQ(S_OK, RegisterApplicationRestart(u"-again", 0));
  size = 64;
  ASSERT_EQ(S_OK, GetApplicationRestartSettings(GetCurrentProcess(), line, &size, &flags));
  EXPECT_EQ(std::u16string(u"-again"), line);
  EXPECT_EQ(0u, flags);
  EXPECT_EQ(S_OK, UnregisterApplicationRestart());
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), GetApplicationRestartSettings(GetCurrentProcess(), line, &size, &flags));
  EXPECT_EQ(E_INVALIDARG, GetApplicationRestartSettings(GetCurrentProcess(), line, nullptr, &flags));
}

}  // namespace
