// File attributes: what is kept, and what READONLY and HIDDEN forbid.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "file_test_util.h"
#include "wintest/test_root.h"

using filetest::Exists;
using filetest::GetFile;
using filetest::PutFile;

namespace {

class FileAttributesTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

TEST_F(FileAttributesTest, SetAndGet) {
  PutFile(u"C:\\f.txt", "x");
  CreateDirectoryW(u"C:\\d", nullptr);
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE), GetFileAttributesW(u"C:\\f.txt"));
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY), GetFileAttributesW(u"C:\\d"));
  static const struct {
    const char16_t *path;
    DWORD set;
    DWORD get;
  } cases[] = {
      {u"C:\\f.txt", FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_NORMAL},
      {u"C:\\f.txt", FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN},
      {u"C:\\f.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE,
       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE},
      {u"C:\\f.txt", FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY},
      {u"C:\\f.txt", FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_TEMPORARY, FILE_ATTRIBUTE_TEMPORARY},
      {u"C:\\f.txt", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_ARCHIVE},
      {u"C:\\d", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN,
       FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN},
      {u"C:\\d", FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_DIRECTORY},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << filetest::Narrow(c.path) << " set 0x" << std::hex << c.set);
    SetLastError(0xdeadbeef);
    EXPECT_TRUE(SetFileAttributesW(c.path, c.set));
    EXPECT_EQ(c.get, GetFileAttributesW(c.path));
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(c.path, &data);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);
    EXPECT_EQ(c.get, data.dwFileAttributes);
    FindClose(find);
  }
  static const struct {
    const char16_t *path;
    DWORD error;
  } missing[] = {
      {u"C:\\nothing.txt", ERROR_FILE_NOT_FOUND},
      {u"C:\\nowhere\\x.txt", ERROR_PATH_NOT_FOUND},
      {u"C:\\f*.txt", ERROR_INVALID_NAME},
  };
  for (const auto &m : missing) {
    SCOPED_TRACE(filetest::Narrow(m.path));
    SetLastError(0xdeadbeef);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(m.path));
    EXPECT_EQ(m.error, GetLastError());
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(SetFileAttributesW(m.path, FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(m.error, GetLastError());
  }
}

TEST_F(FileAttributesTest, AttributesStayWithTheFile) {
  PutFile(u"C:\\keep.txt", "x");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\keep.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(MoveFileW(u"C:\\keep.txt", u"C:\\Users\\kept.txt"));
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), GetFileAttributesW(u"C:\\Users\\kept.txt"));
  // A new file under an old name starts afresh.
  ASSERT_TRUE(DeleteFileW(u"C:\\Users\\kept.txt"));
  PutFile(u"C:\\Users\\kept.txt", "y");
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE), GetFileAttributesW(u"C:\\Users\\kept.txt"));
  // Read-only is the host's write permission.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Users\\kept.txt", FILE_ATTRIBUTE_READONLY));
  struct stat st;
  ASSERT_EQ(0, stat(root_.HostPath("Users/kept.txt").c_str(), &st));
  EXPECT_EQ(0u, st.st_mode & 0222);
}

TEST_F(FileAttributesTest, ReadOnlyForbidsWritingAndDeleting) {
  PutFile(u"C:\\ro.txt", "keep");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\ro.txt", FILE_ATTRIBUTE_READONLY));
  static const struct {
    const char *name;
    DWORD access;
    DWORD disposition;
    DWORD flags;
    DWORD error;
  } cases[] = {
      {"read", GENERIC_READ, OPEN_EXISTING, 0, ERROR_SUCCESS},
      {"write", GENERIC_WRITE, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
      {"append", FILE_APPEND_DATA, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
      {"delete access", DELETE, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
      {"read, delete on close", GENERIC_READ, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, ERROR_ACCESS_DENIED},
      {"read, create always", GENERIC_READ, CREATE_ALWAYS, 0, ERROR_ACCESS_DENIED},
      {"write, truncate", GENERIC_WRITE, TRUNCATE_EXISTING, 0, ERROR_ACCESS_DENIED},
      {"read, open always", GENERIC_READ, OPEN_ALWAYS, 0, ERROR_ALREADY_EXISTS},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0xdeadbeef);
    HANDLE h = CreateFileW(u"C:\\ro.txt", c.access, FILE_SHARE_READ, nullptr, c.disposition, c.flags, nullptr);
    EXPECT_EQ(c.error, GetLastError());
    EXPECT_EQ(c.error != ERROR_ACCESS_DENIED, h != INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(DeleteFileW(u"C:\\ro.txt"));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
  EXPECT_EQ("keep", GetFile(u"C:\\ro.txt"));
  // Moving it is allowed and it stays read-only.
  EXPECT_TRUE(MoveFileW(u"C:\\ro.txt", u"C:\\ro2.txt"));
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_READONLY), GetFileAttributesW(u"C:\\ro2.txt"));
  EXPECT_TRUE(SetFileAttributesW(u"C:\\ro2.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileW(u"C:\\ro2.txt"));
}

TEST_F(FileAttributesTest, NewFilesTakeTheirAttributes) {
  HANDLE h = CreateFileW(u"C:\\new.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  // The handle that made a read-only file may still write it.
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "abc", 3, &n, nullptr));
  CloseHandle(h);
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
            GetFileAttributesW(u"C:\\new.txt"));
  EXPECT_EQ("abc", GetFile(u"C:\\new.txt"));

  // Replacing a hidden file must say hidden again; the replacement takes the new attributes.
  PutFile(u"C:\\hidden.txt", "h");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\hidden.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(INVALID_HANDLE_VALUE,
            CreateFileW(u"C:\\hidden.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
  h = CreateFileW(u"C:\\hidden.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  CloseHandle(h);
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE), GetFileAttributesW(u"C:\\hidden.txt"));
}

TEST_F(FileAttributesTest, ExtendedAttributeData) {
  PutFile(u"C:\\data.bin", std::string(1234, 'z'));
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\data.bin", GetFileExInfoStandard, &data));
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE), data.dwFileAttributes);
  EXPECT_EQ(0u, data.nFileSizeHigh);
  EXPECT_EQ(1234u, data.nFileSizeLow);
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\Windows", GetFileExInfoStandard, &data));
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY), data.dwFileAttributes);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetFileAttributesExW(u"C:\\data.bin", GetFileExMaxInfoLevel, &data));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetFileAttributesExW(u"C:\\none.bin", GetFileExInfoStandard, &data));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE), GetFileAttributesA("C:\\DATA.BIN"));
}

}  // namespace
