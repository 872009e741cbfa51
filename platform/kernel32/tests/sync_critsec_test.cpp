// Critical sections and interlocked operations.
#include <gtest/gtest.h>

#include <vector>

#include "sync_support.h"
#include "windows.h"
#include "wintest/test_root.h"

namespace {

using synctest::RunThread;

class CriticalSectionTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

TEST_F(CriticalSectionTest, RecursiveAndExclusive) {
  CRITICAL_SECTION cs;
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 0x80000400));
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));  // the owner enters again
  BOOL otherEntered = TRUE;
  auto tryFromOtherThread = [&] {
    HANDLE t = RunThread([&] {
      otherEntered = TryEnterCriticalSection(&cs);
      if (otherEntered) LeaveCriticalSection(&cs);
      return 0u;
    });
    WaitForSingleObject(t, 10000);
    CloseHandle(t);
    return otherEntered;
  };
  EXPECT_FALSE(tryFromOtherThread());
  LeaveCriticalSection(&cs);
  EXPECT_FALSE(tryFromOtherThread());  // entered twice, left once
  LeaveCriticalSection(&cs);
  EXPECT_TRUE(tryFromOtherThread());
  // Leaving a section one does not own changes nothing.
  LeaveCriticalSection(&cs);
  EXPECT_TRUE(tryFromOtherThread());
  DeleteCriticalSection(&cs);
}

TEST_F(CriticalSectionTest, ContendedCountersStayExact) {
  static const struct {
    const char *name;
    DWORD spin;
  } cases[] = {{"InitializeCriticalSection", 0}, {"spin count 0x80000400", 0x80000400}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    CRITICAL_SECTION cs;
    if (c.spin)
      InitializeCriticalSectionAndSpinCount(&cs, c.spin);
    else
      InitializeCriticalSection(&cs);
    // A non-atomic read-modify-write that only mutual exclusion keeps exact.
    volatile long counter = 0;
    std::vector<HANDLE> threads;
    for (int i = 0; i < 4; ++i) {
      threads.push_back(RunThread([&] {
        for (int n = 0; n < 20000; ++n) {
          EnterCriticalSection(&cs);
          EnterCriticalSection(&cs);
          long v = counter;
          if ((n & 255) == 0) SwitchToThread();
          counter = v + 1;
          LeaveCriticalSection(&cs);
          LeaveCriticalSection(&cs);
        }
        return 0u;
      }));
    }
    EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(4, threads.data(), TRUE, 60000));
    for (HANDLE t : threads) CloseHandle(t);
    EXPECT_EQ(80000, counter);
    DeleteCriticalSection(&cs);
  }
}

TEST(InterlockedTest, ReturnValues) {
  LONG v = 5;
  EXPECT_EQ(6, InterlockedIncrement(&v));
  EXPECT_EQ(5, InterlockedDecrement(&v));
  EXPECT_EQ(5, InterlockedExchange(&v, 9));
  EXPECT_EQ(9, InterlockedExchangeAdd(&v, -4));
  EXPECT_EQ(5, v);
  EXPECT_EQ(5, InterlockedCompareExchange(&v, 7, 4));  // no match: unchanged
  EXPECT_EQ(5, v);
  EXPECT_EQ(5, InterlockedCompareExchange(&v, 7, 5));
  EXPECT_EQ(7, v);
  LONG minimum = MAXLONG;
  EXPECT_EQ(static_cast<LONG>(0x80000000), InterlockedIncrement(&minimum));  // wraps as Windows does

  LONGLONG w = 0x100000000LL;
  EXPECT_EQ(0x100000001LL, InterlockedIncrement64(&w));
  EXPECT_EQ(0x100000000LL, InterlockedDecrement64(&w));
  EXPECT_EQ(0x100000000LL, InterlockedExchangeAdd64(&w, 0x100000000LL));
  EXPECT_EQ(0x200000000LL, InterlockedExchange64(&w, 3));
  EXPECT_EQ(3, InterlockedCompareExchange64(&w, 4, 3));
  EXPECT_EQ(4, w);

  ULONG refs = 1;
  EXPECT_EQ(2u, InterlockedIncrement(&refs));
  EXPECT_EQ(1u, InterlockedDecrement(&refs));

  int a = 0, b = 0;
  PVOID p = &a;
  EXPECT_EQ(&a, InterlockedExchangePointer(&p, &b));
  EXPECT_EQ(&b, InterlockedCompareExchangePointer(&p, &a, &a));
  EXPECT_EQ(&b, p);
  EXPECT_EQ(&b, InterlockedCompareExchangePointer(&p, &a, &b));
  EXPECT_EQ(&a, p);
}

}  // namespace
