// Version, system information, bitness and computer name as machine roots of several kinds report them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <map>
#include <string>

#include "windows.h"
#include "wintest/test_root.h"

namespace {

using Settings = std::map<std::string, std::string>;

// The process's bitness for one test (each test runs in its own process).
class ProcessBits {
 public:
  explicit ProcessBits(bool is32) {
    if (is32)
      setenv("WIN_PROCESS_BITS", "32", 1);
    else
      unsetenv("WIN_PROCESS_BITS");
  }
  ~ProcessBits() { unsetenv("WIN_PROCESS_BITS"); }
};

TEST(VersionTest, RootsReportTheirVersion) {
  static const struct {
    const char *name;
    const char *major, *minor, *build, *csd, *productType;
    const char16_t *csdW;
    WORD servicePack;
  } cases[] = {
      {"Windows 10", "10", "0", "19045", "", "1", u"", 0},
      {"Windows 7 SP1", "6", "1", "7601", "Service Pack 1", "1", u"Service Pack 1", 1},
      {"Server 2008 R2", "6", "1", "7600", "", "3", u"", 0},
      {"XP SP3", "5", "1", "2600", "Service Pack 3", "1", u"Service Pack 3", 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    wintest::TestRoot root(Settings{{"OSMajor", c.major},
                                    {"OSMinor", c.minor},
                                    {"OSBuild", c.build},
                                    {"CSDVersion", c.csd},
                                    {"ProductType", c.productType}});
    OSVERSIONINFOEXW ex;
    memset(&ex, 0xCC, sizeof ex);
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW *>(&ex)));
    EXPECT_EQ(std::stoul(c.major), ex.dwMajorVersion);
    EXPECT_EQ(std::stoul(c.minor), ex.dwMinorVersion);
    EXPECT_EQ(std::stoul(c.build), ex.dwBuildNumber);
    EXPECT_EQ(static_cast<DWORD>(VER_PLATFORM_WIN32_NT), ex.dwPlatformId);
    EXPECT_EQ(std::u16string(c.csdW), ex.szCSDVersion);
    EXPECT_EQ(c.servicePack, ex.wServicePackMajor);
    EXPECT_EQ(std::stoul(c.productType), ex.wProductType);
    EXPECT_EQ(sizeof ex, ex.dwOSVersionInfoSize);

    OSVERSIONINFOW shortInfo;
    memset(&shortInfo, 0, sizeof shortInfo);
    shortInfo.dwOSVersionInfoSize = sizeof shortInfo;
    ASSERT_TRUE(GetVersionExW(&shortInfo));
    EXPECT_EQ(ex.dwMajorVersion, shortInfo.dwMajorVersion);

    OSVERSIONINFOA a;
    memset(&a, 0, sizeof a);
    a.dwOSVersionInfoSize = sizeof a;
    ASSERT_TRUE(GetVersionExA(&a));
    EXPECT_STREQ(c.csd, a.szCSDVersion);

    DWORD v = GetVersion();
    EXPECT_EQ(ex.dwMajorVersion, LOBYTE(LOWORD(v)));
    EXPECT_EQ(ex.dwMinorVersion, HIBYTE(LOWORD(v)));
    EXPECT_EQ(ex.dwBuildNumber, HIWORD(v));
  }
}

TEST(VersionTest, WrongRecordSizeFails) {
  wintest::TestRoot root;
  for (DWORD size : {0u, 275u, 280u, 285u, 148u}) {
    SCOPED_TRACE(size);
    OSVERSIONINFOEXW ex{};
    ex.dwOSVersionInfoSize = size;
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW *>(&ex)));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(0u, ex.dwMajorVersion);
  }
}

TEST(SystemInfoTest, BitnessOfProcessAndMachine) {
  static const struct {
    const char *name;
    const char *architecture;
    bool process32;
    WORD seen, native;
    BOOL wow64;
  } cases[] = {
      {"x64 process on x64", "x64", false, PROCESSOR_ARCHITECTURE_AMD64, PROCESSOR_ARCHITECTURE_AMD64, FALSE},
      {"x86 process on x64", "x64", true, PROCESSOR_ARCHITECTURE_INTEL, PROCESSOR_ARCHITECTURE_AMD64, TRUE},
      {"x86 process on x86", "x86", true, PROCESSOR_ARCHITECTURE_INTEL, PROCESSOR_ARCHITECTURE_INTEL, FALSE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    wintest::TestRoot root(Settings{{"Architecture", c.architecture}, {"ProcessorCount", "4"}});
    ProcessBits bits(c.process32);
    SYSTEM_INFO si, native;
    GetSystemInfo(&si);
    GetNativeSystemInfo(&native);
    EXPECT_EQ(c.seen, si.wProcessorArchitecture);
    EXPECT_EQ(c.native, native.wProcessorArchitecture);
    EXPECT_EQ(4096u, si.dwPageSize);
    EXPECT_EQ(65536u, si.dwAllocationGranularity);
    EXPECT_EQ(4u, si.dwNumberOfProcessors);
    EXPECT_EQ(0xFu, si.dwActiveProcessorMask);
    BOOL wow64 = 2;
    ASSERT_TRUE(IsWow64Process(reinterpret_cast<HANDLE>(LONG_PTR(-1)), &wow64));
    EXPECT_EQ(c.wow64, wow64);
  }
}

// Whole machines made by settings, as tests of the system's programs make them.
TEST(SystemInfoTest, WholeRootsBySettings) {
  static const struct {
    const char *name;
    Settings settings;
    bool process32;
    DWORD major, minor;
    WORD nativeArchitecture;
    LANGID language;
    const char16_t *ansiCodePage;
  } cases[] = {
      {"Russian Windows 7 x86",
       {{"OSMajor", "6"}, {"OSMinor", "1"}, {"OSBuild", "7601"}, {"CSDVersion", "Service Pack 1"},
        {"Architecture", "x86"}, {"SystemLCID", "0419"}, {"UserLCID", "0419"}, {"UILanguage", "0419"}},
       true, 6, 1, PROCESSOR_ARCHITECTURE_INTEL, 0x0419, u"1251"},
      {"Arabic Windows 10 x64",
       {{"Architecture", "x64"}, {"SystemLCID", "0401"}, {"UserLCID", "0401"}, {"UILanguage", "0401"}},
       false, 10, 0, PROCESSOR_ARCHITECTURE_AMD64, 0x0401, u"1256"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    wintest::TestRoot root(c.settings);
    ProcessBits bits(c.process32);
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    ASSERT_TRUE(GetVersionExW(&v));
    EXPECT_EQ(c.major, v.dwMajorVersion);
    EXPECT_EQ(c.minor, v.dwMinorVersion);
    SYSTEM_INFO si;
    GetNativeSystemInfo(&si);
    EXPECT_EQ(c.nativeArchitecture, si.wProcessorArchitecture);
    EXPECT_EQ(c.language, GetSystemDefaultLangID());
    EXPECT_EQ(c.language, GetUserDefaultUILanguage());
    WCHAR cp[8];
    ASSERT_GT(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, cp, ARRAYSIZE(cp)), 0);
    EXPECT_EQ(std::u16string(c.ansiCodePage), cp);
  }
}

TEST(SystemInfoTest, IsWow64ProcessRejectsBadHandles) {
  wintest::TestRoot root;
  BOOL wow64;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(IsWow64Process(reinterpret_cast<HANDLE>(0x1234), &wow64));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

TEST(ComputerNameTest, SizeRules) {
  wintest::TestRoot root(Settings{{"ComputerName", "office-pc7"}});
  WCHAR buf[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = 5;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetComputerNameW(buf, &size));
  EXPECT_EQ(static_cast<DWORD>(ERROR_BUFFER_OVERFLOW), GetLastError());
  EXPECT_EQ(11u, size);
  size = ARRAYSIZE(buf);
  ASSERT_TRUE(GetComputerNameW(buf, &size));
  EXPECT_EQ(10u, size);
  EXPECT_EQ(std::u16string(u"OFFICE-PC7"), buf);

  char a[16];
  DWORD asize = sizeof a;
  ASSERT_TRUE(GetComputerNameA(a, &asize));
  EXPECT_STREQ("OFFICE-PC7", a);
  EXPECT_EQ(10u, asize);
}

}  // namespace
