// File mappings: growing and reserving files, views and their offsets, named memory mappings.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "windows.h"
#include "winplat/handles.h"
#include "winplat/path.h"
#include "wintest/test_root.h"

namespace {

// Opens a file of the test root through CreateFileW, given its host path and open(2)-style flags.
HANDLE OpenHostFile(const std::string &path, int flags) {
  std::u16string windowsPath;
  if (!winplat::HostToWindowsPath(path, &windowsPath)) return INVALID_HANDLE_VALUE;
  DWORD access = (flags & O_ACCMODE) == O_RDONLY   ? GENERIC_READ
                 : (flags & O_ACCMODE) == O_WRONLY ? GENERIC_WRITE
                                                   : GENERIC_READ | GENERIC_WRITE;
  return CreateFileW(windowsPath.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     (flags & O_CREAT) ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

off_t HostSize(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

constexpr DWORD kGranularity = 64 * 1024;

class MappingTest : public ::testing::Test {
 protected:
  std::string Path(const char *name) { return root_.HostPath(name); }
  wintest::TestRoot root_;
};

TEST_F(MappingTest, ReadWriteMappingGrowsTheFileAndReservesItsBlocks) {
  const std::string path = Path("store.bin");
  HANDLE file = OpenHostFile(path, O_RDWR | O_CREAT);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  const DWORD size = 3 * 1024 * 1024 + 5;
  SetLastError(0xdeadbeef);
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, size, nullptr);
  ASSERT_NE(nullptr, mapping);
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
  // The mapping keeps the file open, as the image store relies on.
  EXPECT_TRUE(CloseHandle(file));

  struct stat st;
  ASSERT_EQ(0, stat(path.c_str(), &st));
  EXPECT_EQ(static_cast<off_t>(size), st.st_size);
  EXPECT_GE(static_cast<uint64_t>(st.st_blocks) * 512, uint64_t{size});

  auto *view = static_cast<unsigned char *>(MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(nullptr, view);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(view) % kGranularity);
  view[0] = 'A';
  view[size - 1] = 'Z';
  EXPECT_TRUE(FlushViewOfFile(view, 0));
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_TRUE(CloseHandle(mapping));

  int fd = open(path.c_str(), O_RDONLY);
  char first = 0, last = 0;
  EXPECT_EQ(1, pread(fd, &first, 1, 0));
  EXPECT_EQ(1, pread(fd, &last, 1, size - 1));
  close(fd);
  EXPECT_EQ('A', first);
  EXPECT_EQ('Z', last);
}

TEST_F(MappingTest, CreationFailures) {
  const std::string empty = Path("empty.bin"), small = Path("small.bin");
  ASSERT_EQ(0, close(open(empty.c_str(), O_CREAT | O_WRONLY, 0644)));
  int fd = open(small.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_EQ(4, write(fd, "data", 4));
  close(fd);
  HANDLE emptyRw = OpenHostFile(empty, O_RDWR);
  HANDLE smallRo = OpenHostFile(small, O_RDONLY);
  HANDLE smallWo = OpenHostFile(small, O_WRONLY);
  HANDLE notAFile = winplat::InsertHandle(std::make_shared<winplat::KernelObject>(winplat::ObjectKind::Other));

  static const struct {
    const char *what;
    int file;  // 0 emptyRw, 1 smallRo, 2 smallWo, 3 notAFile, 4 null, 5 INVALID_HANDLE_VALUE
    DWORD protect;
    DWORD size;
    DWORD error;
  } cases[] = {
      {"empty file, size from the file", 0, PAGE_READWRITE, 0, ERROR_FILE_INVALID},
      {"memory mapping without a size", 5, PAGE_READWRITE, 0, ERROR_INVALID_PARAMETER},
      {"unsupported protection", 0, PAGE_EXECUTE, 4096, ERROR_INVALID_PARAMETER},
      {"read-write over a read-only handle", 1, PAGE_READWRITE, 0, ERROR_ACCESS_DENIED},
      {"read-only larger than the file", 1, PAGE_READONLY, 4096, ERROR_ACCESS_DENIED},
      {"write-only handle", 2, PAGE_READONLY, 0, ERROR_ACCESS_DENIED},
      {"not a file", 3, PAGE_READONLY, 4096, ERROR_INVALID_HANDLE},
      {"null handle", 4, PAGE_READONLY, 4096, ERROR_INVALID_HANDLE},
  };
  const HANDLE handles[] = {emptyRw, smallRo, smallWo, notAFile, nullptr, INVALID_HANDLE_VALUE};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(nullptr, CreateFileMappingW(handles[c.file], nullptr, c.protect, 0, c.size, nullptr));
    EXPECT_EQ(c.error, GetLastError());
  }
  EXPECT_EQ(0, HostSize(empty));
  EXPECT_EQ(4, HostSize(small));
  for (HANDLE h : {emptyRw, smallRo, smallWo, notAFile}) CloseHandle(h);
}

TEST_F(MappingTest, ViewOffsetsAndSizes) {
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4 * kGranularity, nullptr);
  ASSERT_NE(nullptr, mapping);
  static const struct {
    const char *what;
    DWORD access;
    DWORD offset;
    SIZE_T size;
    DWORD error;  // ERROR_SUCCESS: the view maps
  } cases[] = {
      {"whole mapping", FILE_MAP_ALL_ACCESS, 0, 0, ERROR_SUCCESS},
      {"from a granularity offset to the end", FILE_MAP_WRITE, kGranularity, 0, ERROR_SUCCESS},
      {"the last byte", FILE_MAP_READ, 3 * kGranularity, kGranularity, ERROR_SUCCESS},
      {"page-aligned but not granularity-aligned", FILE_MAP_READ, 4096, 4096, ERROR_MAPPED_ALIGNMENT},
      {"offset at the end", FILE_MAP_READ, 4 * kGranularity, 0, ERROR_ACCESS_DENIED},
      {"beyond the end", FILE_MAP_READ, 3 * kGranularity, kGranularity + 1, ERROR_ACCESS_DENIED},
      {"no access", 0, 0, 0, ERROR_INVALID_PARAMETER},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0xdeadbeef);
    auto *view = static_cast<unsigned char *>(MapViewOfFile(mapping, c.access, 0, c.offset, c.size));
    if (c.error != ERROR_SUCCESS) {
      EXPECT_EQ(nullptr, view);
      EXPECT_EQ(c.error, GetLastError());
      continue;
    }
    ASSERT_NE(nullptr, view);
    const SIZE_T length = c.size ? c.size : 4 * kGranularity - c.offset;
    volatile unsigned char last = view[length - 1];
    (void)last;
    EXPECT_TRUE(UnmapViewOfFile(view));
  }
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, MapViewOfFile(reinterpret_cast<HANDLE>(0x4321), FILE_MAP_READ, 0, 0, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  CloseHandle(mapping);
}

TEST_F(MappingTest, ViewsShareBytesAndOutliveTheirHandle) {
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 2 * kGranularity, nullptr);
  ASSERT_NE(nullptr, mapping);
  auto *whole = static_cast<char *>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  auto *second = static_cast<char *>(MapViewOfFile(mapping, FILE_MAP_READ, 0, kGranularity, 0));
  ASSERT_NE(nullptr, whole);
  ASSERT_NE(nullptr, second);
  EXPECT_TRUE(CloseHandle(mapping));
  strcpy(whole + kGranularity, "shared");
  EXPECT_STREQ("shared", second);

  // Any address inside a view unmaps it; an address in no view fails.
  EXPECT_TRUE(UnmapViewOfFile(second + 100));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(UnmapViewOfFile(second));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_ADDRESS), GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(FlushViewOfFile(second, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_ADDRESS), GetLastError());
  EXPECT_TRUE(FlushViewOfFile(whole + 10, 5));
  EXPECT_TRUE(UnmapViewOfFile(whole));
}

// Small views of one file, side by side and near its end (which is not a multiple of 2 MiB):
// each shows its own bytes at a granularity-aligned address, writes reach the file, and
// unmapping one leaves the others working.
TEST_F(MappingTest, SmallViewsOfAFileAreIndependent) {
  const std::string path = Path("windows.bin");
  HANDLE file = OpenHostFile(path, O_RDWR | O_CREAT);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  const DWORD size = 3 * 1024 * 1024 + 3 * kGranularity + 100;
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, size, nullptr);
  ASSERT_NE(nullptr, mapping);
  CloseHandle(file);
  const DWORD offsets[] = {kGranularity, 2 * kGranularity, 2 * 1024 * 1024 - kGranularity, 3 * 1024 * 1024,
                           size / kGranularity * kGranularity};
  unsigned char *views[5];
  for (int i = 0; i < 5; ++i) {
    const DWORD length = std::min<DWORD>(kGranularity, size - offsets[i]);
    views[i] = static_cast<unsigned char *>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, offsets[i], length));
    ASSERT_NE(nullptr, views[i]) << i;
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(views[i]) % kGranularity);
    views[i][0] = static_cast<unsigned char>('a' + i);
    views[i][length - 1] = static_cast<unsigned char>('A' + i);
  }
  EXPECT_NE(views[0] + kGranularity, views[1]);  // two views, not one
  EXPECT_TRUE(UnmapViewOfFile(views[0]));
  EXPECT_EQ('b', views[1][0]);
  views[1][1] = 'x';
  auto *whole = static_cast<unsigned char *>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(nullptr, whole);
  for (int i = 0; i < 5; ++i) {
    const DWORD length = std::min<DWORD>(kGranularity, size - offsets[i]);
    EXPECT_EQ('a' + i, whole[offsets[i]]) << i;
    EXPECT_EQ('A' + i, whole[offsets[i] + length - 1]) << i;
  }
  EXPECT_EQ('x', whole[2 * kGranularity + 1]);
  for (int i = 1; i < 5; ++i) EXPECT_TRUE(UnmapViewOfFile(views[i] + 10));
  EXPECT_TRUE(UnmapViewOfFile(whole));
  EXPECT_TRUE(CloseHandle(mapping));

  int fd = open(path.c_str(), O_RDONLY);
  char byte = 0;
  EXPECT_EQ(1, pread(fd, &byte, 1, 3 * 1024 * 1024));
  close(fd);
  EXPECT_EQ('d', byte);
}

TEST_F(MappingTest, ReadOnlyAndCopyOnWriteViews) {
  const std::string path = Path("ro.bin");
  int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_EQ(8, write(fd, "original", 8));
  close(fd);
  HANDLE file = OpenHostFile(path, O_RDONLY);
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(nullptr, mapping);
  CloseHandle(file);

  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  auto *read = static_cast<const char *>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  auto *copy = static_cast<char *>(MapViewOfFile(mapping, FILE_MAP_COPY, 0, 0, 0));
  ASSERT_NE(nullptr, read);
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(0, memcmp(read, "original", 8));
  memcpy(copy, "modified", 8);
  EXPECT_EQ(0, memcmp(read, "original", 8));
  UnmapViewOfFile(copy);
  UnmapViewOfFile(read);
  CloseHandle(mapping);

  char bytes[8];
  fd = open(path.c_str(), O_RDONLY);
  EXPECT_EQ(8, pread(fd, bytes, 8, 0));
  close(fd);
  EXPECT_EQ(0, memcmp(bytes, "original", 8));
}

// A read-only mapping of a sparse file reserves nothing, so offsets beyond 2 and 4 GiB are tested
// without real disk; the reservation of read-write mappings is tested above with a small size.
TEST_F(MappingTest, HighOffsetsOfALargeSparseFile) {
  const std::string path = Path("large.bin");
  const uint64_t fourGiB = uint64_t{1} << 32;
  const uint64_t size = fourGiB + 2 * kGranularity;
  int fd = open(path.c_str(), O_CREAT | O_RDWR, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, ftruncate(fd, static_cast<off_t>(size)));
  ASSERT_EQ(6, pwrite(fd, "beyond", 6, static_cast<off_t>(fourGiB + kGranularity + 10)));
  ASSERT_EQ(3, pwrite(fd, "two", 3, static_cast<off_t>(uint64_t{1} << 31)));
  close(fd);

  HANDLE file = OpenHostFile(path, O_RDONLY);
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 1, 2 * kGranularity, nullptr);
  ASSERT_NE(nullptr, mapping);
  CloseHandle(file);
  auto *high = static_cast<const char *>(MapViewOfFile(mapping, FILE_MAP_READ, 1, kGranularity, kGranularity));
  ASSERT_NE(nullptr, high);
  EXPECT_EQ(0, memcmp(high + 10, "beyond", 6));
  EXPECT_EQ(0, high[0]);
  auto *twoGiB = static_cast<const char *>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0x80000000u, 0));
  ASSERT_NE(nullptr, twoGiB);  // to the end: 2 GiB + 128 KiB of address space
  EXPECT_EQ(0, memcmp(twoGiB, "two", 3));
  const char *end = twoGiB + (size - (uint64_t{1} << 31));
  EXPECT_EQ(0, end[-1]);
  EXPECT_EQ(0, memcmp(end - kGranularity + 10, "beyond", 6));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, MapViewOfFile(mapping, FILE_MAP_READ, 1, 2 * kGranularity, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  UnmapViewOfFile(high);
  UnmapViewOfFile(twoGiB);
  CloseHandle(mapping);

  struct stat st;
  ASSERT_EQ(0, stat(path.c_str(), &st));
  EXPECT_LT(static_cast<uint64_t>(st.st_blocks) * 512, uint64_t{16} * 1024 * 1024);
}

TEST_F(MappingTest, NamedMemoryMappingsAreSharedInTheProcess) {
  HANDLE first = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kGranularity,
                                    u"Local\\winplat-shared");
  ASSERT_NE(nullptr, first);
  SetLastError(0xdeadbeef);
  HANDLE second = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 2 * kGranularity,
                                     u"winplat-shared");
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
  HANDLE reader = OpenFileMappingW(FILE_MAP_READ, FALSE, u"winplat-shared");
  ASSERT_NE(nullptr, reader);

  auto *writable = static_cast<char *>(MapViewOfFile(first, FILE_MAP_WRITE, 0, 0, 0));
  // The existing mapping keeps its own size.
  auto *read = static_cast<const char *>(MapViewOfFile(reader, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(nullptr, writable);
  ASSERT_NE(nullptr, read);
  strcpy(writable, "hello");
  EXPECT_STREQ("hello", read);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, MapViewOfFile(reader, FILE_MAP_WRITE, 0, 0, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, MapViewOfFile(second, FILE_MAP_READ, 0, kGranularity, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());

  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, OpenFileMappingW(FILE_MAP_READ, FALSE, u"Global\\winplat-shared"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());

  // The object goes when its last handle and view go.
  CloseHandle(first);
  CloseHandle(second);
  CloseHandle(reader);
  HANDLE reopened = OpenFileMappingW(FILE_MAP_READ, FALSE, u"winplat-shared");  // views keep it
  EXPECT_NE(nullptr, reopened);
  CloseHandle(reopened);
  UnmapViewOfFile(writable);
  UnmapViewOfFile(read);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, OpenFileMappingW(FILE_MAP_READ, FALSE, u"winplat-shared"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST_F(MappingTest, MappedFileCannotBeDeleted) {
  const std::string path = Path("mapped.bin");
  HANDLE file = OpenHostFile(path, O_RDWR | O_CREAT);
  // Without FILE_SHARE_DELETE in the file's own open, as the image store opens its files.
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, kGranularity, nullptr);
  ASSERT_NE(nullptr, mapping);
  CloseHandle(file);
  void *view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  ASSERT_NE(nullptr, view);
  CloseHandle(mapping);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(DeleteFileW(u"C:\\mapped.bin"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
  UnmapViewOfFile(view);
  EXPECT_TRUE(DeleteFileW(u"C:\\mapped.bin"));
  EXPECT_EQ(-1, HostSize(path));
}

// A full disk fails the mapping at once. The test mounts a 1 MiB tmpfs in a mount namespace of
// a child process; it is skipped where namespaces or mounts are not allowed.
TEST_F(MappingTest, FullDiskFailsCreation) {
  const std::string small = Path("small");
  ASSERT_EQ(0, mkdir(small.c_str(), 0755));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(77);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") != 0) _exit(77);
    const std::string path = small + "/store.bin";
    HANDLE file = OpenHostFile(path, O_RDWR | O_CREAT);
    if (file == INVALID_HANDLE_VALUE) _exit(2);
    SetLastError(0xdeadbeef);
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 8 * 1024 * 1024, nullptr);
    if (mapping) _exit(3);
    if (GetLastError() != ERROR_DISK_FULL) _exit(4);
    if (HostSize(path) != 0) _exit(5);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot mount a small file system here";
  EXPECT_EQ(0, WEXITSTATUS(status));
}

}  // namespace
