// Events, mutexes, semaphores and the waits on them within one process.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "sync_support.h"
#include "windows.h"
#include "wintest/test_root.h"

namespace {

using synctest::RunThread;

class SyncObjectsTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

// Waits from another thread, so a mutex the calling thread owns does not satisfy it.
DWORD WaitFromOtherThread(HANDLE object, DWORD timeout) {
  DWORD result = 0xdeadbeef;
  HANDLE t = RunThread([&] {
    result = WaitForSingleObject(object, timeout);
    return 0u;
  });
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, 10000));
  CloseHandle(t);
  return result;
}

TEST_F(SyncObjectsTest, EventStatesAfterSetResetPulse) {
  enum Action { kNone, kSet, kReset, kPulse };
  static const struct {
    const char *name;
    BOOL manualReset;
    BOOL initialState;
    Action action;
    DWORD firstWait;
    DWORD secondWait;
  } cases[] = {
      {"auto, initially set", FALSE, TRUE, kNone, WAIT_OBJECT_0, WAIT_TIMEOUT},
      {"manual, initially set", TRUE, TRUE, kNone, WAIT_OBJECT_0, WAIT_OBJECT_0},
      {"auto, not set", FALSE, FALSE, kNone, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {"auto, SetEvent", FALSE, FALSE, kSet, WAIT_OBJECT_0, WAIT_TIMEOUT},
      {"manual, SetEvent", TRUE, FALSE, kSet, WAIT_OBJECT_0, WAIT_OBJECT_0},
      {"manual, ResetEvent", TRUE, TRUE, kReset, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {"auto, ResetEvent", FALSE, TRUE, kReset, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {"manual, PulseEvent without waiters", TRUE, FALSE, kPulse, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {"auto, PulseEvent resets a set event", FALSE, TRUE, kPulse, WAIT_TIMEOUT, WAIT_TIMEOUT},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE e = CreateEventW(nullptr, c.manualReset, c.initialState, nullptr);
    ASSERT_NE(nullptr, e);
    BOOL ok = TRUE;
    SetLastError(0xdeadbeef);
    if (c.action == kSet) ok = SetEvent(e);
    if (c.action == kReset) ok = ResetEvent(e);
    if (c.action == kPulse) ok = PulseEvent(e);
    EXPECT_TRUE(ok);
    EXPECT_EQ(0xdeadbeefu, GetLastError());
    EXPECT_EQ(c.firstWait, WaitForSingleObject(e, 0));
    EXPECT_EQ(c.secondWait, WaitForSingleObject(e, 0));
    EXPECT_TRUE(CloseHandle(e));
  }
}

TEST_F(SyncObjectsTest, SetEventWakesBlockedThreads) {
  HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE autoReset = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::atomic<int> woken{0};
  std::vector<HANDLE> threads;
  for (int i = 0; i < 3; ++i) {
    threads.push_back(RunThread([&] {
      DWORD r = WaitForSingleObject(manual, 10000);
      if (r == WAIT_OBJECT_0) ++woken;
      return r;
    }));
  }
  HANDLE autoWaiter = RunThread([&] { return WaitForSingleObject(autoReset, 10000); });
  EXPECT_TRUE(SetEvent(manual));
  EXPECT_TRUE(SetEvent(autoReset));
  for (HANDLE t : threads) {
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, 10000));
    CloseHandle(t);
  }
  EXPECT_EQ(3, woken.load());
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(autoWaiter, 10000));
  DWORD code = 0xdeadbeef;
  EXPECT_TRUE(GetExitCodeThread(autoWaiter, &code));
  EXPECT_EQ(WAIT_OBJECT_0, code);
  // The waiter consumed the auto-reset event.
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(autoReset, 0));
  CloseHandle(autoWaiter);
  CloseHandle(manual);
  CloseHandle(autoReset);
}

TEST_F(SyncObjectsTest, PulseEventReleasesAWaiterAndLeavesTheEventReset) {
  HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::atomic<bool> done{false};
  HANDLE t = RunThread([&] {
    DWORD r = WaitForSingleObject(e, 20000);
    done = true;
    return r;
  });
  // Only a thread that is already waiting is released, so pulse until it has been.
  for (int i = 0; i < 2000 && !done; ++i) {
    EXPECT_TRUE(PulseEvent(e));
    Sleep(5);
  }
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, 10000));
  DWORD code = 0;
  GetExitCodeThread(t, &code);
  EXPECT_EQ(WAIT_OBJECT_0, code);
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(e, 0));
  CloseHandle(t);
  CloseHandle(e);
}

TEST_F(SyncObjectsTest, WaitAnyTakesTheFirstSignalledWaitAllTakesAllOrNothing) {
  static const struct {
    const char *name;
    BOOL first, second;  // auto-reset events initially set
    BOOL waitAll;
    DWORD result;
    DWORD firstAfter, secondAfter;  // a wait of 0 on each afterwards
  } cases[] = {
      {"any, both set: first taken", TRUE, TRUE, FALSE, WAIT_OBJECT_0, WAIT_TIMEOUT, WAIT_OBJECT_0},
      {"any, second set", FALSE, TRUE, FALSE, WAIT_OBJECT_0 + 1, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {"any, none set", FALSE, FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {"all, both set: both taken", TRUE, TRUE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {"all, one set: nothing taken", TRUE, FALSE, TRUE, WAIT_TIMEOUT, WAIT_OBJECT_0, WAIT_TIMEOUT},
      {"all, other set: nothing taken", FALSE, TRUE, TRUE, WAIT_TIMEOUT, WAIT_TIMEOUT, WAIT_OBJECT_0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE h[2] = {CreateEventW(nullptr, FALSE, c.first, nullptr), CreateEventW(nullptr, FALSE, c.second, nullptr)};
    EXPECT_EQ(c.result, WaitForMultipleObjects(2, h, c.waitAll, 20));
    EXPECT_EQ(c.firstAfter, WaitForSingleObject(h[0], 0));
    EXPECT_EQ(c.secondAfter, WaitForSingleObject(h[1], 0));
    CloseHandle(h[0]);
    CloseHandle(h[1]);
  }
}

TEST_F(SyncObjectsTest, WaitAllCompletesOnlyWhenTheLastObjectIsSignalled) {
  HANDLE sem = CreateSemaphoreW(nullptr, 1, 1, nullptr);
  HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE h[2] = {sem, e};
  HANDLE t = RunThread([&] { return WaitForMultipleObjects(2, h, TRUE, 10000); });
  Sleep(30);
  // While the thread waits for both, the semaphore stays available to others.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(sem, 0));
  EXPECT_TRUE(ReleaseSemaphore(sem, 1, nullptr));
  EXPECT_TRUE(SetEvent(e));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, 10000));
  DWORD code = 0xdeadbeef;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(WAIT_OBJECT_0, code);
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(sem, 0));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(e, 0));
  CloseHandle(t);
  CloseHandle(sem);
  CloseHandle(e);
}

TEST_F(SyncObjectsTest, TimedWaitTimesOutAfterItsInterval) {
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ULONGLONG start = GetTickCount64();
  SetLastError(0xdeadbeef);
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(e, 60));
  EXPECT_EQ(0xdeadbeefu, GetLastError());
  EXPECT_GE(GetTickCount64() - start, 50u);
  HANDLE h[2] = {e, e};
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForMultipleObjects(2, h, FALSE, 10));
  CloseHandle(e);
}

TEST_F(SyncObjectsTest, WaitFailures) {
  HANDLE e = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  HANDLE closed = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  CloseHandle(closed);
  HANDLE readOnly = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), e, GetCurrentProcess(), &readOnly, READ_CONTROL, FALSE, 0));
  std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, e);
  HANDLE pair[2] = {e, e};
  HANDLE withBad[2] = {e, closed};
  static const struct {
    const char *name;
    DWORD count;
    int set;  // 0 many, 1 pair, 2 withBad, 3 readOnly
    BOOL waitAll;
    DWORD error;
  } cases[] = {
      {"no handles", 0, 0, FALSE, ERROR_INVALID_PARAMETER},
      {"more than MAXIMUM_WAIT_OBJECTS", MAXIMUM_WAIT_OBJECTS + 1, 0, FALSE, ERROR_INVALID_PARAMETER},
      {"the same object twice, wait all", 2, 1, TRUE, ERROR_INVALID_PARAMETER},
      {"a closed handle", 2, 2, FALSE, ERROR_INVALID_HANDLE},
      {"a handle without SYNCHRONIZE", 1, 3, FALSE, ERROR_ACCESS_DENIED},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const HANDLE *handles = c.set == 0 ? many.data() : c.set == 1 ? pair : c.set == 2 ? withBad : &readOnly;
    SetLastError(0xdeadbeef);
    EXPECT_EQ(WAIT_FAILED, WaitForMultipleObjects(c.count, handles, c.waitAll, 0));
    EXPECT_EQ(c.error, GetLastError());
  }
  SetLastError(0xdeadbeef);
  EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(nullptr, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  // 64 handles is the limit, not beyond it; wait-any may name an object twice.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, many.data(), FALSE, 0));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, pair, FALSE, 0));
  CloseHandle(readOnly);
  CloseHandle(e);
}

TEST_F(SyncObjectsTest, MutexOwnershipIsPerThreadAndRecursive) {
  HANDLE m = CreateMutexW(nullptr, TRUE, nullptr);
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitFromOtherThread(m, 0));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m, 0));  // recursion: owned twice now

  DWORD releaseError = 0;
  HANDLE t = RunThread([&] {
    SetLastError(0xdeadbeef);
    BOOL ok = ReleaseMutex(m);
    releaseError = GetLastError();
    return static_cast<DWORD>(ok);
  });
  WaitForSingleObject(t, 10000);
  DWORD code = 1;
  GetExitCodeThread(t, &code);
  EXPECT_EQ(0u, code);
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_OWNER), releaseError);
  CloseHandle(t);

  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitFromOtherThread(m, 0));  // still owned once
  EXPECT_TRUE(ReleaseMutex(m));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_OWNER), GetLastError());
  EXPECT_EQ(WAIT_OBJECT_0, WaitFromOtherThread(m, 0));
  CloseHandle(m);
}

TEST_F(SyncObjectsTest, MutexOfAnEndedThreadIsAbandonedOnce) {
  static const struct {
    const char *name;
    bool exitThread;  // ends by ExitThread instead of returning
  } cases[] = {{"thread returns", false}, {"thread calls ExitThread", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE idle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
    bool exitThread = c.exitThread;
    HANDLE t = RunThread([&] {
      DWORD r = WaitForSingleObject(m, 0);
      if (exitThread) ExitThread(r + 100);
      return r;
    });
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, 10000));
    DWORD code = 0xdeadbeef;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(exitThread ? 100u : 0u, code);
    CloseHandle(t);
    // Waiting on several objects reports the index of the abandoned mutex.
    HANDLE h[2] = {idle, m};
    EXPECT_EQ(static_cast<DWORD>(WAIT_ABANDONED_0 + 1), WaitForMultipleObjects(2, h, FALSE, 1000));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m, 0));
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
    CloseHandle(idle);
  }
}

TEST_F(SyncObjectsTest, SemaphoreCounts) {
  static const struct {
    LONG initial, maximum;
    BOOL ok;
  } creates[] = {{0, 1, TRUE}, {3, 3, TRUE}, {0, 0, FALSE}, {-1, 2, FALSE}, {3, 2, FALSE}, {0, -5, FALSE}};
  for (const auto &c : creates) {
    SCOPED_TRACE(testing::Message() << "CreateSemaphoreW(" << c.initial << ", " << c.maximum << ")");
    SetLastError(0xdeadbeef);
    HANDLE s = CreateSemaphoreW(nullptr, c.initial, c.maximum, nullptr);
    EXPECT_EQ(c.ok, s != nullptr);
    if (s) {
      CloseHandle(s);
    } else {
      EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    }
  }

  HANDLE s = CreateSemaphoreW(nullptr, 2, 3, nullptr);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(s, 0));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(s, 0));
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(s, 0));
  LONG previous = -1;
  EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
  EXPECT_EQ(0, previous);
  previous = -1;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ReleaseSemaphore(s, 2, &previous));  // 2 + 2 > 3: nothing is added
  EXPECT_EQ(static_cast<DWORD>(ERROR_TOO_MANY_POSTS), GetLastError());
  EXPECT_EQ(-1, previous);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_TRUE(ReleaseSemaphore(s, 1, &previous));
  EXPECT_EQ(2, previous);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(s, 0));
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(s, 0));
  CloseHandle(s);
}

TEST_F(SyncObjectsTest, CallsOnHandlesOfTheWrongKind) {
  HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
  static const struct {
    const char *name;
    int call;  // 0 SetEvent(mutex), 1 ReleaseMutex(event), 2 ReleaseSemaphore(event), 3 SetEvent(closed)
  } cases[] = {{"SetEvent on a mutex", 0}, {"ReleaseMutex on an event", 1}, {"ReleaseSemaphore on an event", 2},
               {"SetEvent on NULL", 3}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0xdeadbeef);
    BOOL ok = c.call == 0   ? SetEvent(m)
              : c.call == 1 ? ReleaseMutex(e)
              : c.call == 2 ? ReleaseSemaphore(e, 1, nullptr)
                            : SetEvent(nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  }
  CloseHandle(e);
  CloseHandle(m);
}

}  // namespace
