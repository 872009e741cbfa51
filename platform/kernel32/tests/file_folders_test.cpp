// System folders, temporary files, current directory, full path names, drives and disk space.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "file_test_util.h"
#include "winplat/root.h"
#include "wintest/test_root.h"

using filetest::Exists;
using filetest::PutFile;

namespace {

using Settings = std::map<std::string, std::string>;

std::u16string Str(UINT (*get)(LPWSTR, UINT)) {
  WCHAR buf[MAX_PATH];
  UINT n = get(buf, MAX_PATH);
  return n && n < MAX_PATH ? std::u16string(buf, n) : u"<failed>";
}

TEST(SystemFoldersTest, PerArchitecture) {
  static const struct {
    const char *architecture;
    const char16_t *wow64;
  } cases[] = {
      {"x64", u"C:\\Windows\\SysWOW64"},
      {"x86", u"<failed>"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.architecture);
    wintest::TestRoot root(Settings{{"Architecture", c.architecture}});
    EXPECT_EQ(u"C:\\Windows", Str(GetWindowsDirectoryW));
    EXPECT_EQ(u"C:\\Windows", Str(GetSystemWindowsDirectoryW));
    EXPECT_EQ(u"C:\\Windows\\system32", Str(GetSystemDirectoryW));
    SetLastError(0xdeadbeef);
    EXPECT_EQ(c.wow64, Str(GetSystemWow64DirectoryW));
    if (*c.wow64 == u'<') {
      EXPECT_EQ(ERROR_CALL_NOT_IMPLEMENTED, GetLastError());
    }
    EXPECT_TRUE(Exists(u"C:\\Windows\\system32"));
  }
}

TEST(SystemFoldersTest, BufferSizes) {
  wintest::TestRoot root;
  WCHAR buf[MAX_PATH];
  EXPECT_EQ(11u, GetWindowsDirectoryW(nullptr, 0));  // "C:\Windows" and the NUL
  EXPECT_EQ(11u, GetWindowsDirectoryW(buf, 10));
  EXPECT_EQ(10u, GetWindowsDirectoryW(buf, 11));
  char narrow[MAX_PATH];
  EXPECT_EQ(19u, GetSystemDirectoryA(narrow, MAX_PATH));
  EXPECT_STREQ("C:\\Windows\\system32", narrow);
  EXPECT_EQ(10u, GetWindowsDirectoryA(narrow, MAX_PATH));
}

class TempFileTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_{Settings{{"UserName", "Tester"}}};
};

TEST_F(TempFileTest, TempPathIsTheUsersLocalTemp) {
  WCHAR buf[MAX_PATH];
  const std::u16string expected = u"C:\\Users\\Tester\\AppData\\Local\\Temp\\";
  EXPECT_EQ(expected.size(), GetTempPathW(MAX_PATH, buf));
  EXPECT_EQ(expected, std::u16string(buf));
  EXPECT_EQ(expected.size() + 1, GetTempPathW(5, buf));
  EXPECT_TRUE(Exists(buf));
  char narrow[MAX_PATH];
  EXPECT_EQ(expected.size(), GetTempPathA(MAX_PATH, narrow));
  EXPECT_STREQ("C:\\Users\\Tester\\AppData\\Local\\Temp\\", narrow);

  // As on Windows, %TMP% comes first, then %TEMP%; the result is a full path with a backslash.
  static const struct {
    const char16_t *tmp, *temp, *result;
  } cases[] = {
      {u"C:\\Windows\\Temp", nullptr, u"C:\\Windows\\Temp\\"},
      {nullptr, u"D:\\scratch\\", u"D:\\scratch\\"},
      {u"rel", u"C:\\x", u"C:\\rel\\"},
      {nullptr, nullptr, u"C:\\Users\\Tester\\"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(filetest::Narrow(c.result));
    SetEnvironmentVariableW(u"TMP", c.tmp);
    SetEnvironmentVariableW(u"TEMP", c.temp);
    GetTempPathW(MAX_PATH, buf);
    EXPECT_EQ(std::u16string(c.result), buf);
  }
}

TEST_F(TempFileTest, TempFileNames) {
  WCHAR dir[MAX_PATH], name[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  std::set<std::u16string> names;
  const std::u16string base = std::u16string(dir) + u"Vas";
  for (int i = 0; i < 3; ++i) {
    UINT n = GetTempFileNameW(dir, u"Vas", 0, name);
    ASSERT_NE(0u, n);
    std::u16string s(name);
    ASSERT_GT(s.size(), base.size() + 4);
    EXPECT_EQ(base, s.substr(0, base.size()));
    EXPECT_EQ(u".tmp", s.substr(s.size() - 4));
    // The number is the hex part of the name, in upper case without leading zeros.
    char hex[8];
    snprintf(hex, sizeof hex, "%X", n);
    EXPECT_EQ(hex, filetest::Narrow(s.substr(base.size(), s.size() - base.size() - 4).c_str()));
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE), GetFileAttributesW(name)) << "the file is made";
    names.insert(s);
  }
  EXPECT_EQ(3u, names.size());

  static const struct {
    const char16_t *path;
    const char16_t *prefix;
    UINT unique;
    const char16_t *name;
  } cases[] = {
      {u"C:\\Windows\\Temp", u"Jpgxyz", 0xABC, u"C:\\Windows\\Temp\\JpgABC.tmp"},
      {u"C:\\Windows\\Temp\\", u"", 0x12345, u"C:\\Windows\\Temp\\2345.tmp"},
      {u"C:\\nowhere", nullptr, 7, u"C:\\nowhere\\7.tmp"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(filetest::Narrow(c.name));
    EXPECT_EQ(c.unique & 0xFFFF, GetTempFileNameW(c.path, c.prefix, c.unique, name));
    EXPECT_EQ(std::u16string(c.name), name);
    EXPECT_FALSE(Exists(name)) << "a given number makes no file";
  }
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0u, GetTempFileNameW(u"C:\\nowhere", u"Vas", 0, name));
  EXPECT_EQ(static_cast<DWORD>(ERROR_DIRECTORY), GetLastError());
  std::u16string tooLong = u"C:\\" + std::u16string(MAX_PATH - 8, u'a');
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0u, GetTempFileNameW(tooLong.c_str(), u"Vas", 0, name));
  EXPECT_EQ(static_cast<DWORD>(ERROR_BUFFER_OVERFLOW), GetLastError());

  char narrow[MAX_PATH];
  ASSERT_NE(0u, GetTempFileNameA("C:\\Windows\\Temp", "ps", 0, narrow));
  EXPECT_EQ(0, strncmp(narrow, "C:\\Windows\\Temp\\ps", 18)) << narrow;
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(narrow));
}

TEST(CurrentDirectoryTest, SetGetAndRelativePaths) {
  wintest::TestRoot root;
  WCHAR buf[MAX_PATH];
  EXPECT_EQ(3u, GetCurrentDirectoryW(MAX_PATH, buf));
  EXPECT_EQ(u"C:\\", std::u16string(buf));
  ASSERT_TRUE(SetCurrentDirectoryW(u"c:\\windows\\SYSTEM32\\"));
  EXPECT_EQ(19u, GetCurrentDirectoryW(MAX_PATH, buf));
  EXPECT_EQ(u"C:\\windows\\SYSTEM32", std::u16string(buf));
  EXPECT_EQ(20u, GetCurrentDirectoryW(4, buf));
  PutFile(u"here.txt", "x");
  EXPECT_TRUE(Exists(u"C:\\Windows\\System32\\here.txt"));
  ASSERT_TRUE(SetCurrentDirectoryW(u".."));
  EXPECT_TRUE(Exists(u"System32\\here.txt"));
  static const struct {
    const char16_t *path;
    DWORD error;
  } cases[] = {
      {u"C:\\none", ERROR_FILE_NOT_FOUND},
      {u"C:\\none\\deeper", ERROR_PATH_NOT_FOUND},
      {u"C:\\Windows\\System32\\here.txt", ERROR_DIRECTORY},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(filetest::Narrow(c.path));
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(SetCurrentDirectoryW(c.path));
    EXPECT_EQ(c.error, GetLastError());
  }
  char narrow[MAX_PATH];
  EXPECT_EQ(10u, GetCurrentDirectoryA(MAX_PATH, narrow));
  EXPECT_STREQ("C:\\windows", narrow);
  EXPECT_TRUE(SetCurrentDirectoryA("C:\\Users"));
}

TEST(FullPathNameTest, Table) {
  wintest::TestRoot root;
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Windows"));
  static const struct {
    const char16_t *path;
    const char16_t *full;
    const char16_t *filePart;  // nullptr: none
  } cases[] = {
      {u"a.txt", u"C:\\Windows\\a.txt", u"a.txt"},
      {u"..\\x", u"C:\\x", u"x"},
      {u"..\\..\\..\\x", u"C:\\x", u"x"},
      {u"\\x\\y\\..\\z", u"C:\\x\\z", u"z"},
      {u"C:\\a\\", u"C:\\a\\", nullptr},
      {u"C:\\a\\.\\b\\..\\c", u"C:\\a\\c", u"c"},
      {u"C:/a//b/", u"C:\\a\\b\\", nullptr},
      {u"C:\\a\\b.. ", u"C:\\a\\b", u"b"},
      {u"C:", u"C:\\Windows", u"Windows"},
      {u"c:sub", u"c:\\Windows\\sub", u"sub"},
      {u"D:x", u"D:\\x", u"x"},
      {u"C:\\..", u"C:\\", nullptr},
      {u"\\\\server\\share\\a\\..\\b", u"\\\\server\\share\\b", u"b"},
      {u"\\\\?\\C:\\a\\..\\b", u"\\\\?\\C:\\a\\..\\b", u"b"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(filetest::Narrow(c.path));
    WCHAR buf[MAX_PATH];
    LPWSTR part = reinterpret_cast<LPWSTR>(1);
    DWORD n = GetFullPathNameW(c.path, MAX_PATH, buf, &part);
    EXPECT_EQ(std::u16string(c.full), std::u16string(buf));
    EXPECT_EQ(std::u16string(c.full).size(), n);
    if (c.filePart) {
      EXPECT_EQ(std::u16string(c.filePart), std::u16string(part ? part : u"<null>"));
    } else {
      EXPECT_EQ(nullptr, part);
    }
  }
  WCHAR small[4];
  EXPECT_EQ(17u, GetFullPathNameW(u"a.txt", 4, small, nullptr));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0u, GetFullPathNameW(u"", MAX_PATH, small, nullptr));
  EXPECT_EQ(ERROR_INVALID_NAME, GetLastError());
}

TEST(VolumeTest, DriveTypes) {
  wintest::TestRoot root;
  static const struct {
    const char16_t *root;
    UINT type;
  } cases[] = {
      {u"C:\\", DRIVE_FIXED}, {u"c:", DRIVE_FIXED}, {nullptr, DRIVE_FIXED},
      {u"Q:\\", DRIVE_NO_ROOT_DIR}, {u"C:\\Windows", DRIVE_NO_ROOT_DIR}, {u"", DRIVE_NO_ROOT_DIR},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.root ? filetest::Narrow(c.root) : "null");
    EXPECT_EQ(c.type, GetDriveTypeW(c.root));
  }
}

TEST(VolumeTest, DiskFreeSpaceFollowsTheRootSettings) {
  wintest::TestRoot root(Settings{{"DiskFreeBytes", "123456789"}, {"DiskTotalBytes", "1000000000"}});
  ULARGE_INTEGER avail, total, free;
  ASSERT_TRUE(GetDiskFreeSpaceExW(u"C:\\Windows\\", &avail, &total, &free));
  EXPECT_EQ(123456789u, avail.QuadPart);
  EXPECT_EQ(123456789u, free.QuadPart);
  EXPECT_EQ(1000000000u, total.QuadPart);
  ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", &avail, nullptr, nullptr));
  EXPECT_EQ(123456789u, avail.QuadPart);
  DWORD sectors, bytes, freeClusters, clusters;
  ASSERT_TRUE(GetDiskFreeSpaceW(u"C:\\", &sectors, &bytes, &freeClusters, &clusters));
  EXPECT_EQ(123456789u / 4096, freeClusters);
  EXPECT_EQ(1000000000u / 4096, clusters);
  EXPECT_EQ(4096u, sectors * bytes);
  ASSERT_TRUE(GetDiskFreeSpaceA(nullptr, &sectors, &bytes, &freeClusters, &clusters));
  EXPECT_EQ(123456789u / 4096, freeClusters);

  // A setting changed later (by a test or another process) is seen at once.
  ASSERT_TRUE(winplat::SetRootSetting("DiskFreeBytes", "42"));
  ASSERT_TRUE(GetDiskFreeSpaceExW(nullptr, &avail, nullptr, nullptr));
  EXPECT_EQ(42u, avail.QuadPart);

  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetDiskFreeSpaceExW(u"C:\\none\\", &avail, &total, &free));
  EXPECT_EQ(ERROR_PATH_NOT_FOUND, GetLastError());
}

TEST(VolumeTest, DiskFreeSpaceOfTheHostVolume) {
  wintest::TestRoot root;
  ULARGE_INTEGER avail, total, free;
  ASSERT_TRUE(GetDiskFreeSpaceExW(u"C:\\", &avail, &total, &free));
  EXPECT_GT(total.QuadPart, 0u);
  EXPECT_LE(free.QuadPart, total.QuadPart);
  EXPECT_LE(avail.QuadPart, free.QuadPart);
}

TEST(AnsiPathTest, Windows1252Names) {
  wintest::TestRoot root;
  HANDLE h = CreateFileA("C:\\caf\xe9 \x80.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  CloseHandle(h);
  EXPECT_TRUE(Exists(u"C:\\CAF\u00c9 \u20ac.TXT"));
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA("C:\\caf*", &data);
  ASSERT_NE(INVALID_HANDLE_VALUE, find);
  EXPECT_STREQ("caf\xe9 \x80.txt", data.cFileName);
  FindClose(find);
  EXPECT_TRUE(DeleteFileA("C:\\caf\xe9 \x80.txt"));
}

}  // namespace

namespace {

// With DiskFreeBytes set, files grow into that space and what is left is reported.
TEST(DiskSpaceTest, FilesGrowIntoTheReportedFreeSpace) {
  wintest::TestRoot root(std::map<std::string, std::string>{{"DiskFreeBytes", "10000"}});
  HANDLE f = CreateFileW(u"C:\\grow.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, f);
  std::string chunk(6000, 'x');
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(f, chunk.data(), 6000, &done, nullptr));
  ULARGE_INTEGER freeBytes{};
  ASSERT_TRUE(GetDiskFreeSpaceExW(u"C:\\", nullptr, nullptr, &freeBytes));
  EXPECT_EQ(4000u, freeBytes.QuadPart);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(WriteFile(f, chunk.data(), 6000, &done, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), GetLastError());
  EXPECT_EQ(0u, done);
  EXPECT_EQ(6000u, GetFileSize(f, nullptr));
  // Writing over what the file holds needs no space.
  ASSERT_EQ(0u, SetFilePointer(f, 0, nullptr, FILE_BEGIN));
  EXPECT_TRUE(WriteFile(f, chunk.data(), 6000, &done, nullptr));
  // A mapping that would grow the file past the free space is refused, the file unchanged.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, CreateFileMappingW(f, nullptr, PAGE_READWRITE, 0, 1 << 20, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), GetLastError());
  EXPECT_EQ(6000u, GetFileSize(f, nullptr));
  HANDLE fits = CreateFileMappingW(f, nullptr, PAGE_READWRITE, 0, 9000, nullptr);
  EXPECT_NE(nullptr, fits);
  CloseHandle(fits);
  ASSERT_TRUE(GetDiskFreeSpaceExW(u"C:\\", nullptr, nullptr, &freeBytes));
  EXPECT_EQ(1000u, freeBytes.QuadPart);
  CloseHandle(f);
}

}  // namespace
