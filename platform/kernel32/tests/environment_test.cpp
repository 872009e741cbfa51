// The Windows environment block: what a root gives, the size rules, expansion and the hand-over to
// a child process.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <map>
#include <string>

#include "windows.h"
#include "winplat/environment.h"
#include "wintest/test_root.h"

namespace {

using Settings = std::map<std::string, std::string>;

std::u16string Var(const char16_t *name) {
  WCHAR buf[1024];
  SetLastError(0xdeadbeef);
  DWORD n = GetEnvironmentVariableW(name, buf, ARRAYSIZE(buf));
  if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return u"<unset>";
  return std::u16string(buf, n);
}

// The block is made once per process, so each kind of root is its own test.
struct RootKind {
  const char *name;
  const char *architecture;
  bool process32;
  const char16_t *programFiles, *commonProgramFiles, *programFilesX86, *programW6432, *processorArchitecture;
};

void PrintTo(const RootKind &k, std::ostream *os) { *os << k.name; }

class DefaultEnvironmentTest : public ::testing::TestWithParam<RootKind> {};

TEST_P(DefaultEnvironmentTest, MadeFromTheRoot) {
  const RootKind &k = GetParam();
  if (k.process32)
    setenv("WIN_PROCESS_BITS", "32", 1);
  else
    unsetenv("WIN_PROCESS_BITS");
  unsetenv(winplat::kEnvironmentHostVar);
  wintest::TestRoot root(
      Settings{{"UserName", "Anna"}, {"ComputerName", "Büro-3"}, {"Architecture", k.architecture}, {"ProcessorCount", "6"}});

  static const struct {
    const char16_t *name, *value;
  } fixed[] = {
      {u"APPDATA", u"C:\\Users\\Anna\\AppData\\Roaming"},
      {u"LOCALAPPDATA", u"C:\\Users\\Anna\\AppData\\Local"},
      {u"TEMP", u"C:\\Users\\Anna\\AppData\\Local\\Temp"},
      {u"tmp", u"C:\\Users\\Anna\\AppData\\Local\\Temp"},
      {u"USERPROFILE", u"C:\\Users\\Anna"},
      {u"HOMEDRIVE", u"C:"},
      {u"HOMEPATH", u"\\Users\\Anna"},
      {u"PUBLIC", u"C:\\Users\\Public"},
      {u"ALLUSERSPROFILE", u"C:\\ProgramData"},
      {u"ProgramData", u"C:\\ProgramData"},
      {u"windir", u"C:\\Windows"},
      {u"SystemRoot", u"C:\\Windows"},
      {u"SystemDrive", u"C:"},
      {u"USERNAME", u"Anna"},
      {u"COMPUTERNAME", u"BÜRO-3"},
      {u"USERDOMAIN", u"BÜRO-3"},
      {u"OS", u"Windows_NT"},
      {u"ComSpec", u"C:\\Windows\\system32\\cmd.exe"},
      {u"NUMBER_OF_PROCESSORS", u"6"},
      {u"PATHEXT", u".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC"},
  };
  for (const auto &f : fixed) {
    SCOPED_TRACE(winplat::ToUtf8(f.name));
    EXPECT_EQ(f.value, Var(f.name));
  }
  EXPECT_EQ(k.programFiles, Var(u"ProgramFiles"));
  EXPECT_EQ(k.commonProgramFiles, Var(u"CommonProgramFiles"));
  EXPECT_EQ(k.programFilesX86, Var(u"ProgramFiles(x86)"));
  EXPECT_EQ(k.programW6432, Var(u"ProgramW6432"));
  EXPECT_EQ(k.processorArchitecture, Var(u"PROCESSOR_ARCHITECTURE"));
  EXPECT_NE(std::u16string::npos, Var(u"PATH").find(u"C:\\Windows\\system32"));
  EXPECT_EQ(u"<unset>", Var(u"HOME"));  // nothing of the host's environment
  EXPECT_EQ(u"<unset>", Var(u"WINROOT"));
  unsetenv("WIN_PROCESS_BITS");
}

INSTANTIATE_TEST_SUITE_P(
    Roots, DefaultEnvironmentTest,
    ::testing::Values(RootKind{"x64", "x64", false, u"C:\\Program Files", u"C:\\Program Files\\Common Files",
                               u"C:\\Program Files (x86)", u"C:\\Program Files", u"AMD64"},
                      RootKind{"wow64", "x64", true, u"C:\\Program Files (x86)",
                               u"C:\\Program Files (x86)\\Common Files", u"C:\\Program Files (x86)",
                               u"C:\\Program Files", u"x86"},
                      RootKind{"x86", "x86", true, u"C:\\Program Files", u"C:\\Program Files\\Common Files",
                               u"<unset>", u"<unset>", u"x86"}),
    [](const ::testing::TestParamInfo<RootKind> &info) { return std::string(info.param.name); });

class EnvironmentTest : public ::testing::Test {
 protected:
  EnvironmentTest() { unsetenv(winplat::kEnvironmentHostVar); }
  wintest::TestRoot root_{Settings{{"UserName", "Anna"}}};
};

TEST_F(EnvironmentTest, GetSizeRules) {
  ASSERT_TRUE(SetEnvironmentVariableW(u"Five", u"12345"));
  WCHAR buf[16];
  static const struct {
    DWORD size;
    DWORD result;
    bool written;
  } cases[] = {
      {0, 6, false}, {1, 6, false}, {5, 6, false}, {6, 5, true}, {16, 5, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.size);
    for (auto &ch : buf) ch = u'#';
    SetLastError(0xdeadbeef);
    EXPECT_EQ(c.result, GetEnvironmentVariableW(u"FIVE", c.size ? buf : nullptr, c.size));
    EXPECT_EQ(0xdeadbeefu, GetLastError());
    if (c.written)
      EXPECT_EQ(std::u16string(u"12345"), buf);
    else
      EXPECT_EQ(u'#', buf[0]);
  }
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0u, GetEnvironmentVariableW(u"NoSuchVariable", buf, ARRAYSIZE(buf)));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND), GetLastError());

  ASSERT_TRUE(SetEnvironmentVariableW(u"Empty", u""));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0u, GetEnvironmentVariableW(u"Empty", buf, ARRAYSIZE(buf)));
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());

  ASSERT_TRUE(SetEnvironmentVariableA("Umlaut", "gr\xFC\xDF"));  // "grüß" in Windows-1252
  char a[8];
  EXPECT_EQ(5u, GetEnvironmentVariableA("UMLAUT", a, 4));
  EXPECT_EQ(4u, GetEnvironmentVariableA("UMLAUT", a, sizeof a));
  EXPECT_STREQ("gr\xFC\xDF", a);
  EXPECT_EQ(u"grüß", Var(u"umlaut"));
}

TEST_F(EnvironmentTest, SetReplacesAndDeletes) {
  ASSERT_TRUE(SetEnvironmentVariableW(u"MyVar", u"one"));
  ASSERT_TRUE(SetEnvironmentVariableW(u"MYVAR", u"two"));
  EXPECT_EQ(u"two", Var(u"myvar"));
  ASSERT_TRUE(SetEnvironmentVariableW(u"myvar", nullptr));
  EXPECT_EQ(u"<unset>", Var(u"MyVar"));
  EXPECT_TRUE(SetEnvironmentVariableW(u"NeverSet", nullptr));
  EXPECT_TRUE(SetEnvironmentVariableW(u"=C:", u"C:\\Windows"));  // drive-directory entries start with '='
  EXPECT_EQ(u"C:\\Windows", Var(u"=c:"));

  for (const char16_t *bad : {u"", u"A=B"}) {
    SCOPED_TRACE(winplat::ToUtf8(bad));
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(SetEnvironmentVariableW(bad, u"x"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  }
}

TEST_F(EnvironmentTest, Expansion) {
  ASSERT_TRUE(SetEnvironmentVariableW(u"Empty", u""));
  ASSERT_TRUE(SetEnvironmentVariableW(u"Pct", u"%windir%"));
  static const struct {
    const char16_t *src, *expected;
  } cases[] = {
      {u"%windir%\\inf", u"C:\\Windows\\inf"},
      {u"%WINDIR%\\inf", u"C:\\Windows\\inf"},
      {u"%APPDATA%%TEMP%", u"C:\\Users\\Anna\\AppData\\RoamingC:\\Users\\Anna\\AppData\\Local\\Temp"},
      {u"%NoSuchVar%\\x", u"%NoSuchVar%\\x"},
      {u"[%Empty%]", u"[]"},
      {u"%Pct%", u"%windir%"},  // values are not expanded again
      {u"100%", u"100%"},
      {u"%%", u"%%"},
      {u"a%windir", u"a%windir"},
      {u"", u""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(winplat::ToUtf8(c.src));
    WCHAR buf[256];
    std::u16string expected = c.expected;
    EXPECT_EQ(expected.size() + 1, ExpandEnvironmentStringsW(c.src, nullptr, 0));
    ASSERT_EQ(expected.size() + 1, ExpandEnvironmentStringsW(c.src, buf, ARRAYSIZE(buf)));
    EXPECT_EQ(expected, buf);
  }
  WCHAR small[8] = u"#######";
  EXPECT_EQ(15u, ExpandEnvironmentStringsW(u"%windir%\\inf", small, 8));
  EXPECT_EQ(u'#', small[0]);
  WCHAR exact[15];
  EXPECT_EQ(15u, ExpandEnvironmentStringsW(u"%windir%\\inf", exact, 15));
  EXPECT_EQ(std::u16string(u"C:\\Windows\\inf"), exact);

  char a[32];
  EXPECT_EQ(11u, ExpandEnvironmentStringsA("%SystemRoot%", a, sizeof a));
  EXPECT_STREQ("C:\\Windows", a);
}

TEST_F(EnvironmentTest, BlockIsDoubleNulTerminated) {
  ASSERT_TRUE(SetEnvironmentVariableW(u"Zeta", u"last"));
  LPWCH block = GetEnvironmentStringsW();
  ASSERT_NE(nullptr, block);
  bool sawOs = false, sawZeta = false;
  const WCHAR *p = block;
  for (; *p; p += std::char_traits<char16_t>::length(p) + 1) {
    std::u16string entry = p;
    sawOs |= entry == u"OS=Windows_NT";
    sawZeta |= entry == u"Zeta=last";
  }
  EXPECT_TRUE(sawOs);
  EXPECT_TRUE(sawZeta);
  EXPECT_TRUE(FreeEnvironmentStringsW(block));
}

// A child process finds its parent's block in WIN_ENVIRONMENT at first use.
TEST(EnvironmentHandOverTest, ChildUsesTheHandedBlock) {
  wintest::TestRoot root;
  const WCHAR block[] = u"Path=C:\\Tools\0Odd=100% \n\x1f sure\0Name=Ünïcode\0=C:=C:\\\0";
  std::string encoded = winplat::EncodeEnvironmentBlock(block, true);
  EXPECT_EQ(std::string::npos, encoded.find('\0'));
  setenv(winplat::kEnvironmentHostVar, encoded.c_str(), 1);
  EXPECT_EQ(u"C:\\Tools", Var(u"PATH"));
  EXPECT_EQ(u"100% \n\x1f sure", Var(u"odd"));
  EXPECT_EQ(u"Ünïcode", Var(u"Name"));
  EXPECT_EQ(u"C:\\", Var(u"=C:"));
  EXPECT_EQ(u"<unset>", Var(u"windir"));  // the handed block replaces the root's
  // The parent's changes reach the next child.
  ASSERT_TRUE(SetEnvironmentVariableW(u"Added", u"yes"));
  std::u16string again;
  ASSERT_TRUE(winplat::DecodeEnvironmentBlock(winplat::EncodeEnvironmentBlock(nullptr, true), &again));
  EXPECT_NE(std::u16string::npos, again.find(std::u16string(u"Added=yes\0", 10)));
  unsetenv(winplat::kEnvironmentHostVar);
}

TEST(EnvironmentHandOverTest, AnsiBlockAndMalformedValues) {
  wintest::TestRoot root;
  std::u16string block;
  ASSERT_TRUE(winplat::DecodeEnvironmentBlock(winplat::EncodeEnvironmentBlock("A=caf\xE9\0B=2\0", false), &block));
  EXPECT_EQ(std::u16string(u"A=café\0B=2\0\0", 12), block);
  for (const char *bad : {"A=%", "A=%4", "A=%zz", "A=%00"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(winplat::DecodeEnvironmentBlock(bad, &block));
  }
}

TEST(EnvironmentHandOverTest, MalformedHandOverFallsBackToTheRoot) {
  wintest::TestRoot root;
  setenv(winplat::kEnvironmentHostVar, "Broken=%", 1);
  EXPECT_EQ(u"C:\\Windows", Var(u"windir"));
  unsetenv(winplat::kEnvironmentHostVar);
}

TEST(EnvironmentHandOverTest, HostPrefixedVariablesAreAdded) {
  wintest::TestRoot root;
  unsetenv(winplat::kEnvironmentHostVar);
  setenv("WINENV_zvrTWAINtest", "1", 1);
  setenv("WINENV_TEMP", "C:\\Scratch", 1);
  EXPECT_EQ(u"1", Var(u"zvrTWAINtest"));
  EXPECT_EQ(u"C:\\Scratch", Var(u"TEMP"));
  unsetenv("WINENV_zvrTWAINtest");
  unsetenv("WINENV_TEMP");
}

}  // namespace
