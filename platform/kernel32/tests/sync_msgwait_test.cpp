// MsgWaitForMultipleObjects(Ex) with the input hook the window layer sets.
#include <gtest/gtest.h>

#include <atomic>

#include "sync_support.h"
#include "windows.h"
#include "winplat/handles.h"
#include "winplat/sync.h"
#include "wintest/test_root.h"

namespace {

using synctest::RunThread;

constexpr DWORD kAllInput = 0x04FF;  // QS_ALLINPUT

// A stand-in message queue: the thread that has input, and what the last question was.
std::atomic<DWORD> g_threadWithInput{0};
std::atomic<DWORD> g_askedMask{0};
std::atomic<DWORD> g_askedFlags{0};

bool HasInput(DWORD threadId, DWORD wakeMask, DWORD flags) {
  g_askedMask = wakeMask;
  g_askedFlags = flags;
  return threadId == g_threadWithInput.load() && (wakeMask & 0x0008) != 0;  // QS_POSTMESSAGE
}

// As the window layer does when it queues a message.
void QueueInputFor(DWORD threadId) {
  g_threadWithInput = threadId;
  std::lock_guard<std::mutex> lock(winplat::WaitLock());
  winplat::WaitChanged();
}

class MsgWaitTest : public ::testing::Test {
 protected:
  void SetUp() override { g_threadWithInput = 0; }
  void TearDown() override { winplat::SetInputPendingHook(nullptr); }
  wintest::TestRoot root_;
};

TEST_F(MsgWaitTest, WithoutTheHookNoThreadHasInput) {
  g_threadWithInput = GetCurrentThreadId();
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, kAllInput));
}

TEST_F(MsgWaitTest, InputAndObjects) {
  winplat::SetInputPendingHook(HasInput);
  HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  static const struct {
    const char *name;
    bool input;
    BOOL eventSet;
    BOOL waitAll;
    DWORD mask;
    DWORD result;
    DWORD eventAfter;  // a wait of 0 on the event afterwards
  } cases[] = {
      {"input only", true, FALSE, FALSE, kAllInput, WAIT_OBJECT_0 + 1, WAIT_TIMEOUT},
      {"input outside the mask", true, FALSE, FALSE, 0x0001, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {"the object comes before input", true, TRUE, FALSE, kAllInput, WAIT_OBJECT_0, WAIT_TIMEOUT},
      {"object without input", false, TRUE, FALSE, kAllInput, WAIT_OBJECT_0, WAIT_TIMEOUT},
      {"wait all: object but no input", false, TRUE, TRUE, kAllInput, WAIT_TIMEOUT, WAIT_OBJECT_0},
      {"wait all: input but no object", true, FALSE, TRUE, kAllInput, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {"wait all: both", true, TRUE, TRUE, kAllInput, WAIT_OBJECT_0, WAIT_TIMEOUT},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    g_threadWithInput = c.input ? GetCurrentThreadId() : 0;
    if (c.eventSet) SetEvent(e);
    EXPECT_EQ(c.result, MsgWaitForMultipleObjects(1, &e, c.waitAll, 10, c.mask));
    EXPECT_EQ(c.eventAfter, WaitForSingleObject(e, 0));
  }
  EXPECT_EQ(WAIT_OBJECT_0, MsgWaitForMultipleObjectsEx(0, nullptr, 10, kAllInput, MWMO_INPUTAVAILABLE));
  EXPECT_EQ(static_cast<DWORD>(MWMO_INPUTAVAILABLE), g_askedFlags.load());
  CloseHandle(e);
}

TEST_F(MsgWaitTest, QueuedInputWakesTheWaitingThread) {
  winplat::SetInputPendingHook(HasInput);
  HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD id = 0;
  HANDLE t = RunThread([&] { return MsgWaitForMultipleObjects(1, &never, FALSE, 20000, kAllInput); }, &id);
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(t, 30));
  QueueInputFor(id);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, 10000));
  DWORD code = 0;
  GetExitCodeThread(t, &code);
  EXPECT_EQ(WAIT_OBJECT_0 + 1, code);
  CloseHandle(t);
  CloseHandle(never);
}

TEST_F(MsgWaitTest, BadArguments) {
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::vector<HANDLE> handles(MAXIMUM_WAIT_OBJECTS, e);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(WAIT_FAILED, MsgWaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, handles.data(), FALSE, 0, kAllInput));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_EQ(WAIT_FAILED, MsgWaitForMultipleObjectsEx(1, &e, 0, kAllInput, 0x100));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT),
            MsgWaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS - 1, handles.data(), FALSE, 0, kAllInput));
  CloseHandle(e);
}

}  // namespace
