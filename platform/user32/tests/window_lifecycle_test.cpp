// Window classes, creation and destruction with the messages Windows sends, window longs,
// properties and text.
#include <gtest/gtest.h>

#include "message_log.h"
#include "windows.h"
#include "wintest/test_root.h"

namespace {

using usertest::MessageLog;

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MessageLog::Get().Clear();
    ASSERT_TRUE(usertest::RegisterLoggingClass(u"LogWindow"));
  }
  wintest::TestRoot root_;
};

TEST_F(WindowTest, ClassRegistrationErrors) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"LogWindow";
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0, RegisterClassW(&wc));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS), GetLastError());

  wc.lpszClassName = nullptr;
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0, RegisterClassW(&wc));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());

  WNDCLASSEXW ex{};
  ex.cbSize = sizeof(ex) - 1;
  ex.lpfnWndProc = DefWindowProcW;
  ex.lpszClassName = u"Other";
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0, RegisterClassExW(&ex));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());

  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS), GetLastError());

  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, CreateWindowExW(0, u"LogWindow", u"", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD), GetLastError());

  // Names are case-insensitive; a class in use cannot go.
  WNDCLASSW info{};
  EXPECT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), u"LOGWINDOW", &info));
  EXPECT_EQ(usertest::LoggingProc, info.lpfnWndProc);
  HWND w = CreateWindowExW(0, u"logwindow", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, w);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(UnregisterClassW(u"LogWindow", GetModuleHandleW(nullptr)));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS), GetLastError());
  WCHAR name[32];
  EXPECT_EQ(9, GetClassNameW(w, name, 32));
  EXPECT_EQ(std::u16string(u"LogWindow"), std::u16string(name));
  DestroyWindow(w);
  EXPECT_TRUE(UnregisterClassW(u"LogWindow", GetModuleHandleW(nullptr)));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(UnregisterClassW(u"LogWindow", GetModuleHandleW(nullptr)));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST), GetLastError());
}

TEST_F(WindowTest, CreateAndDestroySendWindowsMessageSequence) {
  HWND top = CreateWindowExW(0, u"LogWindow", u"Top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 150, nullptr,
                             nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, top);
  EXPECT_EQ((std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW,
                               WM_WINDOWPOSCHANGING, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS,
                               WM_WINDOWPOSCHANGED}),
            MessageLog::Get().Of(top));
  EXPECT_EQ(top, GetActiveWindow());
  EXPECT_EQ(top, GetFocus());
  EXPECT_EQ(top, GetForegroundWindow());

  MessageLog::Get().Clear();
  HWND child = CreateWindowExW(0, u"LogWindow", u"", WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, top,
                               reinterpret_cast<HMENU>(7), nullptr, nullptr);
  ASSERT_NE(nullptr, child);
  EXPECT_EQ((std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW,
                               WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}),
            MessageLog::Get().Of(child));
  auto parentSaw = MessageLog::Get().entries();
  bool notified = false;
  for (auto &e : parentSaw)
    if (e.hwnd == top && e.message == WM_PARENTNOTIFY)
      notified = LOWORD(e.wParam) == WM_CREATE && HIWORD(e.wParam) == 7 && e.lParam == reinterpret_cast<LPARAM>(child);
  EXPECT_TRUE(notified);
  EXPECT_EQ(top, GetParent(child));
  EXPECT_EQ(child, GetWindow(top, GW_CHILD));
  EXPECT_EQ(7, GetWindowLongPtrW(child, GWLP_ID));

  // Destruction: WM_DESTROY parent first, WM_NCDESTROY children first.
  MessageLog::Get().Clear();
  EXPECT_TRUE(DestroyWindow(top));
  auto &log = MessageLog::Get();
  int parentDestroy = log.IndexOf(top, WM_DESTROY), childDestroy = log.IndexOf(child, WM_DESTROY);
  int childNc = log.IndexOf(child, WM_NCDESTROY), parentNc = log.IndexOf(top, WM_NCDESTROY);
  ASSERT_GE(parentDestroy, 0);
  EXPECT_LT(parentDestroy, childDestroy);
  EXPECT_LT(childDestroy, childNc);
  EXPECT_LT(childNc, parentNc);
  EXPECT_EQ(static_cast<int>(log.entries().size()) - 1, parentNc);
  EXPECT_GE(log.IndexOf(top, WM_ACTIVATE), 0);
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(nullptr, GetActiveWindow());
  EXPECT_EQ(nullptr, GetFocus());

  SetLastError(0xdeadbeef);
  EXPECT_FALSE(DestroyWindow(top));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
}

LRESULT CALLBACK RefusingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MessageLog::Get().Add(hwnd, message, wParam, lParam);
  if (message == WM_CREATE) return -1;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(WindowTest, CreateReturningMinusOneDestroysTheWindow) {
  ASSERT_TRUE(usertest::RegisterLoggingClass(u"Refusing", 0, nullptr, RefusingProc));
  EXPECT_EQ(nullptr,
            CreateWindowExW(0, u"Refusing", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
  auto all = MessageLog::Get().All();
  ASSERT_EQ(5u, all.size());
  EXPECT_EQ(WM_CREATE, all[2].second);
  EXPECT_EQ(WM_DESTROY, all[3].second);
  EXPECT_EQ(WM_NCDESTROY, all[4].second);
  EXPECT_FALSE(IsWindow(all[0].first));
}

TEST_F(WindowTest, WindowLongsAndExtraBytes) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.cbWndExtra = 24;
  wc.lpszClassName = u"Extra";
  ASSERT_TRUE(RegisterClassW(&wc));
  HWND w = CreateWindowExW(WS_EX_TOOLWINDOW, u"Extra", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, w);
  static const struct {
    const char *name;
    int index;
    LONG_PTR value;
    DWORD error;  // of a set; 0: it works
  } cases[] = {
      {"user data", GWLP_USERDATA, 0x1234, 0},
      {"first extra slot", 0, 77, 0},
      {"last whole slot", 16, -5, 0},
      {"past the extra bytes", 17, 1, ERROR_INVALID_INDEX},
      {"unknown negative index", -100, 1, ERROR_INVALID_INDEX},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0xdeadbeef);
    LONG_PTR old = SetWindowLongPtrW(w, c.index, c.value);
    if (c.error) {
      EXPECT_EQ(0, old);
      EXPECT_EQ(c.error, GetLastError());
      continue;
    }
    EXPECT_EQ(0, old);
    EXPECT_EQ(c.value, GetWindowLongPtrW(w, c.index));
  }
  EXPECT_EQ(static_cast<LONG>(WS_POPUP), GetWindowLongW(w, GWL_STYLE));
  EXPECT_TRUE(GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);

  // Subclassing through GWLP_WNDPROC.
  static WNDPROC previous;
  static int calls;
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_USER + 1) ++calls;
        return CallWindowProcW(previous, h, m, wp, lp);
      })));
  EXPECT_EQ(reinterpret_cast<WNDPROC>(DefWindowProcW), previous);
  SendMessageW(w, WM_USER + 1, 0, 0);
  EXPECT_EQ(1, calls);
  DestroyWindow(w);
}

TEST_F(WindowTest, PropertiesAndText) {
  HWND w = CreateWindowExW(0, u"LogWindow", u"First", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, w);
  EXPECT_TRUE(SetPropW(w, u"Marker", reinterpret_cast<HANDLE>(0x41)));
  EXPECT_EQ(reinterpret_cast<HANDLE>(0x41), GetPropW(w, u"MARKER"));
  EXPECT_TRUE(SetPropW(w, MAKEINTATOM(5), reinterpret_cast<HANDLE>(9)));
  EXPECT_EQ(reinterpret_cast<HANDLE>(9), GetPropW(w, MAKEINTATOM(5)));
  EXPECT_EQ(reinterpret_cast<HANDLE>(0x41), RemovePropW(w, u"marker"));
  EXPECT_EQ(nullptr, GetPropW(w, u"Marker"));

  WCHAR text[16];
  EXPECT_EQ(5, GetWindowTextW(w, text, 16));
  EXPECT_EQ(std::u16string(u"First"), std::u16string(text));
  EXPECT_EQ(3, GetWindowTextW(w, text, 4));  // truncated, always terminated
  EXPECT_EQ(std::u16string(u"Fir"), std::u16string(text));
  EXPECT_TRUE(SetWindowTextW(w, u"Second"));
  EXPECT_EQ(6, GetWindowTextLengthW(w));
  char ansi[16];
  EXPECT_EQ(6, GetWindowTextA(w, ansi, 16));
  EXPECT_STREQ("Second", ansi);
  HWND found = FindWindowW(u"LogWindow", u"second");
  EXPECT_EQ(w, found);
  EXPECT_EQ(nullptr, FindWindowW(u"LogWindow", u"First"));
  DestroyWindow(w);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetPropW(w, u"Marker", nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
}

}  // namespace
