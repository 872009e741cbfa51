// CFileFind: the match FindNextFile moves to, paths, attributes and dots.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "afx.h"
#include "winplat/text.h"
#include "wintest/test_root.h"

namespace {

std::string U8(const CString &s) { return winplat::ToUtf8(s.GetString()); }

TEST(AfxFileFindTest, WalksAFolderAndDescribesEachMatch) {
  wintest::TestRoot root;
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Data\\Sub", nullptr));
  HANDLE file = CreateFileW(u"C:\\Data\\report.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  DWORD written = 0;
  WriteFile(file, "12345", 5, &written, nullptr);
  CloseHandle(file);

  CFileFind finder;
  std::set<std::string> seen;
  BOOL more = finder.FindFile(_T("C:\\Data\\*.*"));
  ASSERT_TRUE(more);
  EXPECT_EQ("C:\\Data", U8(finder.GetRoot()));
  while (more) {
    more = finder.FindNextFile();
    if (finder.IsDots()) {
      seen.insert("dots");
      continue;
    }
    std::string line = U8(finder.GetFilePath()) + (finder.IsDirectory() ? " dir" : " file");
    if (!finder.IsDirectory()) line += " " + std::to_string(finder.GetLength()) + " " + U8(finder.GetFileTitle());
    seen.insert(line);
  }
  EXPECT_EQ((std::set<std::string>{"dots", "C:\\Data\\Sub dir", "C:\\Data\\report.txt file 5 report"}), seen);
  EXPECT_FALSE(finder.FindNextFile());

  // One exact name: the first FindNextFile answers FALSE and the match is still readable.
  ASSERT_TRUE(finder.FindFile(_T("C:\\Data\\report.txt")));
  EXPECT_FALSE(finder.FindNextFile());
  EXPECT_EQ("report.txt", U8(finder.GetFileName()));
  EXPECT_FALSE(finder.IsDots());

  SetLastError(0xdeadbeef);
  EXPECT_FALSE(finder.FindFile(_T("C:\\Data\\*.none")));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  EXPECT_TRUE(finder.GetFileName().IsEmpty());
}

}  // namespace
