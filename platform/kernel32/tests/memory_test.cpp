// Global, local and heap memory: fixed and moveable blocks, zero-fill, resizing, failure hooks
// and the memory status a machine root reports.
#include <gtest/gtest.h>

#include <cstring>

#include "windows.h"
#include "winplat/testhooks.h"
#include "wintest/test_root.h"

namespace {

bool AllZero(const void *p, size_t n) {
  const unsigned char *b = static_cast<const unsigned char *>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

class MemoryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    winplat::FailAllocationsFrom(0);
    winplat::FailAllocationsAbove(0);
    winplat::FailMemoryStatus(ERROR_SUCCESS);
  }
  wintest::TestRoot root_;
};

TEST_F(MemoryTest, MoveableHandleIsNotItsPointerAndCountsLocks) {
  HGLOBAL h = GlobalAlloc(GHND, 100);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(0u, GlobalFlags(h));
  BYTE *p = static_cast<BYTE *>(GlobalLock(h));
  ASSERT_NE(nullptr, p);
  EXPECT_NE(static_cast<void *>(p), h);
  EXPECT_TRUE(AllZero(p, 100));
  EXPECT_EQ(100u, GlobalSize(h));
  EXPECT_EQ(h, GlobalHandle(p));
  EXPECT_EQ(p, GlobalLock(h));
  EXPECT_EQ(2u, GlobalFlags(h) & GMEM_LOCKCOUNT);

  SetLastError(0xdeadbeef);
  EXPECT_TRUE(GlobalUnlock(h));
  EXPECT_EQ(0xdeadbeefu, GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(static_cast<DWORD>(NO_ERROR), GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_LOCKED), GetLastError());

  EXPECT_EQ(nullptr, GlobalFree(h));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, GlobalLock(h));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_EQ(h, GlobalFree(h));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

TEST_F(MemoryTest, FixedBlockIsItsOwnPointer) {
  HGLOBAL h = GlobalAlloc(GPTR, 64);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(h, GlobalLock(h));
  EXPECT_EQ(h, GlobalHandle(h));
  EXPECT_EQ(0u, GlobalFlags(h));
  EXPECT_TRUE(GlobalUnlock(h));
  EXPECT_EQ(64u, GlobalSize(h));
  EXPECT_TRUE(AllZero(h, 64));
  EXPECT_EQ(nullptr, GlobalFree(h));

  HLOCAL l = LocalAlloc(LPTR, 0);
  ASSERT_NE(nullptr, l);
  EXPECT_EQ(0u, LocalSize(l));
  EXPECT_EQ(nullptr, LocalFree(l));
  EXPECT_EQ(nullptr, LocalFree(nullptr));
}

TEST_F(MemoryTest, EveryAllocatorZeroFillsWhenAsked) {
  static const struct {
    const char *name;
    HGLOBAL (*alloc)(UINT, SIZE_T);
    UINT flags;
  } cases[] = {
      {"GPTR", GlobalAlloc, GPTR},
      {"GHND", GlobalAlloc, GHND},
      {"LPTR", LocalAlloc, LPTR},
      {"LHND", LocalAlloc, LHND},
  };
  // Dirty the heap first so zero-fill cannot pass by luck.
  for (int i = 0; i < 16; ++i) {
    void *p = HeapAlloc(GetProcessHeap(), 0, 4096);
    memset(p, 0xAB, 4096);
    HeapFree(GetProcessHeap(), 0, p);
  }
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    HGLOBAL h = c.alloc(c.flags, 4096);
    ASSERT_NE(nullptr, h);
    void *p = GlobalLock(h);
    ASSERT_NE(nullptr, p);
    EXPECT_TRUE(AllZero(p, 4096));
    GlobalUnlock(h);
    EXPECT_EQ(nullptr, GlobalFree(h));
  }
  void *p = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 4096);
  ASSERT_NE(nullptr, p);
  EXPECT_TRUE(AllZero(p, 4096));
  EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, p));
}

TEST_F(MemoryTest, ZeroSizedMoveableBlockIsDiscarded) {
  HLOCAL h = LocalAlloc(LMEM_MOVEABLE, 0);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(static_cast<UINT>(LMEM_DISCARDED), LocalFlags(h));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, LocalLock(h));
  EXPECT_EQ(static_cast<DWORD>(ERROR_DISCARDED), GetLastError());
  EXPECT_EQ(0u, LocalSize(h));

  ASSERT_EQ(h, LocalReAlloc(h, 32, LMEM_MOVEABLE | LMEM_ZEROINIT));
  EXPECT_EQ(0u, LocalFlags(h));
  void *p = LocalLock(h);
  ASSERT_NE(nullptr, p);
  EXPECT_TRUE(AllZero(p, 32));
  EXPECT_EQ(h, LocalHandle(p));
  EXPECT_FALSE(LocalUnlock(h));
  // Size 0 discards it again; the handle stays valid.
  EXPECT_EQ(h, LocalReAlloc(h, 0, LMEM_MOVEABLE));
  EXPECT_EQ(static_cast<UINT>(LMEM_DISCARDED), LocalFlags(h));
  EXPECT_EQ(nullptr, LocalFree(h));
}

TEST_F(MemoryTest, ReAllocKeepsContentsAndZeroFillsTheGrowth) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
  ASSERT_NE(nullptr, h);
  memcpy(GlobalLock(h), "0123456789abcdef", 16);
  GlobalUnlock(h);
  ASSERT_EQ(h, GlobalReAlloc(h, 1 << 20, GMEM_ZEROINIT));
  EXPECT_EQ(SIZE_T(1) << 20, GlobalSize(h));
  BYTE *p = static_cast<BYTE *>(GlobalLock(h));
  EXPECT_EQ(0, memcmp(p, "0123456789abcdef", 16));
  EXPECT_TRUE(AllZero(p + 16, (1 << 20) - 16));
  // A locked block may only move when the caller allows it.
  HGLOBAL r = GlobalReAlloc(h, 4 << 20, 0);
  if (r) {
    EXPECT_EQ(p, GlobalLock(h));
  } else {
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
  }
  ASSERT_EQ(h, GlobalReAlloc(h, 4 << 20, GMEM_MOVEABLE));
  EXPECT_EQ(0, memcmp(GlobalLock(h), "0123456789abcdef", 16));
  EXPECT_EQ(nullptr, GlobalFree(h));

  // A fixed block moves only with GMEM_MOVEABLE, and then gets a new handle = pointer.
  HGLOBAL f = GlobalAlloc(GMEM_FIXED, 8);
  memcpy(f, "fixed!!", 8);
  HGLOBAL same = GlobalReAlloc(f, 4, 0);
  EXPECT_EQ(f, same);
  HGLOBAL moved = GlobalReAlloc(f, 1 << 20, GMEM_MOVEABLE);
  ASSERT_NE(nullptr, moved);
  EXPECT_EQ(moved, GlobalLock(moved));
  EXPECT_EQ(0, memcmp(moved, "fixe", 4));
  EXPECT_EQ(nullptr, GlobalFree(moved));
}

// Blocks of page-image size come from the host on their own; they behave as small ones do.
TEST_F(MemoryTest, LargeBlocksZeroResizeAndFree) {
  for (SIZE_T size : {SIZE_T(1) << 20, (SIZE_T(8) << 20) + 3}) {
    SCOPED_TRACE(size);
    HGLOBAL h = GlobalAlloc(GHND, size);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(size, GlobalSize(h));
    BYTE *p = static_cast<BYTE *>(GlobalLock(h));
    ASSERT_NE(nullptr, p);
    EXPECT_TRUE(AllZero(p, size));
    memset(p, 0x5A, size);
    EXPECT_EQ(h, GlobalHandle(p));
    GlobalUnlock(h);
    // Shrunk and grown again: the kept bytes stay, the growth is zero.
    ASSERT_EQ(h, GlobalReAlloc(h, size / 2, 0));
    EXPECT_EQ(size / 2, GlobalSize(h));
    ASSERT_EQ(h, GlobalReAlloc(h, size * 2, GMEM_MOVEABLE | GMEM_ZEROINIT));
    p = static_cast<BYTE *>(GlobalLock(h));
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0x5A, p[0]);
    EXPECT_EQ(0x5A, p[size / 2 - 1]);
    EXPECT_TRUE(AllZero(p + size / 2, size * 2 - size / 2));
    GlobalUnlock(h);
    EXPECT_EQ(nullptr, GlobalFree(h));

    BYTE *q = static_cast<BYTE *>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size));
    ASSERT_NE(nullptr, q);
    EXPECT_EQ(size, HeapSize(GetProcessHeap(), 0, q));
    EXPECT_TRUE(AllZero(q, size));
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, q));
  }
}

TEST_F(MemoryTest, ModifyTurnsAFixedBlockMoveable) {
  HGLOBAL f = GlobalAlloc(GMEM_FIXED, 8);
  memcpy(f, "abcdefg", 8);
  HGLOBAL h = GlobalReAlloc(f, 0, GMEM_MODIFY | GMEM_MOVEABLE | GMEM_DISCARDABLE);
  ASSERT_NE(nullptr, h);
  EXPECT_NE(f, h);
  EXPECT_EQ(static_cast<UINT>(GMEM_DISCARDABLE), GlobalFlags(h));
  EXPECT_STREQ("abcdefg", static_cast<char *>(GlobalLock(h)));
  EXPECT_EQ(h, GlobalHandle(f));
  EXPECT_EQ(nullptr, GlobalFree(h));
}

TEST_F(MemoryTest, BadHandlesAndFlagsFailCleanly) {
  int onStack = 0;
  static const struct {
    const char *name;
    HGLOBAL handle;
  } cases[] = {
      {"stack", &onStack},
      {"small", reinterpret_cast<HGLOBAL>(0x1234)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(c.handle, GlobalFree(c.handle));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    SetLastError(0xdeadbeef);
    EXPECT_EQ(static_cast<UINT>(GMEM_INVALID_HANDLE), GlobalFlags(c.handle));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    SetLastError(0xdeadbeef);
    EXPECT_EQ(0u, GlobalSize(c.handle));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    SetLastError(0xdeadbeef);
    EXPECT_EQ(nullptr, GlobalReAlloc(c.handle, 10, GMEM_MOVEABLE));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(HeapFree(GetProcessHeap(), 0, c.handle));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_EQ(static_cast<SIZE_T>(-1), HeapSize(GetProcessHeap(), 0, c.handle));
  }
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, LocalAlloc(0x8000, 10));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, nullptr));
}

TEST_F(MemoryTest, HeapReAllocInPlaceOnlyNeverMoves) {
  HANDLE heap = GetProcessHeap();
  BYTE *p = static_cast<BYTE *>(HeapAlloc(heap, 0, 1000));
  ASSERT_NE(nullptr, p);
  memset(p, 7, 1000);
  EXPECT_EQ(p, HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, p, 10));
  EXPECT_EQ(10u, HeapSize(heap, 0, p));
  BYTE *q = static_cast<BYTE *>(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY | HEAP_ZERO_MEMORY, p, 20));
  ASSERT_EQ(p, q);
  EXPECT_EQ(7, p[9]);
  EXPECT_TRUE(AllZero(p + 10, 10));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, p, 1 << 24));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
  BYTE *r = static_cast<BYTE *>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, 1 << 24));
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(7, r[0]);
  EXPECT_TRUE(AllZero(r + 10, (1 << 24) - 10));
  EXPECT_TRUE(HeapFree(heap, 0, r));
}

TEST_F(MemoryTest, HookFailsTheNthAndLaterAllocations) {
  static const struct {
    const char *name;
    void *(*alloc)();
  } cases[] = {
      {"GlobalAlloc moveable", [] { return static_cast<void *>(GlobalAlloc(GHND, 10)); }},
      {"GlobalAlloc fixed", [] { return static_cast<void *>(GlobalAlloc(GPTR, 10)); }},
      {"LocalAlloc", [] { return static_cast<void *>(LocalAlloc(LPTR, 10)); }},
      {"HeapAlloc", [] { return HeapAlloc(GetProcessHeap(), 0, 10); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    winplat::FailAllocationsFrom(3);
    void *a = c.alloc(), *b = c.alloc();
    EXPECT_NE(nullptr, a);
    EXPECT_NE(nullptr, b);
    for (int i = 0; i < 2; ++i) {
      SetLastError(0xdeadbeef);
      EXPECT_EQ(nullptr, c.alloc());
      EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
    }
    winplat::FailAllocationsFrom(0);
    GlobalFree(a);
    GlobalFree(b);
  }
  // Growing a block needs new memory too.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
  winplat::FailAllocationsFrom(1);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
  EXPECT_EQ(16u, GlobalSize(h));
  winplat::FailAllocationsFrom(0);
  GlobalFree(h);
}

TEST_F(MemoryTest, SizeLimitLetsAStepDownLoopFindWhatFits) {
  winplat::FailAllocationsAbove(25 << 20);
  SIZE_T request = 100 << 20;
  HGLOBAL h = nullptr;
  while (!(h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, request))) {
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
    request -= 10 << 20;
  }
  EXPECT_EQ(SIZE_T(20) << 20, request);
  EXPECT_EQ(request, GlobalSize(h));
  GlobalFree(h);
}

TEST_F(MemoryTest, StatusComesFromTheRootSettings) {
  const ULONGLONG gib = 1ull << 30;
  ASSERT_TRUE(winplat::SetRootSetting("MemoryTotalBytes", std::to_string(8 * gib)));
  ASSERT_TRUE(winplat::SetRootSetting("MemoryAvailBytes", std::to_string(2 * gib)));
  ASSERT_TRUE(winplat::SetRootSetting("VirtualAvailBytes", "299999999"));
  MEMORYSTATUSEX s;
  memset(&s, 0xCC, sizeof s);
  s.dwLength = sizeof s;
  ASSERT_TRUE(GlobalMemoryStatusEx(&s));
  EXPECT_EQ(8 * gib, s.ullTotalPhys);
  EXPECT_EQ(2 * gib, s.ullAvailPhys);
  EXPECT_EQ(75u, s.dwMemoryLoad);
  EXPECT_EQ(299999999u, s.ullAvailVirtual);
  EXPECT_EQ(0x7FFFFFFE0000ull, s.ullTotalVirtual);
  EXPECT_GE(s.ullTotalPageFile, s.ullTotalPhys);
  EXPECT_LE(s.ullAvailPageFile, s.ullTotalPageFile);
  EXPECT_EQ(0u, s.ullAvailExtendedVirtual);
}

TEST_F(MemoryTest, StatusWithoutSettingsIsTheHosts) {
  MEMORYSTATUSEX s{};
  s.dwLength = sizeof s;
  ASSERT_TRUE(GlobalMemoryStatusEx(&s));
  EXPECT_GT(s.ullTotalPhys, 0u);
  EXPECT_LE(s.ullAvailPhys, s.ullTotalPhys);
  EXPECT_LE(s.dwMemoryLoad, 100u);
  EXPECT_GT(s.ullAvailVirtual, 0u);
  EXPECT_LE(s.ullAvailVirtual, s.ullTotalVirtual);
}

TEST_F(MemoryTest, StatusFailures) {
  MEMORYSTATUSEX s{};
  s.dwLength = sizeof s - 8;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GlobalMemoryStatusEx(&s));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  s.dwLength = sizeof s;
  winplat::FailMemoryStatus(ERROR_NOT_ENOUGH_MEMORY);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GlobalMemoryStatusEx(&s));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
}

}  // namespace

namespace {

// What the root reports binds large requests, so a page-sized allocation can be made to fail in
// any process of the root (the host would overcommit).
TEST_F(MemoryTest, ReportedMemoryBindsLargeRequests) {
  static const struct {
    const char *what, *key;
  } cases[] = {
      {"commit limit", "PageFileAvailBytes"},
      {"physical memory", "MemoryAvailBytes"},
      {"address space", "VirtualAvailBytes"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    wintest::TestRoot root;
    ASSERT_TRUE(winplat::SetRootSetting(c.key, std::to_string(8 << 20)));
    SetLastError(0xdeadbeef);
    EXPECT_EQ(nullptr, GlobalAlloc(GMEM_MOVEABLE, 9 << 20));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
    EXPECT_EQ(nullptr, HeapAlloc(GetProcessHeap(), 0, 9 << 20));
    HGLOBAL fits = GlobalAlloc(GMEM_MOVEABLE, 8 << 20);
    EXPECT_NE(nullptr, fits);
    GlobalFree(fits);
    void *small = HeapAlloc(GetProcessHeap(), 0, 4096);  // small requests never ask
    EXPECT_NE(nullptr, small);
    HeapFree(GetProcessHeap(), 0, small);
  }
}

}  // namespace
