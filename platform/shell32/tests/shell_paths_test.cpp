// Path helpers: PathFileExistsW, PathIsDirectory(Empty)W, PathAppendW, PathAddBackslashW.
#include <gtest/gtest.h>

#include "shlwapi.h"
#include "windows.h"
#include "winplat/text.h"
#include "wintest/test_root.h"

namespace {

TEST(ShellPathsTest, ExistenceAndFolders) {
  wintest::TestRoot root;
  CreateDirectoryW(u"C:\\empty", nullptr);
  CreateDirectoryW(u"C:\\full", nullptr);
  CloseHandle(CreateFileW(u"C:\\full\\f.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  static const struct {
    const char16_t *path;
    BOOL exists, isDirectory, isEmpty;
  } cases[] = {
      {u"C:\\empty", TRUE, FILE_ATTRIBUTE_DIRECTORY, TRUE},
      {u"c:\\EMPTY\\", TRUE, FILE_ATTRIBUTE_DIRECTORY, TRUE},
      {u"C:\\full", TRUE, FILE_ATTRIBUTE_DIRECTORY, FALSE},
      {u"C:\\full\\f.txt", TRUE, FALSE, FALSE},
      {u"C:\\missing", FALSE, FALSE, FALSE},
      {u"C:\\", TRUE, FILE_ATTRIBUTE_DIRECTORY, FALSE},
      {u"C:\\bad|name", FALSE, FALSE, FALSE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(winplat::ToUtf8(c.path));
    EXPECT_EQ(c.exists, PathFileExistsW(c.path));
    EXPECT_EQ(c.isDirectory, PathIsDirectoryW(c.path));
    EXPECT_EQ(c.isEmpty, PathIsDirectoryEmptyW(c.path));
  }
  EXPECT_FALSE(PathFileExistsW(nullptr));
}

TEST(ShellPathsTest, Append) {
  static const struct {
    const char16_t *path, *more, *result;
  } cases[] = {
      {u"C:\\Windows\\system32", u"rundll32.exe", u"C:\\Windows\\system32\\rundll32.exe"},
      {u"C:\\Windows\\", u"system32", u"C:\\Windows\\system32"},
      {u"C:\\Windows", u"\\system32", u"C:\\Windows\\system32"},
      {u"C:\\Windows", u"..\\Users", u"C:\\Users"},
      {u"C:\\Windows", u".\\a\\.\\b\\", u"C:\\Windows\\a\\b\\"},
      {u"C:\\Windows", u"..\\..\\..", u"C:\\"},
      {u"C:\\Windows", u"D:\\other", u"D:\\other"},
      {u"C:", u"x", u"C:\\x"},
      {u"", u"x\\y", u"x\\y"},
      {u"name_1\\name_2", u"name_3", u"name_1\\name_2\\name_3"},
      {u"C:\\a", u"", u"C:\\a"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(winplat::ToUtf8(c.path) + " + " + winplat::ToUtf8(c.more));
    WCHAR buf[MAX_PATH];
    std::u16string(c.path).copy(buf, MAX_PATH);
    buf[std::u16string(c.path).size()] = 0;
    EXPECT_TRUE(PathAppendW(buf, c.more));
    EXPECT_EQ(std::u16string(c.result), buf);
  }
  WCHAR full[MAX_PATH];
  std::u16string longPath = u"C:\\" + std::u16string(250, u'a');
  longPath.copy(full, longPath.size());
  full[longPath.size()] = 0;
  EXPECT_FALSE(PathAppendW(full, u"0123456789"));
  EXPECT_EQ(longPath, std::u16string(full));
}

TEST(ShellPathsTest, AddBackslash) {
  static const struct {
    const char16_t *path, *result;
  } cases[] = {
      {u"C:\\Windows", u"C:\\Windows\\"},
      {u"C:\\Windows\\", u"C:\\Windows\\"},
      {u"C:", u"C:\\"},
      {u"", u""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(winplat::ToUtf8(c.path));
    WCHAR buf[MAX_PATH];
    std::u16string(c.path).copy(buf, MAX_PATH);
    buf[std::u16string(c.path).size()] = 0;
    LPWSTR end = PathAddBackslashW(buf);
    EXPECT_EQ(std::u16string(c.result), buf);
    ASSERT_NE(nullptr, end);
    EXPECT_EQ(0, *end);
    EXPECT_EQ(std::u16string(c.result).size(), static_cast<size_t>(end - buf));
  }
  WCHAR full[MAX_PATH];
  std::u16string(MAX_PATH - 1, u'a').copy(full, MAX_PATH - 1);
  full[MAX_PATH - 1] = 0;
  EXPECT_EQ(nullptr, PathAddBackslashW(full));
}

}  // namespace
