// Threads: creation, suspension, exit codes, ids, priorities, pseudo handles, DuplicateHandle,
// thread-local storage and the CRT's thread calls.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <vector>

#include "sync_support.h"
#include "windows.h"
#include "wintest/test_root.h"

namespace {

using synctest::RunThread;

class ThreadTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

DWORD WINAPI ReturnParameter(LPVOID p) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(p)); }

TEST_F(ThreadTest, ExitCodeIsStillActiveUntilTheThreadEnds) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD id = 0, seenId = 0;
  HANDLE t = RunThread(
      [&] {
        seenId = GetCurrentThreadId();
        WaitForSingleObject(go, 10000);
        return 42u;
      },
      &id);
  ASSERT_NE(nullptr, t);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(static_cast<DWORD>(STILL_ACTIVE), code);
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(t, 10));
  SetEvent(go);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, 10000));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, 0));  // stays signalled
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(42u, code);
  EXPECT_EQ(id, seenId);
  EXPECT_NE(0u, id);
  EXPECT_NE(GetCurrentThreadId(), id);
  CloseHandle(t);
  CloseHandle(go);
}

TEST_F(ThreadTest, IdsAreSmallAndUnique) {
  std::set<DWORD> ids = {GetCurrentThreadId()};
  std::vector<HANDLE> threads;
  for (int i = 0; i < 8; ++i) {
    DWORD id = 0;
    threads.push_back(CreateThread(nullptr, 0, ReturnParameter, nullptr, 0, &id));
    ids.insert(id);
  }
  EXPECT_EQ(9u, ids.size());
  for (DWORD id : ids) EXPECT_LT(id, 0x10000u);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, 10000));
  for (HANDLE t : threads) CloseHandle(t);
  EXPECT_EQ(GetCurrentThreadId(), GetCurrentThreadId());
}

TEST_F(ThreadTest, SuspendedThreadRunsOnlyWhenResumed) {
  std::atomic<bool> ran{false};
  HANDLE t = RunThread(
      [&] {
        ran = true;
        return 7u;
      },
      nullptr, CREATE_SUSPENDED);
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(t, 50));
  EXPECT_FALSE(ran.load());
  EXPECT_EQ(1u, ResumeThread(t));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, 10000));
  EXPECT_TRUE(ran.load());
  EXPECT_EQ(0u, ResumeThread(t));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(static_cast<DWORD>(-1), ResumeThread(nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  CloseHandle(t);
}

// Uses a frame larger than the smallest stack one may ask for.
DWORD WINAPI DeepFrame(LPVOID p) {
  volatile char buffer[48 * 1024];
  buffer[0] = 1;
  buffer[sizeof buffer - 1] = 4;
  return static_cast<DWORD>(buffer[0] + buffer[sizeof buffer - 1]) + ReturnParameter(p) - 5;
}

TEST_F(ThreadTest, StackSizesAndBadArguments) {
  static const struct {
    SIZE_T stack;
    DWORD flags;
  } cases[] = {{0, 0}, {2 << 20, 0}, {4096, 0}, {64 * 1024, STACK_SIZE_PARAM_IS_A_RESERVATION}, {16 << 20, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "stack " << c.stack << " flags " << c.flags);
    HANDLE t = CreateThread(nullptr, c.stack, DeepFrame, reinterpret_cast<LPVOID>(5), c.flags, nullptr);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, 10000));
    DWORD code = 0;
    GetExitCodeThread(t, &code);
    EXPECT_EQ(5u, code);
    CloseHandle(t);
  }
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  SetLastError(0xdeadbeef);
  DWORD code = 0;
  EXPECT_FALSE(GetExitCodeThread(nullptr, &code));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

TEST_F(ThreadTest, PrioritiesAreRecorded) {
  HANDLE t = CreateThread(nullptr, 0, ReturnParameter, nullptr, CREATE_SUSPENDED, nullptr);
  static const struct {
    int priority;
    BOOL ok;
  } cases[] = {{THREAD_PRIORITY_HIGHEST, TRUE}, {THREAD_PRIORITY_IDLE, TRUE},  {THREAD_PRIORITY_TIME_CRITICAL, TRUE},
               {THREAD_PRIORITY_LOWEST, TRUE},  {3, FALSE},                    {-3, FALSE},
               {16, FALSE},                     {THREAD_PRIORITY_NORMAL, TRUE}};
  int expected = THREAD_PRIORITY_NORMAL;
  EXPECT_EQ(expected, GetThreadPriority(t));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.priority);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(c.ok, SetThreadPriority(t, c.priority));
    if (c.ok) {
      expected = c.priority;
    } else {
      EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    }
    EXPECT_EQ(expected, GetThreadPriority(t));
  }
  EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL));
  EXPECT_EQ(THREAD_PRIORITY_ABOVE_NORMAL, GetThreadPriority(GetCurrentThread()));
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(THREAD_PRIORITY_ERROR_RETURN, GetThreadPriority(nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  ResumeThread(t);
  WaitForSingleObject(t, 10000);
  CloseHandle(t);
}

TEST_F(ThreadTest, PseudoHandlesAndDuplicates) {
  EXPECT_EQ(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)), GetCurrentThread());
  EXPECT_EQ(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)), GetCurrentProcess());
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(GetCurrentThread(), 0));
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(GetCurrentProcess(), 0));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(GetCurrentThread(), &code));
  EXPECT_EQ(static_cast<DWORD>(STILL_ACTIVE), code);

  // A thread hands out a real handle to itself; it is signalled when that thread ends.
  HANDLE self = nullptr;
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE t = RunThread([&] {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    WaitForSingleObject(go, 10000);
    return 9u;
  });
  CloseHandle(t);
  for (int i = 0; i < 1000 && !__atomic_load_n(&self, __ATOMIC_SEQ_CST); ++i) Sleep(1);
  ASSERT_NE(nullptr, self);
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(self, 0));
  SetEvent(go);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(self, 10000));
  EXPECT_TRUE(GetExitCodeThread(self, &code));
  EXPECT_EQ(9u, code);
  CloseHandle(self);
  CloseHandle(go);
}

TEST_F(ThreadTest, DuplicateHandleAccessAndClosing) {
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE same = nullptr, waitOnly = nullptr, moved = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), e, GetCurrentProcess(), &same, 0, FALSE, DUPLICATE_SAME_ACCESS));
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), e, GetCurrentProcess(), &waitOnly, SYNCHRONIZE, FALSE, 0));
  EXPECT_NE(e, same);
  EXPECT_TRUE(SetEvent(same));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(waitOnly, 0));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ResetEvent(waitOnly));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());

  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), same, GetCurrentProcess(), &moved, 0, FALSE,
                              DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CloseHandle(same));  // closed by the duplication
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  EXPECT_TRUE(ResetEvent(moved));

  static const struct {
    const char *name;
    HANDLE sourceProcess, source;
    DWORD error;
  } failures[] = {
      {"closed source", GetCurrentProcess(), same, ERROR_INVALID_HANDLE},
      {"NULL source", GetCurrentProcess(), nullptr, ERROR_INVALID_HANDLE},
      {"source process not a process", e, e, ERROR_INVALID_HANDLE},
  };
  for (const auto &c : failures) {
    SCOPED_TRACE(c.name);
    HANDLE out = nullptr;
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(DuplicateHandle(c.sourceProcess, c.source, GetCurrentProcess(), &out, 0, FALSE, DUPLICATE_SAME_ACCESS));
    EXPECT_EQ(c.error, GetLastError());
  }
  // The event lives while any handle to it does.
  CloseHandle(e);
  CloseHandle(waitOnly);
  EXPECT_TRUE(SetEvent(moved));
  CloseHandle(moved);
}

TEST_F(ThreadTest, TlsSlotsAreThreadPrivate) {
  DWORD slot = TlsAlloc();
  ASSERT_NE(TLS_OUT_OF_INDEXES, slot);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, TlsGetValue(slot));
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());  // NULL stored, not a failure
  int mine = 1, theirs = 2;
  EXPECT_TRUE(TlsSetValue(slot, &mine));
  void *seenBefore = &mine, *seenAfter = nullptr;
  HANDLE t = RunThread([&] {
    seenBefore = TlsGetValue(slot);
    TlsSetValue(slot, &theirs);
    seenAfter = TlsGetValue(slot);
    return 0u;
  });
  WaitForSingleObject(t, 10000);
  CloseHandle(t);
  EXPECT_EQ(nullptr, seenBefore);
  EXPECT_EQ(&theirs, seenAfter);
  EXPECT_EQ(&mine, TlsGetValue(slot));

  EXPECT_TRUE(TlsFree(slot));
  static const struct {
    const char *name;
    DWORD index;
  } bad[] = {{"freed slot", slot}, {"out of range", 5000}, {"TLS_OUT_OF_INDEXES", TLS_OUT_OF_INDEXES}};
  for (const auto &c : bad) {
    SCOPED_TRACE(c.name);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(nullptr, TlsGetValue(c.index));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(TlsSetValue(c.index, &mine));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(TlsFree(c.index));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  }
  // A slot given out again starts empty in every thread.
  DWORD again = TlsAlloc();
  ASSERT_NE(TLS_OUT_OF_INDEXES, again);
  EXPECT_EQ(nullptr, TlsGetValue(again));
  TlsFree(again);
}

TEST_F(ThreadTest, TlsSlotsRunOut) {
  std::vector<DWORD> slots;
  for (DWORD s; (s = TlsAlloc()) != TLS_OUT_OF_INDEXES && slots.size() < 5000;) slots.push_back(s);
  EXPECT_GE(slots.size(), 1000u);
  EXPECT_LT(slots.size(), 5000u);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(TLS_OUT_OF_INDEXES, TlsAlloc());
  EXPECT_EQ(static_cast<DWORD>(ERROR_NO_MORE_ITEMS), GetLastError());
  for (DWORD s : slots) EXPECT_TRUE(TlsFree(s));
}

unsigned WINAPI CrtThread(void *arg) {
  if (arg) _endthreadex(77);
  return 66;
}

TEST_F(ThreadTest, BeginThreadEx) {
  static const struct {
    void *arg;
    DWORD code;
  } cases[] = {{nullptr, 66}, {reinterpret_cast<void *>(1), 77}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.code);
    unsigned id = 0;
    HANDLE t = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, CrtThread, c.arg, 0, &id));
    ASSERT_NE(nullptr, t);
    EXPECT_NE(0u, id);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, 10000));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(c.code, code);
    CloseHandle(t);
  }
  errno = 0;
  EXPECT_EQ(0u, _beginthreadex(nullptr, 0, nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(EINVAL, errno);
}

TEST_F(ThreadTest, SleepWaitsAndSwitchToThreadReturns) {
  ULONGLONG start = GetTickCount64();
  Sleep(30);
  EXPECT_GE(GetTickCount64() - start, 25u);
  Sleep(0);
  EXPECT_TRUE(SwitchToThread());
}

}  // namespace
