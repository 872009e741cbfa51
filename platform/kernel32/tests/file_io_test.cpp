// Reading, writing, file pointer, size, end of file, type and times of open files.
#include <gtest/gtest.h>

#include <ctime>

#include "file_test_util.h"
#include "wintest/test_root.h"

using filetest::GetFile;
using filetest::PutFile;

namespace {

class FileIoTest : public ::testing::Test {
 protected:
  HANDLE Open(LPCWSTR path, DWORD access, DWORD disposition = OPEN_EXISTING) {
    return CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition, 0, nullptr);
  }
  wintest::TestRoot root_;
};

TEST_F(FileIoTest, AccessRightsAreChecked) {
  PutFile(u"C:\\rw.txt", "hello");
  char buf[16];
  DWORD n = 77;
  HANDLE reader = Open(u"C:\\rw.txt", GENERIC_READ);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(WriteFile(reader, "x", 1, &n, nullptr));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
  EXPECT_EQ(0u, n);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(FlushFileBuffers(reader));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetEndOfFile(reader));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
  CloseHandle(reader);

  HANDLE writer = Open(u"C:\\rw.txt", GENERIC_WRITE);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ReadFile(writer, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
  EXPECT_TRUE(WriteFile(writer, "J", 1, &n, nullptr));
  EXPECT_TRUE(FlushFileBuffers(writer));
  CloseHandle(writer);
  EXPECT_EQ("Jello", GetFile(u"C:\\rw.txt"));

  // Append-only access always writes at the end.
  HANDLE appender = Open(u"C:\\rw.txt", FILE_APPEND_DATA);
  EXPECT_TRUE(WriteFile(appender, "!", 1, &n, nullptr));
  CloseHandle(appender);
  EXPECT_EQ("Jello!", GetFile(u"C:\\rw.txt"));

  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(WriteFile(reinterpret_cast<HANDLE>(0x7770), "x", 1, &n, nullptr));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
}

TEST_F(FileIoTest, ReadAtTheEndReturnsZeroBytes) {
  PutFile(u"C:\\short.txt", "ab");
  HANDLE h = Open(u"C:\\short.txt", GENERIC_READ);
  char buf[8];
  DWORD n = 0;
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(2u, n);
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(0u, n);

  // With an OVERLAPPED the offset is explicit and the end of file is an error.
  OVERLAPPED ov = {};
  ov.Offset = 1;
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, &ov));
  EXPECT_EQ(1u, n);
  EXPECT_EQ('b', buf[0]);
  ov.Offset = 2;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ReadFile(h, buf, sizeof buf, &n, &ov));
  EXPECT_EQ(static_cast<DWORD>(ERROR_HANDLE_EOF), GetLastError());
  CloseHandle(h);
}

TEST_F(FileIoTest, OverlappedOffsetsForWrites) {
  HANDLE h = Open(u"C:\\ov.bin", GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
  OVERLAPPED ov = {};
  ov.Offset = 4;
  EXPECT_TRUE(WriteFile(h, "xy", 2, &n, &ov));
  EXPECT_EQ(2u, ov.InternalHigh);
  // The file pointer follows the last transfer.
  EXPECT_EQ(6u, SetFilePointer(h, 0, nullptr, FILE_CURRENT));
  ov.Offset = ov.OffsetHigh = 0xFFFFFFFF;  // append
  EXPECT_TRUE(WriteFile(h, "!", 1, &n, &ov));
  CloseHandle(h);
  EXPECT_EQ("0123xy6789!", GetFile(u"C:\\ov.bin"));
}

TEST_F(FileIoTest, AppendOnlyHandlesWriteAtTheEndWhereverThePointerIs) {
  PutFile(u"C:\\log.txt", "0123456789");
  DWORD n = 0;
  HANDLE appender = Open(u"C:\\log.txt", FILE_READ_DATA | FILE_APPEND_DATA);
  ASSERT_NE(INVALID_HANDLE_VALUE, appender);
  // The pointer moves and reads follow it; the write still goes to the end and leaves the
  // pointer after its data.
  EXPECT_EQ(2u, SetFilePointer(appender, 2, nullptr, FILE_BEGIN));
  char buf[4] = {};
  EXPECT_TRUE(ReadFile(appender, buf, 3, &n, nullptr));
  EXPECT_EQ("234", std::string(buf, n));
  EXPECT_TRUE(WriteFile(appender, "ab", 2, &n, nullptr));
  EXPECT_EQ(2u, n);
  EXPECT_EQ(12u, SetFilePointer(appender, 0, nullptr, FILE_CURRENT));

  // Another handle grows the file; the appender's next write lands after that, not at its pointer.
  HANDLE writer = Open(u"C:\\log.txt", GENERIC_WRITE);
  EXPECT_EQ(12u, SetFilePointer(writer, 0, nullptr, FILE_END));
  EXPECT_TRUE(WriteFile(writer, "WW", 2, &n, nullptr));
  EXPECT_EQ(0u, SetFilePointer(appender, 0, nullptr, FILE_BEGIN));
  EXPECT_TRUE(WriteFile(appender, "cd", 2, &n, nullptr));
  EXPECT_EQ(16u, SetFilePointer(appender, 0, nullptr, FILE_CURRENT));
  // An OVERLAPPED offset is no exception.
  OVERLAPPED ov = {};
  ov.Offset = 1;
  EXPECT_TRUE(WriteFile(appender, "e", 1, &n, &ov));
  EXPECT_EQ(1u, ov.InternalHigh);
  // A write handle still writes at its own pointer.
  EXPECT_EQ(0u, SetFilePointer(writer, 0, nullptr, FILE_BEGIN));
  EXPECT_TRUE(WriteFile(writer, "X", 1, &n, nullptr));
  CloseHandle(writer);
  CloseHandle(appender);
  EXPECT_EQ("X123456789abWWcde", GetFile(u"C:\\log.txt"));

  // Several append-only handles in one process interleave whole writes.
  HANDLE first = Open(u"C:\\log.txt", FILE_APPEND_DATA);
  HANDLE second = Open(u"C:\\log.txt", FILE_APPEND_DATA);
  EXPECT_TRUE(WriteFile(first, "1", 1, &n, nullptr));
  EXPECT_TRUE(WriteFile(second, "2", 1, &n, nullptr));
  EXPECT_TRUE(WriteFile(first, "3", 1, &n, nullptr));
  CloseHandle(first);
  CloseHandle(second);
  EXPECT_EQ("X123456789abWWcde123", GetFile(u"C:\\log.txt"));
}

TEST_F(FileIoTest, SetFilePointerRules) {
  PutFile(u"C:\\ten.bin", "0123456789");
  static const struct {
    const char *name;
    LONG low;
    bool useHigh;
    LONG high;
    DWORD method;
    DWORD result;
    DWORD error;  // 0xdeadbeef: left alone
    LONGLONG positionAfter;
    LONG highAfter;
  } cases[] = {
      {"begin", 3, false, 0, FILE_BEGIN, 3, 0xdeadbeef, 3, 0},
      {"current", 2, false, 0, FILE_CURRENT, 7, 0xdeadbeef, 7, 0},
      {"back from the end", -1, false, 0, FILE_END, 9, 0xdeadbeef, 9, 0},
      {"past the end", 20, false, 0, FILE_END, 30, 0xdeadbeef, 30, 0},
      {"before the start", -11, false, 0, FILE_END, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK, 5, 0},
      {"negative with high word", -1, true, -1, FILE_BEGIN, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK, 5, -1},
      {"low word all ones", -1, true, 0, FILE_BEGIN, 0xFFFFFFFF, NO_ERROR, 0xFFFFFFFFLL, 0},
      {"above 4 GiB", 16, true, 1, FILE_BEGIN, 16, 0xdeadbeef, 0x100000010LL, 1},
      {"bad method", 0, false, 0, 3, INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER, 5, 0},
  };
  HANDLE h = Open(u"C:\\ten.bin", GENERIC_READ);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    LARGE_INTEGER start;
    start.QuadPart = 5;
    ASSERT_TRUE(SetFilePointerEx(h, start, nullptr, FILE_BEGIN));
    LONG high = c.high;
    SetLastError(0xdeadbeef);
    EXPECT_EQ(c.result, SetFilePointer(h, c.low, c.useHigh ? &high : nullptr, c.method));
    EXPECT_EQ(c.error, GetLastError());
    if (c.useHigh) {
      EXPECT_EQ(c.highAfter, high);
    }
    LARGE_INTEGER zero = {}, now = {};
    ASSERT_TRUE(SetFilePointerEx(h, zero, &now, FILE_CURRENT));
    EXPECT_EQ(c.positionAfter, now.QuadPart);
  }
  LARGE_INTEGER back;
  back.QuadPart = -6;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetFilePointerEx(h, back, nullptr, FILE_BEGIN));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NEGATIVE_SEEK), GetLastError());
  CloseHandle(h);
}

TEST_F(FileIoTest, EndOfFileAndSizes) {
  PutFile(u"C:\\size.bin", "0123456789");
  HANDLE h = Open(u"C:\\size.bin", GENERIC_READ | GENERIC_WRITE);
  SetFilePointer(h, 4, nullptr, FILE_BEGIN);
  EXPECT_TRUE(SetEndOfFile(h));
  DWORD high = 99;
  EXPECT_EQ(4u, GetFileSize(h, &high));
  EXPECT_EQ(0u, high);

  // Growing past 4 GiB (sparse on the host) shows in the high word.
  LARGE_INTEGER far;
  far.QuadPart = 0x140000000LL;
  ASSERT_TRUE(SetFilePointerEx(h, far, nullptr, FILE_BEGIN));
  EXPECT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(0x40000000u, GetFileSize(h, &high));
  EXPECT_EQ(1u, high);
  LARGE_INTEGER size;
  EXPECT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(0x140000000LL, size.QuadPart);
  CloseHandle(h);

  SetLastError(0xdeadbeef);
  EXPECT_EQ(INVALID_FILE_SIZE, GetFileSize(INVALID_HANDLE_VALUE, nullptr));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
}

TEST_F(FileIoTest, FileTimesCountHundredNanosecondsSince1601) {
  HANDLE h = Open(u"C:\\times.txt", GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  FILETIME created, accessed, written;
  ASSERT_TRUE(GetFileTime(h, &created, &accessed, &written));
  const ULONGLONG now = static_cast<ULONGLONG>(time(nullptr)) * 10000000ULL + 116444736000000000ULL;
  auto value = [](const FILETIME &ft) { return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; };
  EXPECT_LT(value(written) > now ? value(written) - now : now - value(written), 600000000ULL);  // a minute

  // 2020-01-01 00:00:00 UTC.
  FILETIME stamp;
  stamp.dwLowDateTime = static_cast<DWORD>(132223104000000000ULL);
  stamp.dwHighDateTime = static_cast<DWORD>(132223104000000000ULL >> 32);
  ASSERT_TRUE(SetFileTime(h, nullptr, &stamp, &stamp));
  ASSERT_TRUE(GetFileTime(h, nullptr, &accessed, &written));
  EXPECT_EQ(132223104000000000ULL, value(written));
  EXPECT_EQ(132223104000000000ULL, value(accessed));
  CloseHandle(h);

  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\times.txt", GetFileExInfoStandard, &data));
  EXPECT_EQ(132223104000000000ULL, value(data.ftLastWriteTime));
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(u"C:\\times.txt", &found);
  ASSERT_NE(INVALID_HANDLE_VALUE, find);
  EXPECT_EQ(132223104000000000ULL, value(found.ftLastWriteTime));
  FindClose(find);

  // Times need the attribute rights.
  HANDLE writer = Open(u"C:\\times.txt", FILE_WRITE_DATA);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetFileTime(writer, nullptr, nullptr, &written));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
  CloseHandle(writer);
  HANDLE reader = Open(u"C:\\times.txt", GENERIC_READ);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetFileTime(reader, nullptr, nullptr, &stamp));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
  CloseHandle(reader);
}

TEST_F(FileIoTest, FileTypes) {
  PutFile(u"C:\\t.txt", "");
  HANDLE h = Open(u"C:\\t.txt", GENERIC_READ);
  EXPECT_EQ(static_cast<DWORD>(FILE_TYPE_DISK), GetFileType(h));
  CloseHandle(h);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(static_cast<DWORD>(FILE_TYPE_UNKNOWN), GetFileType(h));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
}

}  // namespace
