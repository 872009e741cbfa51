// DeleteFileW, CopyFileW, MoveFile(Ex)W, CreateDirectoryW and RemoveDirectoryW.
#include <gtest/gtest.h>

#include <fstream>

#include "file_test_util.h"
#include "wintest/test_root.h"

using filetest::Exists;
using filetest::GetFile;
using filetest::PutFile;

namespace {

class FileOpsTest : public ::testing::Test {
 protected:
  FileOpsTest() {
    CreateDirectoryW(u"C:\\work", nullptr);
    CreateDirectoryW(u"C:\\work\\sub", nullptr);
    PutFile(u"C:\\work\\a.txt", "A");
    PutFile(u"C:\\work\\ro.txt", "RO");
    SetFileAttributesW(u"C:\\work\\ro.txt", FILE_ATTRIBUTE_READONLY);
  }
  wintest::TestRoot root_;
};

TEST_F(FileOpsTest, DeleteFileErrors) {
  static const struct {
    const char16_t *path;
    DWORD error;
  } cases[] = {
      {u"C:\\work\\missing.txt", ERROR_FILE_NOT_FOUND},
      {u"C:\\nowhere\\a.txt", ERROR_PATH_NOT_FOUND},
      {u"C:\\work\\sub", ERROR_ACCESS_DENIED},
      {u"C:\\work\\ro.txt", ERROR_ACCESS_DENIED},
      {u"C:\\work\\a?.txt", ERROR_INVALID_NAME},
      {u"C:\\work\\A.TXT", ERROR_SUCCESS},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(filetest::Narrow(c.path));
    SetLastError(0xdeadbeef);
    EXPECT_EQ(c.error == ERROR_SUCCESS, !!DeleteFileW(c.path));
    EXPECT_EQ(c.error == ERROR_SUCCESS ? 0xdeadbeef : c.error, GetLastError());
  }
  EXPECT_FALSE(Exists(u"C:\\work\\a.txt"));
  EXPECT_TRUE(DeleteFileA("C:\\work\\..\\work\\sub\\..\\ro.txt") == FALSE);
  EXPECT_TRUE(SetFileAttributesW(u"C:\\work\\ro.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileA("C:\\work\\RO.txt"));
}

TEST_F(FileOpsTest, CopyingFiles) {
  static const struct {
    const char *name;
    const char16_t *from;
    const char16_t *to;
    BOOL failIfExists;
    DWORD error;
    const char *targetAfter;
  } cases[] = {
      {"new target", u"C:\\work\\a.txt", u"C:\\work\\b.txt", TRUE, ERROR_SUCCESS, "A"},
      {"existing target kept", u"C:\\work\\ro.txt", u"C:\\work\\b.txt", TRUE, ERROR_FILE_EXISTS, "A"},
      {"existing target replaced", u"C:\\work\\ro.txt", u"C:\\work\\b.txt", FALSE, ERROR_SUCCESS, "RO"},
      {"read-only target", u"C:\\work\\a.txt", u"C:\\work\\b.txt", FALSE, ERROR_ACCESS_DENIED, "RO"},
      {"onto itself", u"C:\\work\\a.txt", u"c:\\WORK\\A.txt", FALSE, ERROR_SHARING_VIOLATION, "A"},
      {"missing source", u"C:\\work\\none.txt", u"C:\\work\\c.txt", FALSE, ERROR_FILE_NOT_FOUND, nullptr},
      {"source is a folder", u"C:\\work\\sub", u"C:\\work\\c.txt", FALSE, ERROR_ACCESS_DENIED, nullptr},
      {"target folder missing", u"C:\\work\\a.txt", u"C:\\none\\c.txt", FALSE, ERROR_PATH_NOT_FOUND, nullptr},
      {"target is a folder", u"C:\\work\\a.txt", u"C:\\work\\sub", FALSE, ERROR_ACCESS_DENIED, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(c.error == ERROR_SUCCESS, !!CopyFileW(c.from, c.to, c.failIfExists));
    if (c.error != ERROR_SUCCESS) {
      EXPECT_EQ(c.error, GetLastError());
    }
    if (c.targetAfter) {
      EXPECT_EQ(c.targetAfter, GetFile(c.to));
    }
  }
  // The copy of a read-only file is read-only, archived, and has the source's write time.
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE), GetFileAttributesW(u"C:\\work\\b.txt"));
  WIN32_FILE_ATTRIBUTE_DATA src, dst;
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\work\\ro.txt", GetFileExInfoStandard, &src));
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\work\\b.txt", GetFileExInfoStandard, &dst));
  EXPECT_EQ(src.ftLastWriteTime.dwLowDateTime, dst.ftLastWriteTime.dwLowDateTime);
  EXPECT_EQ(src.ftLastWriteTime.dwHighDateTime, dst.ftLastWriteTime.dwHighDateTime);
}

TEST_F(FileOpsTest, CopyFileOntoHiddenTargetNeedsAHiddenSource) {
  PutFile(u"C:\\work\\h.txt", "H");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\work\\h.txt", FILE_ATTRIBUTE_HIDDEN));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CopyFileW(u"C:\\work\\a.txt", u"C:\\work\\h.txt", FALSE));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
  ASSERT_TRUE(SetFileAttributesW(u"C:\\work\\a.txt", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(CopyFileW(u"C:\\work\\a.txt", u"C:\\work\\h.txt", FALSE));
  EXPECT_EQ("A", GetFile(u"C:\\work\\h.txt"));
}

TEST_F(FileOpsTest, MovingFiles) {
  static const struct {
    const char *name;
    const char16_t *target;  // a.txt (content "A") is moved here
    DWORD flags;
    DWORD error;
    const char *targetAfter;
  } cases[] = {
      {"new name", u"C:\\work\\new.txt", 0, ERROR_SUCCESS, "A"},
      {"into a folder", u"C:\\work\\sub\\a.txt", 0, ERROR_SUCCESS, "A"},
      {"existing target", u"C:\\work\\old.txt", 0, ERROR_ALREADY_EXISTS, "old"},
      {"existing target replaced", u"C:\\work\\old.txt", MOVEFILE_REPLACE_EXISTING, ERROR_SUCCESS, "A"},
      {"read-only target", u"C:\\work\\ro.txt", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED, "RO"},
      {"folder target", u"C:\\work\\sub", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED, nullptr},
      {"missing folder", u"C:\\none\\a.txt", MOVEFILE_REPLACE_EXISTING, ERROR_PATH_NOT_FOUND, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PutFile(u"C:\\work\\a.txt", "A");
    PutFile(u"C:\\work\\old.txt", "old");
    SetLastError(0xdeadbeef);
    EXPECT_EQ(c.error == ERROR_SUCCESS, !!MoveFileExW(u"C:\\work\\a.txt", c.target, c.flags));
    if (c.error != ERROR_SUCCESS) {
      EXPECT_EQ(c.error, GetLastError());
    }
    EXPECT_EQ(c.error != ERROR_SUCCESS, Exists(u"C:\\work\\a.txt"));
    if (c.targetAfter) {
      EXPECT_EQ(c.targetAfter, GetFile(c.target));
    }
  }
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(MoveFileW(u"C:\\work\\gone.txt", u"C:\\work\\x.txt"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
}

TEST_F(FileOpsTest, MoveChangesCaseAndMovesFolders) {
  ASSERT_TRUE(MoveFileW(u"C:\\work\\a.txt", u"C:\\work\\A.TXT"));
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(u"C:\\work\\a.txt", &data);
  ASSERT_NE(INVALID_HANDLE_VALUE, find);
  EXPECT_EQ(u"A.TXT", std::u16string(data.cFileName));
  FindClose(find);

  ASSERT_TRUE(MoveFileW(u"C:\\work\\sub", u"C:\\work\\moved"));
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY), GetFileAttributesW(u"C:\\work\\moved"));
}

TEST_F(FileOpsTest, DelayedMovesAreRecorded) {
  EXPECT_TRUE(MoveFileExW(u"C:\\work\\a.txt", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  EXPECT_TRUE(MoveFileExW(u"C:\\work\\a.txt", u"C:\\work\\later.txt",
                          MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
  EXPECT_TRUE(Exists(u"C:\\work\\a.txt"));
  EXPECT_FALSE(Exists(u"C:\\work\\later.txt"));
  std::ifstream in(root_.dir() + "/pending-file-renames");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ("C:\\work\\a.txt\t\nC:\\work\\a.txt\tC:\\work\\later.txt\n", all);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(MoveFileExW(u"C:\\work\\a.txt", nullptr, 0));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

TEST_F(FileOpsTest, CreateAndRemoveDirectories) {
  PutFile(u"C:\\work\\sub\\inner.txt", "x");
  CreateDirectoryW(u"C:\\work\\ro", nullptr);
  SetFileAttributesW(u"C:\\work\\ro", FILE_ATTRIBUTE_READONLY);
  CreateDirectoryW(u"C:\\work\\here", nullptr);
  SetCurrentDirectoryW(u"C:\\work\\here");
  static const struct {
    const char *name;
    bool create;
    const char16_t *path;
    DWORD error;
  } cases[] = {
      {"create new", true, u"C:\\work\\new", ERROR_SUCCESS},
      {"create with trailing backslash", true, u"C:\\work\\new2\\", ERROR_SUCCESS},
      {"create existing folder", true, u"C:\\work\\SUB", ERROR_ALREADY_EXISTS},
      {"create over a file", true, u"C:\\work\\a.txt", ERROR_ALREADY_EXISTS},
      {"create drive root", true, u"C:\\", ERROR_ALREADY_EXISTS},
      {"create without parent", true, u"C:\\none\\x", ERROR_PATH_NOT_FOUND},
      {"create relative", true, u"rel", ERROR_SUCCESS},
      {"remove not empty", false, u"C:\\work\\sub", ERROR_DIR_NOT_EMPTY},
      {"remove a file", false, u"C:\\work\\a.txt", ERROR_DIRECTORY},
      {"remove missing", false, u"C:\\work\\none", ERROR_FILE_NOT_FOUND},
      {"remove without parent", false, u"C:\\none\\x", ERROR_PATH_NOT_FOUND},
      {"remove read-only", false, u"C:\\work\\ro", ERROR_ACCESS_DENIED},
      {"remove current directory", false, u"C:\\work\\here", ERROR_SHARING_VIOLATION},
      {"remove relative", false, u"rel", ERROR_SUCCESS},
      {"remove empty", false, u"C:\\work\\new", ERROR_SUCCESS},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0xdeadbeef);
    BOOL ok = c.create ? CreateDirectoryW(c.path, nullptr) : RemoveDirectoryW(c.path);
    EXPECT_EQ(c.error == ERROR_SUCCESS, !!ok);
    if (c.error != ERROR_SUCCESS) {
      EXPECT_EQ(c.error, GetLastError());
    }
  }
  EXPECT_TRUE(Exists(u"C:\\work\\new2"));
  EXPECT_FALSE(Exists(u"C:\\work\\new"));
  EXPECT_FALSE(Exists(u"C:\\work\\here\\rel"));
  EXPECT_TRUE(CreateDirectoryA("C:\\work\\ansi", nullptr));
}

}  // namespace
