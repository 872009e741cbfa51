// Messages: send and post order, sends across threads, thread messages and WM_QUIT, timers on the
// test clock, and waiting for messages together with objects.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "message_log.h"
#include "windows.h"
#include "wintest/test_root.h"
#include "wintest/ui.h"

namespace {

using usertest::MessageLog;

class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MessageLog::Get().Clear();
    ASSERT_TRUE(usertest::RegisterLoggingClass(u"LogWindow"));
  }
  HWND Popup() {
    return CreateWindowExW(0, u"LogWindow", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  }
  std::vector<UINT> UserMessagesOf(HWND w) {
    std::vector<UINT> out;
    for (UINT m : MessageLog::Get().Of(w))
      if (m >= WM_USER) out.push_back(m);
    return out;
  }
  wintest::TestRoot root_;
};

// A thread with a window of its own that serves messages until it gets WM_QUIT.
struct WindowThread {
  std::atomic<HWND> hwnd{nullptr};
  std::atomic<DWORD> id{0};
  HANDLE handle = nullptr;
  WNDPROC proc = nullptr;

  static DWORD WINAPI Main(LPVOID p) {
    auto *self = static_cast<WindowThread *>(p);
    HWND w = CreateWindowExW(0, u"Worker", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    self->id = GetCurrentThreadId();
    self->hwnd = w;
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    DestroyWindow(w);
    return static_cast<DWORD>(m.wParam);
  }
  void Start(WNDPROC p) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = p;
    wc.lpszClassName = u"Worker";
    RegisterClassW(&wc);
    handle = CreateThread(nullptr, 0, Main, this, 0, nullptr);
    while (!hwnd.load()) Sleep(1);
  }
  DWORD Stop() {
    PostThreadMessageW(id, WM_QUIT, 0, 0);
    WaitForSingleObject(handle, 10000);
    DWORD code = 0;
    GetExitCodeThread(handle, &code);
    CloseHandle(handle);
    return code;
  }
};

TEST_F(MessageTest, SendIsDirectPostWaitsForTheLoop) {
  HWND w = Popup();
  ASSERT_TRUE(PostMessageW(w, WM_USER + 1, 0, 0));
  SendMessageW(w, WM_USER + 2, 0, 0);
  ASSERT_TRUE(PostMessageW(w, WM_USER + 3, 0, 0));
  EXPECT_EQ((std::vector<UINT>{WM_USER + 2}), UserMessagesOf(w));
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(static_cast<UINT>(WM_USER + 1), m.message);
  // A filter by message skips what is outside it, leaving it queued.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
  EXPECT_EQ(static_cast<UINT>(WM_USER + 3), m.message);
  DispatchMessageW(&m);
  wintest::PumpMessages();
  EXPECT_EQ((std::vector<UINT>{WM_USER + 2, WM_USER + 3, WM_USER + 1}), UserMessagesOf(w));
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));

  SetLastError(0xdeadbeef);
  EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(PostThreadMessageW(0x7FFFFFF0, WM_USER, 0, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_THREAD_ID), GetLastError());
  DestroyWindow(w);
}

TEST_F(MessageTest, QuitEndsGetMessageAfterPostedMessages) {
  PostQuitMessage(3);
  ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP, 1, 2));
  MSG m;
  ASSERT_EQ(TRUE, GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(nullptr, m.hwnd);
  EXPECT_EQ(static_cast<UINT>(WM_APP), m.message);
  EXPECT_EQ(2, m.lParam);
  EXPECT_EQ(FALSE, GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(static_cast<UINT>(WM_QUIT), m.message);
  EXPECT_EQ(3u, m.wParam);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

std::atomic<DWORD> g_handledOn{0};
std::atomic<bool> g_inSend{false};
std::atomic<bool> g_busy{false};
HWND g_mainWindow = nullptr;

LRESULT CALLBACK WorkerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 10) {
    g_handledOn = GetCurrentThreadId();
    g_inSend = InSendMessage() != FALSE;
    // A send back to the waiting thread is served while it waits.
    LRESULT back = SendMessageW(g_mainWindow, WM_USER + 11, wParam, 0);
    return back + 1;
  }
  if (message == WM_USER + 12) {
    g_busy = true;
    Sleep(300);
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(MessageTest, SendAcrossThreadsRunsInTheReceiverAndServesSendsBack) {
  static std::atomic<int> backCalls{0};
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_USER + 11) {
      ++backCalls;
      return static_cast<LRESULT>(wp * 10);
    }
    return DefWindowProcW(h, m, wp, lp);
  };
  wc.lpszClassName = u"Main";
  ASSERT_TRUE(RegisterClassW(&wc));
  g_mainWindow = CreateWindowExW(0, u"Main", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  WindowThread worker;
  worker.Start(WorkerProc);
  EXPECT_EQ(71, SendMessageW(worker.hwnd, WM_USER + 10, 7, 0));
  EXPECT_EQ(worker.id.load(), g_handledOn.load());
  EXPECT_TRUE(g_inSend.load());
  EXPECT_EQ(1, backCalls.load());
  EXPECT_FALSE(InSendMessage());

  // A timeout gives up on a receiver that does not answer in time.
  DWORD_PTR result = 99;
  PostMessageW(worker.hwnd, WM_USER + 12, 0, 0);
  while (!g_busy.load()) Sleep(1);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SendMessageTimeoutW(worker.hwnd, WM_NULL, 0, 0, SMTO_NORMAL, 50, &result));
  EXPECT_EQ(static_cast<DWORD>(ERROR_TIMEOUT), GetLastError());
  EXPECT_EQ(0u, result);
  EXPECT_TRUE(SendMessageTimeoutW(worker.hwnd, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result));

  DWORD thread = 0;
  EXPECT_EQ(worker.id.load(), GetWindowThreadProcessId(worker.hwnd, &thread));
  EXPECT_EQ(GetCurrentProcessId(), thread);
  EXPECT_EQ(0u, worker.Stop());
  DestroyWindow(g_mainWindow);
}

TEST_F(MessageTest, SentMessagesComeBeforePostedOnes) {
  HWND w = Popup();
  PostMessageW(w, WM_USER + 1, 0, 0);
  HANDLE t = CreateThread(
      nullptr, 0, [](LPVOID p) -> DWORD { return static_cast<DWORD>(SendMessageW(static_cast<HWND>(p), WM_USER + 2, 0, 0)); },
      w, 0, nullptr);
  // Wait until the send is queued for this thread.
  while (!(GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE)) Sleep(1);
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(static_cast<UINT>(WM_USER + 1), m.message);
  EXPECT_EQ((std::vector<UINT>{WM_USER + 2}), UserMessagesOf(w));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, 10000));
  CloseHandle(t);
  DestroyWindow(w);
}

TEST_F(MessageTest, TimersRunOnTheTestClock) {
  wintest::FreezeClock();
  HWND w = Popup();
  ASSERT_EQ(1u, SetTimer(w, 1, 100, nullptr));
  static int procCalls = 0;
  UINT_PTR threadTimer = SetTimer(nullptr, 0, 250, [](HWND, UINT, UINT_PTR, DWORD) { ++procCalls; });
  ASSERT_NE(0u, threadTimer);
  wintest::PumpMessages();
  EXPECT_TRUE(UserMessagesOf(w).empty());
  auto timers = [&] {
    int n = 0;
    for (UINT m : MessageLog::Get().Of(w)) n += m == WM_TIMER;
    return n;
  };
  EXPECT_EQ(0, timers());
  wintest::AdvanceClock(99);
  EXPECT_EQ(0, timers());
  wintest::AdvanceClock(901);
  EXPECT_EQ(10, timers());
  EXPECT_EQ(4, procCalls);
  EXPECT_TRUE(KillTimer(w, 1));
  EXPECT_TRUE(KillTimer(nullptr, threadTimer));
  wintest::AdvanceClock(1000);
  EXPECT_EQ(10, timers());
  EXPECT_EQ(4, procCalls);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(KillTimer(w, 1));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  // A window's timers end with it.
  SetTimer(w, 2, 10, nullptr);
  DestroyWindow(w);
  wintest::AdvanceClock(100);
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

// On the real clock: a later timer still wakes a waiting thread after an earlier one was killed.
TEST_F(MessageTest, EveryRealTimeTimerWakesTheWaitingThread) {
  HANDLE t = CreateThread(
      nullptr, 0, [](LPVOID) -> DWORD {
        UINT_PTR early = SetTimer(nullptr, 0, 20, nullptr);
        UINT_PTR late = SetTimer(nullptr, 0, 80, nullptr);
        MSG m;
        if (GetMessageW(&m, nullptr, 0, 0) <= 0 || m.message != WM_TIMER || m.wParam != early) return 1;
        KillTimer(nullptr, early);
        if (GetMessageW(&m, nullptr, 0, 0) <= 0 || m.message != WM_TIMER || m.wParam != late) return 2;
        KillTimer(nullptr, late);
        return 0;
      },
      nullptr, 0, nullptr);
  ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(t, 10000)) << "the later timer never came";
  DWORD code = 99;
  GetExitCodeThread(t, &code);
  CloseHandle(t);
  EXPECT_EQ(0u, code);
}

TEST_F(MessageTest, MsgWaitWakesForQueuedMessages) {
  HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  MSG m;
  PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, so others can post to it
  DWORD self = GetCurrentThreadId();
  HANDLE t = CreateThread(
      nullptr, 0, [](LPVOID p) -> DWORD {
        Sleep(30);
        return PostThreadMessageW(static_cast<DWORD>(reinterpret_cast<uintptr_t>(p)), WM_APP, 0, 0);
      },
      reinterpret_cast<LPVOID>(static_cast<uintptr_t>(self)), 0, nullptr);
  EXPECT_EQ(WAIT_OBJECT_0 + 1, MsgWaitForMultipleObjects(1, &never, FALSE, 20000, QS_ALLINPUT));
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(static_cast<UINT>(WM_APP), m.message);
  // Nothing new since the thread looked: the wait times out.
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), MsgWaitForMultipleObjects(1, &never, FALSE, 20, QS_ALLINPUT));
  WaitForSingleObject(t, 10000);
  CloseHandle(t);
  CloseHandle(never);
}

}  // namespace
