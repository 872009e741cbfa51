// Task memory and the task allocator.
#include <gtest/gtest.h>

#include <cstring>

#include "objbase.h"
#include "windows.h"
#include "winplat/testhooks.h"
#include "wintest/test_root.h"

namespace {

TEST(TaskMemoryTest, AllocReallocFree) {
  wintest::TestRoot root;
  char *p = static_cast<char *>(CoTaskMemAlloc(16));
  ASSERT_NE(nullptr, p);
  std::memcpy(p, "0123456789abcdef", 16);
  p = static_cast<char *>(CoTaskMemRealloc(p, 4096));
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(0, std::memcmp(p, "0123456789abcdef", 16));
  EXPECT_EQ(nullptr, CoTaskMemRealloc(p, 0));  // frees it
  void *fresh = CoTaskMemRealloc(nullptr, 8);
  EXPECT_NE(nullptr, fresh);
  CoTaskMemFree(fresh);
  CoTaskMemFree(nullptr);

  winplat::FailAllocationsFrom(1);
  EXPECT_EQ(nullptr, CoTaskMemAlloc(16));
  winplat::FailAllocationsFrom(0);
}

TEST(TaskMemoryTest, TaskAllocatorSharesTheMemory) {
  wintest::TestRoot root;
  LPMALLOC malloc = nullptr;
  ASSERT_EQ(S_OK, CoGetMalloc(MEMCTX_TASK, &malloc));
  void *p = malloc->Alloc(40);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(40u, malloc->GetSize(p));
  CoTaskMemFree(p);  // either side frees the other's blocks
  p = CoTaskMemAlloc(8);
  malloc->Free(p);

  IUnknown *unknown = nullptr;
  EXPECT_EQ(S_OK, malloc->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&unknown)));
  EXPECT_EQ(static_cast<IUnknown *>(malloc), unknown);
  void *other = reinterpret_cast<void *>(1);
  EXPECT_EQ(E_NOINTERFACE, malloc->QueryInterface(IID_IPersistFile, &other));
  EXPECT_EQ(nullptr, other);
  malloc->Release();
  EXPECT_EQ(E_INVALIDARG, CoGetMalloc(0, &malloc));
  EXPECT_EQ(nullptr, malloc);
}

}  // namespace
