// Input as a user makes it: keys and typing with their hooks and key states, clicks with
// activation, double clicks, capture, caption drags, the close box, Alt+F4, F1 and system-menu
// items; and what the CBT hook sees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "message_log.h"
#include "windows.h"
#include "wintest/test_root.h"
#include "wintest/ui.h"

namespace {

using usertest::MessageLog;

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MessageLog::Get().Clear();
    ASSERT_TRUE(usertest::RegisterLoggingClass(u"LogWindow"));
    ASSERT_TRUE(usertest::RegisterLoggingClass(u"DblWindow", CS_DBLCLKS));
  }
  HWND Top(LPCWSTR title, int x = 100, int y = 100, DWORD style = WS_OVERLAPPEDWINDOW) {
    return CreateWindowExW(0, u"LogWindow", title, style | WS_VISIBLE, x, y, 300, 200, nullptr, nullptr, nullptr,
                           nullptr);
  }
  HWND Child(HWND parent, int id, int x, int y, LPCWSTR cls = u"LogWindow") {
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE, x, y, 60, 30, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  std::vector<UINT> Only(HWND w, std::initializer_list<UINT> kinds) {
    std::vector<UINT> out;
    for (UINT m : MessageLog::Get().Of(w))
      for (UINT k : kinds)
        if (m == k) out.push_back(m);
    return out;
  }
  wintest::TestRoot root_;
};

std::vector<MSG> g_hooked;
HHOOK g_hook = nullptr;

LRESULT CALLBACK GetMessageHook(int code, WPARAM wParam, LPARAM lParam) {
  auto *m = reinterpret_cast<MSG *>(lParam);
  if (code >= 0 && wParam == PM_REMOVE && m->message >= WM_KEYFIRST && m->message <= WM_KEYLAST) {
    g_hooked.push_back(*m);
    // The hook takes 'B' for itself.
    if (m->message == WM_KEYDOWN && m->wParam == 'B') m->message = WM_NULL;
  }
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

TEST_F(InputTest, GetMessageHookSeesKeysAndCanTakeThem) {
  HWND w = Top(u"Keys");
  ASSERT_EQ(w, GetFocus());
  g_hook = SetWindowsHookExW(WH_GETMESSAGE, GetMessageHook, nullptr, GetCurrentThreadId());
  ASSERT_NE(nullptr, g_hook);
  wintest::KeyPress('A');
  wintest::KeyPress('B');
  wintest::PumpMessages();
  ASSERT_EQ(5u, g_hooked.size());
  EXPECT_EQ(static_cast<UINT>(WM_KEYDOWN), g_hooked[0].message);
  EXPECT_EQ(static_cast<WPARAM>('A'), g_hooked[0].wParam);
  EXPECT_EQ(w, g_hooked[0].hwnd);
  EXPECT_EQ(static_cast<UINT>(WM_CHAR), g_hooked[1].message);
  EXPECT_EQ(static_cast<WPARAM>('a'), g_hooked[1].wParam);
  EXPECT_EQ(static_cast<UINT>(WM_KEYUP), g_hooked[2].message);
  EXPECT_TRUE(g_hooked[2].lParam & (1u << 31));
  // 'B' was taken: no WM_CHAR for it, and the window never saw its key-down.
  EXPECT_EQ(static_cast<UINT>(WM_KEYDOWN), g_hooked[3].message);
  EXPECT_EQ(static_cast<UINT>(WM_KEYUP), g_hooked[4].message);
  EXPECT_EQ((std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYUP}), Only(w, {WM_KEYDOWN, WM_KEYUP, WM_CHAR}));
  EXPECT_TRUE(UnhookWindowsHookEx(g_hook));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(UnhookWindowsHookEx(g_hook));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HOOK_HANDLE), GetLastError());
  DestroyWindow(w);
}

SHORT g_stateInKeyDown = 0;
int g_keyboardHookCalls = 0;

TEST_F(InputTest, KeyboardHookKeyStateAndTyping) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_KEYDOWN && wp == VK_F5) g_stateInKeyDown = GetKeyState(VK_F5);
    usertest::MessageLog::Get().Add(h, m, wp, lp);
    return DefWindowProcW(h, m, wp, lp);
  };
  wc.lpszClassName = u"KeyState";
  ASSERT_TRUE(RegisterClassW(&wc));
  HWND w = CreateWindowExW(0, u"KeyState", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                           nullptr);
  ASSERT_EQ(w, GetFocus());
  HHOOK kb = SetWindowsHookExW(
      WH_KEYBOARD,
      [](int code, WPARAM vk, LPARAM lp) -> LRESULT {
        if (code == HC_ACTION) ++g_keyboardHookCalls;
        return vk == 'X' ? 1 : 0;  // X never reaches the window
      },
      nullptr, GetCurrentThreadId());
  wintest::KeyPress(VK_F5);
  wintest::TypeText(u"aX!\u00e9");
  wintest::PumpMessages();
  EXPECT_TRUE(g_stateInKeyDown & 0x8000);
  EXPECT_FALSE(GetKeyState(VK_F5) & 0x8000);
  std::u16string typed;
  for (const auto &e : MessageLog::Get().entries())
    if (e.hwnd == w && e.message == WM_CHAR) typed += static_cast<char16_t>(e.wParam);
  EXPECT_EQ(std::u16string(u"a!\u00e9"), typed);
  EXPECT_GT(g_keyboardHookCalls, 8);
  UnhookWindowsHookEx(kb);
  DestroyWindow(w);
}

struct CbtRecord {
  int code;
  WPARAM wParam;
  std::u16string name;
  BOOL fMouse;
  HWND previous;
};
std::vector<CbtRecord> g_cbt;
HHOOK g_cbtHook = nullptr;
bool g_refuseCreate = false;

LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam) {
  CbtRecord r{code, wParam, {}, FALSE, nullptr};
  if (code == HCBT_CREATEWND) {
    auto *c = reinterpret_cast<CBT_CREATEWNDW *>(lParam);
    if (c->lpcs->lpszName) r.name = c->lpcs->lpszName;
    if (g_refuseCreate) {
      g_cbt.push_back(r);
      return 1;
    }
  }
  if (code == HCBT_ACTIVATE) {
    auto *a = reinterpret_cast<CBTACTIVATESTRUCT *>(lParam);
    r.fMouse = a->fMouse;
    r.previous = a->hWndActive;
    // As a program does with a box it did not make: change the caption, then unhook.
    SetWindowTextW(reinterpret_cast<HWND>(wParam), u"Changed by the hook");
    g_cbt.push_back(r);
    UnhookWindowsHookEx(g_cbtHook);
    return CallNextHookEx(g_cbtHook, code, wParam, lParam);
  }
  g_cbt.push_back(r);
  return CallNextHookEx(g_cbtHook, code, wParam, lParam);
}

TEST_F(InputTest, CbtHookOnCreateAndActivate) {
  HWND first = Top(u"First");
  g_cbtHook = SetWindowsHookExW(WH_CBT, CbtHook, nullptr, GetCurrentThreadId());
  g_refuseCreate = true;
  EXPECT_EQ(nullptr, Top(u"Refused"));
  g_refuseCreate = false;
  HWND second = Top(u"Second");
  ASSERT_NE(nullptr, second);
  std::string codes;
  for (auto &r : g_cbt) codes += std::to_string(r.code) + " ";
  ASSERT_GE(g_cbt.size(), 3u) << codes;
  EXPECT_EQ(HCBT_CREATEWND, g_cbt[0].code);
  EXPECT_EQ(std::u16string(u"Refused"), g_cbt[0].name);
  EXPECT_EQ(HCBT_CREATEWND, g_cbt[1].code);
  EXPECT_EQ(reinterpret_cast<WPARAM>(second), g_cbt[1].wParam);
  const CbtRecord &act = g_cbt.back();
  EXPECT_EQ(HCBT_ACTIVATE, act.code);
  EXPECT_EQ(reinterpret_cast<WPARAM>(second), act.wParam);
  EXPECT_FALSE(act.fMouse);
  EXPECT_EQ(first, act.previous);
  WCHAR text[64];
  GetWindowTextW(second, text, 64);
  EXPECT_EQ(std::u16string(u"Changed by the hook"), std::u16string(text));
  // The hook removed itself: activating again is not seen.
  size_t seen = g_cbt.size();
  SetActiveWindow(first);
  EXPECT_EQ(seen, g_cbt.size());
  DestroyWindow(second);
  DestroyWindow(first);
}

TEST_F(InputTest, FocusMovesWithKillAndSetFocus) {
  HWND top = Top(u"Focus");
  HWND a = Child(top, 1, 10, 10), b = Child(top, 2, 10, 50);
  EXPECT_EQ(top, SetFocus(a));
  MessageLog::Get().Clear();
  EXPECT_EQ(a, SetFocus(b));
  auto &log = MessageLog::Get().entries();
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ(a, log[0].hwnd);
  EXPECT_EQ(static_cast<UINT>(WM_KILLFOCUS), log[0].message);
  EXPECT_EQ(reinterpret_cast<WPARAM>(b), log[0].wParam);
  EXPECT_EQ(b, log[1].hwnd);
  EXPECT_EQ(static_cast<UINT>(WM_SETFOCUS), log[1].message);
  EXPECT_EQ(reinterpret_cast<WPARAM>(a), log[1].wParam);
  // Focus in a window of another top-level window activates it.
  HWND other = Top(u"Other", 500, 100);
  HWND c = Child(other, 3, 5, 5);
  SetActiveWindow(top);
  EXPECT_EQ(top, GetActiveWindow());
  SetFocus(c);
  EXPECT_EQ(other, GetActiveWindow());
  EXPECT_EQ(c, GetFocus());
  // Disabling the focus window takes the focus away.
  EnableWindow(c, FALSE);
  EXPECT_EQ(nullptr, GetFocus());
  EXPECT_FALSE(IsWindowEnabled(c));
  DestroyWindow(other);
  DestroyWindow(top);
}

TEST_F(InputTest, ClickActivatesTheWindowAndReachesTheChild) {
  HWND back = Top(u"Back", 100, 100);
  HWND front = Top(u"Front", 600, 100);
  HWND child = Child(back, 5, 20, 20);
  ASSERT_EQ(front, GetActiveWindow());
  MessageLog::Get().Clear();
  wintest::ClickAt(child, 7, 9);
  wintest::PumpMessages();
  EXPECT_EQ(back, GetActiveWindow());
  EXPECT_EQ((std::vector<UINT>{WM_MOUSEACTIVATE, WM_LBUTTONDOWN, WM_LBUTTONUP}),
            Only(child, {WM_MOUSEACTIVATE, WM_LBUTTONDOWN, WM_LBUTTONUP}));
  for (const auto &e : MessageLog::Get().entries()) {
    if (e.hwnd == child && e.message == WM_LBUTTONDOWN) {
      EXPECT_EQ(7, static_cast<SHORT>(LOWORD(e.lParam)));
      EXPECT_EQ(9, static_cast<SHORT>(HIWORD(e.lParam)));
      EXPECT_EQ(static_cast<WPARAM>(MK_LBUTTON), e.wParam);
    }
    if (e.hwnd == back && e.message == WM_ACTIVATE) {
      EXPECT_EQ(WA_CLICKACTIVE, LOWORD(e.wParam));
    }
  }
  DestroyWindow(front);
  DestroyWindow(back);
}

TEST_F(InputTest, DoubleClicksNeedTheClassStyle) {
  HWND top = Top(u"Clicks");
  HWND plain = Child(top, 1, 10, 10), dbl = Child(top, 2, 10, 60, u"DblWindow");
  wintest::DoubleClick(plain, 3, 3);
  wintest::DoubleClick(dbl, 3, 3);
  wintest::PumpMessages();
  const auto kinds = {static_cast<UINT>(WM_LBUTTONDOWN), static_cast<UINT>(WM_LBUTTONUP),
                      static_cast<UINT>(WM_LBUTTONDBLCLK)};
  EXPECT_EQ((std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}), Only(plain, kinds));
  EXPECT_EQ((std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}), Only(dbl, kinds));
  DestroyWindow(top);
}

TEST_F(InputTest, CaptureGetsTheMouseEverywhere) {
  HWND top = Top(u"Capture");
  HWND a = Child(top, 1, 10, 10), b = Child(top, 2, 150, 10);
  EXPECT_EQ(nullptr, SetCapture(a));
  EXPECT_EQ(a, GetCapture());
  wintest::ClickAt(b, 5, 5);
  wintest::PumpMessages();
  EXPECT_TRUE(Only(b, {WM_LBUTTONDOWN}).empty());
  for (const auto &e : MessageLog::Get().entries()) {
    if (e.hwnd == a && e.message == WM_LBUTTONDOWN) {
      EXPECT_EQ(145, static_cast<SHORT>(LOWORD(e.lParam)));
    }
  }
  EXPECT_EQ((std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}), Only(a, {WM_LBUTTONDOWN, WM_LBUTTONUP}));
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(nullptr, GetCapture());
  EXPECT_EQ((std::vector<UINT>{WM_CAPTURECHANGED}), Only(a, {WM_CAPTURECHANGED}));
  DestroyWindow(top);
}

TEST_F(InputTest, CaptionDragRunsTheMoveLoop) {
  HWND w = Top(u"Drag");
  RECT before;
  GetWindowRect(w, &before);
  POINT caption{60 - GetSystemMetrics(SM_CXFRAME), -GetSystemMetrics(SM_CYCAPTION) / 2};
  ASSERT_EQ(HTCAPTION, SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(before.left + 60, before.top + 10)));
  MessageLog::Get().Clear();
  wintest::Drag(w, caption, POINT{caption.x + 30, caption.y + 20});
  wintest::PumpMessages();
  RECT after;
  GetWindowRect(w, &after);
  EXPECT_EQ(before.left + 30, after.left);
  EXPECT_EQ(before.top + 20, after.top);
  EXPECT_EQ(before.right - before.left, after.right - after.left);
  auto loop = Only(w, {WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE});
  EXPECT_EQ((std::vector<UINT>{WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}), loop);
  EXPECT_FALSE(Only(w, {WM_MOVING}).empty());
  EXPECT_EQ(nullptr, GetCapture());
  DestroyWindow(w);
}

TEST_F(InputTest, CloseBoxAltF4AndAGreyedClose) {
  HWND w = Top(u"Close");
  HMENU menu = GetSystemMenu(w, FALSE);
  ASSERT_NE(nullptr, menu);
  EXPECT_EQ(MF_ENABLED, EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED));
  ASSERT_TRUE(wintest::ClickCloseBox(w));
  wintest::KeyPress(VK_F4, wintest::kAlt);
  wintest::PumpMessages();
  EXPECT_TRUE(IsWindow(w));
  EXPECT_TRUE(Only(w, {WM_CLOSE}).empty());
  EXPECT_EQ(MF_GRAYED, EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_ENABLED));
  MessageLog::Get().Clear();
  wintest::KeyPress(VK_F4, wintest::kAlt);
  wintest::PumpMessages();
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ((std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE}),
            Only(w, {WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE}));

  HWND v = Top(u"Close box");
  MessageLog::Get().Clear();
  ASSERT_TRUE(wintest::ClickCloseBox(v));
  wintest::PumpMessages();
  EXPECT_FALSE(IsWindow(v));
  for (const auto &e : MessageLog::Get().entries()) {
    if (e.message == WM_SYSCOMMAND) {
      EXPECT_EQ(static_cast<WPARAM>(SC_CLOSE), e.wParam & 0xFFF0);
    }
  }
}

HELPINFO g_help{};
HWND g_helpWindow = nullptr;

TEST_F(InputTest, F1SendsHelpAboutTheFocusedControlUpToTheTopLevelWindow) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_HELP) {
      g_help = *reinterpret_cast<HELPINFO *>(lp);
      g_helpWindow = h;
      return TRUE;
    }
    return DefWindowProcW(h, m, wp, lp);
  };
  wc.lpszClassName = u"HelpTop";
  ASSERT_TRUE(RegisterClassW(&wc));
  HWND top = CreateWindowExW(0, u"HelpTop", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                             nullptr, nullptr);
  HWND inner = Child(top, 40, 0, 0);
  HWND field = Child(inner, 42, 5, 5);
  SetFocus(field);
  wintest::KeyPress(VK_F1);
  wintest::PumpMessages();
  EXPECT_EQ(top, g_helpWindow);
  EXPECT_EQ(sizeof(HELPINFO), g_help.cbSize);
  EXPECT_EQ(HELPINFO_WINDOW, g_help.iContextType);
  EXPECT_EQ(42, g_help.iCtrlId);
  EXPECT_EQ(field, g_help.hItemHandle);
  DestroyWindow(top);
}

TEST_F(InputTest, SystemMenuItemsArriveAsSysCommands) {
  HWND w = Top(u"Menu");
  HMENU menu = GetSystemMenu(w, FALSE);
  ASSERT_TRUE(AppendMenuW(menu, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 0x0110, u"&About..."));
  EXPECT_TRUE(wintest::SystemMenuCommand(w, 0x0110));
  EXPECT_FALSE(wintest::SystemMenuCommand(w, 0x0120));
  EnableMenuItem(menu, 0x0110, MF_BYCOMMAND | MF_GRAYED);
  EXPECT_FALSE(wintest::SystemMenuCommand(w, 0x0110));
  wintest::PumpMessages();
  std::vector<WPARAM> commands;
  for (const auto &e : MessageLog::Get().entries())
    if (e.hwnd == w && e.message == WM_SYSCOMMAND) commands.push_back(e.wParam);
  EXPECT_EQ((std::vector<WPARAM>{0x0110}), commands);
  WCHAR text[32];
  EXPECT_EQ(9, GetMenuStringW(menu, 0x0110, text, 32, MF_BYCOMMAND));
  DestroyWindow(w);
}

}  // namespace
