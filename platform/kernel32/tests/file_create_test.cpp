// CreateFileW: dispositions, path errors, share modes, delete while open, devices.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "file_test_util.h"
#include "winplat/handles.h"
#include "winplat/io.h"
#include "wintest/test_root.h"

using filetest::Exists;
using filetest::GetFile;
using filetest::PutFile;

namespace {

class CreateFileTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

TEST_F(CreateFileTest, DispositionsOnMissingAndExistingFiles) {
  static const struct {
    const char *name;
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;
    const char *contentAfter;  // nullptr: the file must not exist afterwards
  } cases[] = {
      {"create new, missing", CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {"create new, existing", CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {"create always, missing", CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {"create always, existing", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {"open existing, missing", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"open existing, existing", OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {"open always, missing", OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {"open always, existing", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {"truncate existing, missing", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"truncate existing, existing", TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
      {"disposition 0", 0, true, false, ERROR_INVALID_PARAMETER, "old"},
      {"disposition 6", 6, false, false, ERROR_INVALID_PARAMETER, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const WCHAR *path = u"C:\\disposition.txt";
    DeleteFileW(path);
    if (c.exists) PutFile(path, "old");
    SetLastError(0xdeadbeef);
    HANDLE h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    EXPECT_EQ(c.error, GetLastError());
    EXPECT_EQ(c.opens, h != INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (c.contentAfter)
      EXPECT_EQ(c.contentAfter, GetFile(path));
    else
      EXPECT_FALSE(Exists(path));
  }
}

TEST_F(CreateFileTest, PathErrors) {
  PutFile(u"C:\\plain.txt", "x");
  static const struct {
    const char16_t *path;
    DWORD disposition;
    DWORD flags;
    DWORD error;
  } cases[] = {
      {u"C:\\missing\\a.txt", OPEN_ALWAYS, 0, ERROR_PATH_NOT_FOUND},
      {u"C:\\missing\\a.txt", OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
      {u"C:\\plain.txt\\a.txt", OPEN_ALWAYS, 0, ERROR_PATH_NOT_FOUND},
      {u"C:\\bad<name>.txt", CREATE_ALWAYS, 0, ERROR_INVALID_NAME},
      {u"C:\\wild*.txt", CREATE_ALWAYS, 0, ERROR_INVALID_NAME},
      {u"Q:\\a.txt", CREATE_ALWAYS, 0, ERROR_PATH_NOT_FOUND},
      {u"", OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
      {u"C:\\..\\..\\outside.txt", CREATE_ALWAYS, 0, ERROR_ACCESS_DENIED},
      {u"C:\\Windows", OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
      {u"C:\\Windows", OPEN_ALWAYS, 0, ERROR_ACCESS_DENIED},
      {u"C:\\Windows", CREATE_NEW, FILE_FLAG_BACKUP_SEMANTICS, ERROR_FILE_EXISTS},
      {u"C:\\Windows", CREATE_ALWAYS, FILE_FLAG_BACKUP_SEMANTICS, ERROR_ACCESS_DENIED},
      {u"C:\\Windows", OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, ERROR_SUCCESS},
      {u"c:\\PLAIN.TXT", OPEN_EXISTING, 0, ERROR_SUCCESS},
      {u"C:/Users/../plain.txt", OPEN_EXISTING, 0, ERROR_SUCCESS},
      {u"\\\\.\\NoSuchDevice", OPEN_EXISTING, 0, ERROR_FILE_NOT_FOUND},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(filetest::Narrow(c.path));
    SetLastError(0xdeadbeef);
    HANDLE h = CreateFileW(c.path, GENERIC_READ, FILE_SHARE_READ, nullptr, c.disposition, c.flags, nullptr);
    EXPECT_EQ(c.error, GetLastError());
    EXPECT_EQ(c.error == ERROR_SUCCESS, h != INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  SetLastError(0xdeadbeef);
  EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileW(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

TEST_F(CreateFileTest, NewFilesKeepTheirSpellingAndAreFoundInAnyCase) {
  HANDLE h = CreateFileW(u"C:\\Users\\MiXed.Txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  CloseHandle(h);
  struct stat st;
  EXPECT_EQ(0, stat(root_.HostPath("Users/MiXed.Txt").c_str(), &st));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileW(u"C:\\USERS\\mixed.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  EXPECT_EQ(ERROR_FILE_EXISTS, GetLastError());
}

TEST_F(CreateFileTest, ShareModesOfOpenHandles) {
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE,
              SD = FILE_SHARE_DELETE;
  static const struct {
    const char *name;
    DWORD access1, share1, access2, share2;
    bool secondOpens;
  } cases[] = {
      {"readers sharing read", R, SR, R, SR, true},
      {"reader without share, reader", R, 0, R, SR, false},
      {"reader sharing read, writer", R, SR, W, SR, false},
      {"reader sharing write, writer not sharing read", R, SR | SW, W, SW, false},
      {"reader sharing write, writer sharing both", R, SR | SW, W, SR | SW, true},
      {"writer sharing read, reader sharing read", W, SR, R, SR, false},
      {"writer sharing read, reader sharing write", W, SR, R, SW, true},
      {"exclusive all access, reader", GENERIC_ALL, 0, R, SR | SW | SD, false},
      {"exclusive writer, attribute reader", W, 0, FILE_READ_ATTRIBUTES, 0, true},
      {"delete access, reader not sharing delete", DELETE, SR, R, SR, false},
      {"reader sharing delete, deleter", R, SR | SD, DELETE, SR, true},
      {"reader not sharing delete, deleter", R, SR | SW, DELETE, SR | SW | SD, false},
  };
  PutFile(u"C:\\shared.txt", "data");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE first = CreateFileW(u"C:\\shared.txt", c.access1, c.share1, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, first);
    SetLastError(0xdeadbeef);
    HANDLE second = CreateFileW(u"c:\\SHARED.txt", c.access2, c.share2, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(c.secondOpens, second != INVALID_HANDLE_VALUE);
    EXPECT_EQ(c.secondOpens ? ERROR_SUCCESS : ERROR_SHARING_VIOLATION, GetLastError());
    if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
    CloseHandle(first);
    // Once the first handle is closed nothing stands in the way.
    second = CreateFileW(u"C:\\shared.txt", c.access2, c.share2, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, second);
    CloseHandle(second);
  }
}

TEST_F(CreateFileTest, RefusedCreateAlwaysLeavesTheFileAlone) {
  PutFile(u"C:\\busy.txt", "keep");
  HANDLE first = CreateFileW(u"C:\\busy.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, first);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(INVALID_HANDLE_VALUE,
            CreateFileW(u"C:\\busy.txt", GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr));
  EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
  CloseHandle(first);
  EXPECT_EQ("keep", GetFile(u"C:\\busy.txt"));
}

TEST_F(CreateFileTest, DeleteWhileOpen) {
  PutFile(u"C:\\open.txt", "abc");
  HANDLE h = CreateFileW(u"C:\\open.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(DeleteFileW(u"C:\\open.txt"));
  EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(MoveFileW(u"C:\\open.txt", u"C:\\moved.txt"));
  EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
  CloseHandle(h);
  EXPECT_TRUE(DeleteFileW(u"C:\\open.txt"));

  // Opened with FILE_SHARE_DELETE: the name goes at once, the handle keeps reading.
  PutFile(u"C:\\open.txt", "abc");
  h = CreateFileW(u"C:\\open.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                  nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  EXPECT_TRUE(DeleteFileW(u"C:\\open.txt"));
  EXPECT_FALSE(Exists(u"C:\\open.txt"));
  char buf[8];
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(3u, got);
  CloseHandle(h);
}

TEST_F(CreateFileTest, ShareTokenWithoutShareDeleteBlocksDelete) {
  PutFile(u"C:\\mapped.bin", "0123");
  struct stat st;
  ASSERT_EQ(0, stat(root_.HostPath("mapped.bin").c_str(), &st));
  // As a file mapping holds it: no access of its own, shared for reading and writing.
  winplat::ShareToken token;
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            winplat::AcquireShare({st.st_dev, st.st_ino}, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, &token));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(DeleteFileW(u"C:\\mapped.bin"));
  EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(MoveFileW(u"C:\\mapped.bin", u"C:\\moved.bin"));
  EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
  HANDLE h = CreateFileW(u"C:\\mapped.bin", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(INVALID_HANDLE_VALUE, h);
  CloseHandle(h);
  // Replacing a held token releases the old one.
  winplat::ShareToken again = token;
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            winplat::AcquireShare({st.st_dev, st.st_ino}, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &token));
  again.reset();
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            winplat::AcquireShare({st.st_dev, st.st_ino}, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &token));
  EXPECT_TRUE(DeleteFileW(u"C:\\mapped.bin"));
}

TEST_F(CreateFileTest, FileMappingKeepsTheFileUntilClosed) {
  // As the image store does: read/write, no sharing, OPEN_ALWAYS, then the file handle is closed.
  HANDLE file = CreateFileW(u"C:\\store.tmp", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 4096, nullptr);
  ASSERT_NE(nullptr, mapping);
  CloseHandle(file);
  void *view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0);
  ASSERT_NE(nullptr, view);
  memcpy(view, "mapped", 6);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(DeleteFileW(u"C:\\store.tmp"));
  EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  EXPECT_EQ("mapped", GetFile(u"C:\\store.tmp").substr(0, 6));
  EXPECT_TRUE(DeleteFileW(u"C:\\store.tmp"));
}

TEST_F(CreateFileTest, DeleteOnCloseWaitsForTheLastHandle) {
  const DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE h = CreateFileW(u"C:\\scratch.tmp", GENERIC_READ | GENERIC_WRITE, shareAll, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileW(u"C:\\scratch.tmp", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
  HANDLE other = CreateFileW(u"C:\\scratch.tmp", GENERIC_READ, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, other);
  CloseHandle(h);
  EXPECT_TRUE(Exists(u"C:\\scratch.tmp"));
  CloseHandle(other);
  EXPECT_FALSE(Exists(u"C:\\scratch.tmp"));
}

// A device that echoes what is written to it.
class EchoDevice : public winplat::IoObject {
 public:
  EchoDevice() : IoObject(winplat::ObjectKind::Other) {}
  BOOL Read(void *buffer, DWORD toRead, DWORD *read, OVERLAPPED *) override {
    DWORD n = std::min<DWORD>(toRead, static_cast<DWORD>(data_.size()));
    data_.copy(static_cast<char *>(buffer), n);
    data_.erase(0, n);
    *read = n;
    return TRUE;
  }
  BOOL Write(const void *buffer, DWORD toWrite, DWORD *written, OVERLAPPED *) override {
    data_.append(static_cast<const char *>(buffer), toWrite);
    *written = toWrite;
    return TRUE;
  }
  BOOL Flush() override {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }

 private:
  std::string data_;
};

TEST_F(CreateFileTest, DeviceNamesGoToTheirOpener) {
  std::u16string seen;
  winplat::RegisterDeviceOpener(u"\\\\.\\Echo", [&](LPCWSTR name, DWORD, DWORD, DWORD, DWORD) {
    seen = name;
    return winplat::InsertHandle(std::make_shared<EchoDevice>());
  });
  HANDLE h = CreateFileW(u"//./ECHO7", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  EXPECT_EQ(u"\\\\.\\ECHO7", seen);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "ping", 4, &n, nullptr));
  char buf[8] = {};
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string("ping"), std::string(buf, n));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(FlushFileBuffers(h));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), GetLastError());
  EXPECT_EQ(static_cast<DWORD>(FILE_TYPE_CHAR), GetFileType(h));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(h, 0, nullptr, FILE_BEGIN));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
  CloseHandle(h);

  SetLastError(0xdeadbeef);
  EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileW(u"\\\\.\\Other", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
}

}  // namespace
