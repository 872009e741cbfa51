// FindFirstFileW/FindNextFileW/FindClose: wildcard rules, order, entries and errors.
#include <gtest/gtest.h>

#include <vector>

#include "file_test_util.h"
#include "wintest/test_root.h"

using filetest::PutFile;

namespace {

class FindFileTest : public ::testing::Test {
 protected:
  FindFileTest() {
    CreateDirectoryW(u"C:\\w", nullptr);
    CreateDirectoryW(u"C:\\w\\Folder", nullptr);
    for (const char16_t *name : {u"a.txt", u"B.TXT", u"abc", u"abc.def.txt", u"Vas1A2.tmp", u"oem12.inf",
                                 u"oem.inf.bak", u"x.tmpx", u"ab.c"}) {
      PutFile((std::u16string(u"C:\\w\\") + name).c_str(), "123");
    }
  }

  // Names found for |pattern| in order, joined by spaces; the error when nothing is found.
  static std::string Find(const char16_t *pattern) {
    WIN32_FIND_DATAW data;
    SetLastError(0xdeadbeef);
    HANDLE h = FindFirstFileW(pattern, &data);
    if (h == INVALID_HANDLE_VALUE) return "error " + std::to_string(GetLastError());
    std::string names;
    do {
      names += (names.empty() ? "" : " ") + filetest::Narrow(data.cFileName);
    } while (FindNextFileW(h, &data));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_MORE_FILES), GetLastError());
    EXPECT_TRUE(FindClose(h));
    return names;
  }

  wintest::TestRoot root_;
};

TEST_F(FindFileTest, WildcardRules) {
  static const struct {
    const char16_t *pattern;
    const char *found;
  } cases[] = {
      {u"C:\\w\\*", ". .. a.txt ab.c abc abc.def.txt B.TXT Folder oem.inf.bak oem12.inf Vas1A2.tmp x.tmpx"},
      {u"C:\\w\\*.*", ". .. a.txt ab.c abc abc.def.txt B.TXT Folder oem.inf.bak oem12.inf Vas1A2.tmp x.tmpx"},
      {u"C:\\w\\*.txt", "a.txt abc.def.txt B.TXT"},
      {u"C:\\w\\*.TXT", "a.txt abc.def.txt B.TXT"},
      {u"C:\\w\\*.", ". .. abc Folder"},
      {u"C:\\w\\?.txt", "a.txt B.TXT"},
      {u"C:\\w\\a?.txt", "a.txt"},
      {u"C:\\w\\??", "error 2"},
      {u"C:\\w\\???", "abc"},
      {u"C:\\w\\a*", "a.txt ab.c abc abc.def.txt"},
      {u"C:\\w\\abc.*", "abc abc.def.txt"},
      {u"C:\\w\\oem*.inf", "oem12.inf"},
      {u"C:\\w\\vas*.TMP", "Vas1A2.tmp"},
      {u"C:\\w\\*.tmp", "Vas1A2.tmp"},
      {u"C:\\w\\ABC", "abc"},
      {u"C:\\w\\folder", "Folder"},
      {u"C:\\w\\nothing*", "error 2"},
      {u"C:\\w\\", "error 2"},
      {u"C:\\missing\\*", "error 3"},
      {u"C:\\w\\a.txt\\*", "error 3"},
      {u"C:\\w\\a|b", "error 123"},
      {u"C:\\w*\\x", "error 123"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(filetest::Narrow(c.pattern));
    EXPECT_EQ(c.found, Find(c.pattern));
  }
}

TEST_F(FindFileTest, RelativePatternsAndDriveRoots) {
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\w"));
  EXPECT_EQ("oem12.inf", Find(u"oem*.inf"));
  EXPECT_EQ("B.TXT", Find(u"Folder\\..\\b.txt"));
  // A drive root has no dot entries.
  std::string root = Find(u"C:\\*");
  EXPECT_EQ("Program Files Program Files (x86) ProgramData Users w Windows", root);
}

TEST_F(FindFileTest, EntryData) {
  PutFile(u"C:\\w\\Folder\\sized.bin", std::string(5000, 'x'));
  SetFileAttributesW(u"C:\\w\\Folder\\sized.bin", FILE_ATTRIBUTE_HIDDEN);
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(u"C:\\w\\Folder\\*.bin", &data);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  EXPECT_EQ(u"sized.bin", std::u16string(data.cFileName));
  EXPECT_EQ(u"", std::u16string(data.cAlternateFileName));
  EXPECT_EQ(5000u, data.nFileSizeLow);
  EXPECT_EQ(0u, data.nFileSizeHigh);
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN), data.dwFileAttributes);
  FindClose(h);

  h = FindFirstFileW(u"C:\\w\\F*", &data);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY), data.dwFileAttributes);
  EXPECT_EQ(0u, data.nFileSizeLow);
  FindClose(h);

  WIN32_FIND_DATAA ansi;
  h = FindFirstFileA("C:\\w\\b.*", &ansi);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  EXPECT_STREQ("B.TXT", ansi.cFileName);
  EXPECT_EQ(3u, ansi.nFileSizeLow);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(FindNextFileA(h, &ansi));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NO_MORE_FILES), GetLastError());
  FindClose(h);
}

TEST_F(FindFileTest, EntriesRemovedDuringTheSearchAreSkipped) {
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(u"C:\\w\\a*", &data);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  EXPECT_EQ(u"a.txt", std::u16string(data.cFileName));
  ASSERT_TRUE(DeleteFileW(u"C:\\w\\ab.c"));
  ASSERT_TRUE(FindNextFileW(h, &data));
  EXPECT_EQ(u"abc", std::u16string(data.cFileName));
  FindClose(h);
}

TEST_F(FindFileTest, HandleErrors) {
  WIN32_FIND_DATAW data;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(FindNextFileW(INVALID_HANDLE_VALUE, &data));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
  HANDLE file = CreateFileW(u"C:\\w\\a.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(FindClose(file));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
  CloseHandle(file);
}

}  // namespace
