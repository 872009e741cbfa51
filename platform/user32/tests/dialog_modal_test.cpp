// Modal dialogs: the loop that disables the owner and sends WM_ENTERIDLE, ended by EndDialog
// from a timer, from another thread, from Enter and Esc; templates in memory; EndDialog's errors.
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "dialog_test_util.h"

namespace {

using dialogtest::DialogTest;
using dialogtest::Recorder;

// An owner window whose WM_ENTERIDLE runs a test's step once.
struct Owner {
  HWND hwnd = nullptr;
  int idleCount = 0;
  HWND idleDialog = nullptr;
  std::function<void()> onFirstIdle;

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto *self = reinterpret_cast<Owner *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && msg == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) {
      self->idleDialog = reinterpret_cast<HWND>(lParam);
      if (self->idleCount++ == 0 && self->onFirstIdle) self->onFirstIdle();
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  Owner() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = u"ModalOwner";
    RegisterClassW(&wc);
    hwnd = CreateWindowExW(0, u"ModalOwner", u"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                           nullptr, nullptr, nullptr);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~Owner() { DestroyWindow(hwnd); }
};

// Ends the dialog with the command's id, as a dialog's procedure does for OK and Cancel.
INT_PTR EndOnCommand(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

TEST_F(DialogTest, TimerEndsModalDialogAndOwnerComesBack) {
  Owner owner;
  // The timer starts once the loop has shown the dialog and run out of messages.
  owner.onFirstIdle = [&] { SetTimer(owner.idleDialog, 7, 30, nullptr); };
  Recorder r;
  bool ownerEnabledAtInit = false, ownerEnabledInLoop = true, shownInLoop = false;
  HWND dialog = nullptr;
  r.handler = [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      dialog = d;
      ownerEnabledAtInit = IsWindowEnabled(owner.hwnd) != 0;
    } else if (msg == WM_TIMER && wParam == 7) {
      KillTimer(d, 7);
      ownerEnabledInLoop = IsWindowEnabled(owner.hwnd) != 0;
      shownInLoop = IsWindowVisible(d) != 0;
      EXPECT_EQ(owner.hwnd, GetWindow(d, GW_OWNER));
      EndDialog(d, 42);
      EXPECT_FALSE(IsWindowVisible(d));  // hidden at once, destroyed when the loop ends
      EXPECT_TRUE(IsWindowEnabled(owner.hwnd));
      return TRUE;
    }
    return 0;
  };
  EXPECT_EQ(42, DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_NAV), owner.hwnd, dialogtest::RecordingProc,
                                reinterpret_cast<LPARAM>(&r)));
  EXPECT_TRUE(ownerEnabledAtInit);
  EXPECT_FALSE(ownerEnabledInLoop);
  EXPECT_TRUE(shownInLoop);
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd));
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_GE(owner.idleCount, 1);
  EXPECT_EQ(dialog, owner.idleDialog);
}

TEST_F(DialogTest, EndDialogFromAnotherThreadWakesTheLoop) {
  Recorder r;
  std::thread ender;
  r.onInit = [&](HWND d) {
    ender = std::thread([d] {
      while (!IsWindowVisible(d)) Sleep(5);
      Sleep(20);
      EXPECT_TRUE(EndDialog(d, 7));
    });
  };
  EXPECT_EQ(7, DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_NAV), nullptr, dialogtest::RecordingProc,
                               reinterpret_cast<LPARAM>(&r)));
  ender.join();
}

TEST_F(DialogTest, EnterAndEscapeEndModalDialog) {
  static const struct {
    UINT key;
    INT_PTR result;
  } cases[] = {{VK_RETURN, IDOK}, {VK_ESCAPE, IDCANCEL}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.key);
    Owner owner;
    owner.onFirstIdle = [&] { wintest::KeyPress(c.key); };
    Recorder r;
    r.handler = EndOnCommand;
    EXPECT_EQ(c.result, DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_NAV), owner.hwnd, dialogtest::RecordingProc,
                                        reinterpret_cast<LPARAM>(&r)));
  }
}

TEST_F(DialogTest, ModalDialogFromTemplateInMemory) {
  // A DLGTEMPLATE with one button, DWORD-aligned as the structures require.
  alignas(4) BYTE bytes[128] = {};
  auto *t = reinterpret_cast<DLGTEMPLATE *>(bytes);
  t->style = WS_POPUP | WS_CAPTION | DS_SETFONT;
  t->cdit = 1;
  t->cx = 100;
  t->cy = 40;
  WORD *p = reinterpret_cast<WORD *>(t + 1);
  *p++ = 0;  // menu
  *p++ = 0;  // class
  for (const char16_t *s = u"Memory"; *s; ++s) *p++ = *s;
  *p++ = 0;
  *p++ = 8;
  for (const char16_t *s = u"MS Shell Dlg"; *s; ++s) *p++ = *s;
  *p++ = 0;
  p = reinterpret_cast<WORD *>((reinterpret_cast<uintptr_t>(p) + 3) & ~uintptr_t{3});
  auto *item = reinterpret_cast<DLGITEMTEMPLATE *>(p);
  item->style = WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON;
  item->x = 10;
  item->y = 10;
  item->cx = 40;
  item->cy = 14;
  item->id = IDOK;
  p = reinterpret_cast<WORD *>(item + 1);
  *p++ = 0xFFFF;
  *p++ = 0x0080;
  for (const char16_t *s = u"OK"; *s; ++s) *p++ = *s;
  *p++ = 0;
  *p++ = 0;

  Recorder r;
  bool visibleAtInit = true;
  std::u16string caption;
  r.handler = [&](HWND d, UINT msg, WPARAM, LPARAM) -> INT_PTR {
    if (msg != WM_INITDIALOG) return 0;
    visibleAtInit = IsWindowVisible(d) != 0;
    caption = Text(d);
    EXPECT_EQ(u"OK", Text(GetDlgItem(d, IDOK)));
    EndDialog(d, 5);  // ended before it was ever shown
    return TRUE;
  };
  EXPECT_EQ(5, DialogBoxIndirectParamW(nullptr, t, nullptr, dialogtest::RecordingProc, reinterpret_cast<LPARAM>(&r)));
  EXPECT_FALSE(visibleAtInit);
  EXPECT_EQ(u"Memory", caption);

  SetLastError(0xdeadbeef);
  EXPECT_EQ(-1, DialogBoxIndirectParamW(nullptr, nullptr, nullptr, dialogtest::RecordingProc, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(EndDialog(reinterpret_cast<HWND>(0x4321), 1));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
}

TEST_F(DialogTest, QuitMessageEndsTheModalLoop) {
  Recorder r;
  r.onInit = [](HWND) { PostQuitMessage(3); };
  DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_NAV), nullptr, dialogtest::RecordingProc, reinterpret_cast<LPARAM>(&r));
  // The loop handed WM_QUIT on to the caller's loop.
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(3u, msg.wParam);
  EXPECT_EQ(nullptr, FindWindowW(nullptr, u"Navigation"));
}

}  // namespace
