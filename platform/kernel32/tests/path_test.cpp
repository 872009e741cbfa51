// Windows paths inside the machine root: case, normalisation, escapes and long paths.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "windows.h"
#include "winplat/handles.h"
#include "winplat/path.h"
#include "wintest/test_root.h"

namespace {

class PathTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

TEST_F(PathTest, MapsCaseInsensitivelyToExistingSpelling) {
  winplat::MappedPath m;
  ASSERT_EQ(ERROR_SUCCESS, winplat::MapWindowsPath(u"c:\\WINDOWS\\system32\\New.txt", &m));
  EXPECT_EQ(root_.dir() + "/drive_c/Windows/System32/New.txt", m.host);
  EXPECT_EQ(u"C:\\WINDOWS\\system32\\New.txt", m.full);
}

TEST_F(PathTest, NormalisesAndRefusesEscapes) {
  static const struct {
    const char16_t *path;
    DWORD error;
    const char *host;  // relative to the root when error is ERROR_SUCCESS
  } cases[] = {
      {u"C:/Users/./Public/../Public/x", ERROR_SUCCESS, "drive_c/Users/Public/x"},
      {u"C:\\Windows\\temp. . .\\a.txt.", ERROR_SUCCESS, "drive_c/Windows/Temp/a.txt"},
      {u"\\ProgramData", ERROR_SUCCESS, "drive_c/ProgramData"},
      {u"Windows", ERROR_SUCCESS, "drive_c/Windows"},
      {u"C:\\..\\..\\etc\\passwd", ERROR_ACCESS_DENIED, nullptr},
      {u"..\\x", ERROR_ACCESS_DENIED, nullptr},
      {u"C:\\Windows\\..\\..\\x", ERROR_ACCESS_DENIED, nullptr},
      {u"\\\\server\\share\\x", ERROR_BAD_NETPATH, nullptr},
      {u"Q:\\x", ERROR_PATH_NOT_FOUND, nullptr},
      {u"", ERROR_PATH_NOT_FOUND, nullptr},
      {u"C:\\a<b", ERROR_INVALID_NAME, nullptr},
      {u"C:\\a*b", ERROR_INVALID_NAME, nullptr},
      {u"C:\\dir|x\\y", ERROR_INVALID_NAME, nullptr},
  };
  for (const auto &c : cases) {
    winplat::MappedPath m;
    DWORD err = winplat::MapWindowsPath(c.path, &m);
    SCOPED_TRACE(winplat::ToUtf8(c.path));
    EXPECT_EQ(c.error, err);
    if (c.error == ERROR_SUCCESS && err == ERROR_SUCCESS) {
      EXPECT_EQ(root_.dir() + "/" + c.host, m.host);
    }
  }
}

TEST_F(PathTest, WildcardsOnlyWhereAllowed) {
  winplat::MappedPath m;
  EXPECT_EQ(ERROR_SUCCESS, winplat::MapWindowsPath(u"C:\\Windows\\*.ini", &m, winplat::kPathAllowWildcards));
  EXPECT_EQ(ERROR_INVALID_NAME, winplat::MapWindowsPath(u"C:\\Win*\\a.ini", &m, winplat::kPathAllowWildcards));
}

TEST_F(PathTest, LongPathsNeedTheLongPrefix) {
  std::u16string longName(300, u'a');
  winplat::MappedPath m;
  EXPECT_EQ(ERROR_PATH_NOT_FOUND, winplat::MapWindowsPath((u"C:\\" + longName).c_str(), &m));
  ASSERT_EQ(ERROR_SUCCESS, winplat::MapWindowsPath((u"\\\\?\\C:\\" + longName).c_str(), &m));
  EXPECT_EQ(root_.dir() + "/drive_c/" + std::string(300, 'a'), m.host);
}

TEST_F(PathTest, SymlinkLeadingOutOfTheRootIsRefused) {
  ASSERT_EQ(0, symlink("/etc", root_.HostPath("outside").c_str()));
  winplat::MappedPath m;
  EXPECT_EQ(ERROR_ACCESS_DENIED, winplat::MapWindowsPath(u"C:\\outside\\passwd", &m));
  ASSERT_EQ(0, symlink(root_.HostPath("Windows").c_str(), root_.HostPath("inside").c_str()));
  EXPECT_EQ(ERROR_SUCCESS, winplat::MapWindowsPath(u"C:\\inside\\System32", &m));
}

TEST_F(PathTest, RelativePathsFollowTheCurrentDirectory) {
  winplat::SetCurrentDirectoryPath(u"C:\\Users\\Public");
  winplat::MappedPath m;
  ASSERT_EQ(ERROR_SUCCESS, winplat::MapWindowsPath(u"documents\\a.txt", &m));
  EXPECT_EQ(u"C:\\Users\\Public\\documents\\a.txt", m.full);
  EXPECT_EQ(root_.dir() + "/drive_c/Users/Public/Documents/a.txt", m.host);
  ASSERT_EQ(ERROR_SUCCESS, winplat::MapWindowsPath(u"C:x", &m));
  EXPECT_EQ(u"C:\\Users\\Public\\x", m.full);
}

TEST_F(PathTest, HostPathsMapBack) {
  std::u16string w;
  ASSERT_TRUE(winplat::HostToWindowsPath(root_.HostPath("Windows/System32"), &w));
  EXPECT_EQ(u"C:\\Windows\\System32", w);
  EXPECT_FALSE(winplat::HostToWindowsPath("/etc/passwd", &w));
}

TEST(RootTest, SettingsComeFromTheRoot) {
  wintest::TestRoot root({{"UserName", "Ivan"}, {"SystemLCID", "0419"}});
  EXPECT_EQ("Ivan", winplat::RootSetting("UserName"));
  EXPECT_EQ("0419", winplat::RootSetting("SystemLCID"));
  struct stat st;
  EXPECT_EQ(0, stat(root.HostPath("Users/Ivan/AppData/Local/Temp").c_str(), &st));
  EXPECT_TRUE(winplat::SetRootSetting("ComputerName", "OFFICE7"));
  EXPECT_EQ("OFFICE7", winplat::RootSetting("ComputerName"));
  EXPECT_FALSE(winplat::SetRootSetting("bad\nkey", "x"));
}

TEST(HandleTest, CloseHandleRejectsUnknownHandles) {
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(0x12345)));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  auto h = winplat::InsertHandle(std::make_shared<winplat::KernelObject>(winplat::ObjectKind::Other));
  ASSERT_NE(nullptr, h);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h));
}

}  // namespace
