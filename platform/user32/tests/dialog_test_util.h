// What the dialog and control tests share: a machine root with the dialog fixture module
// loaded, and a dialog procedure that records what it is told.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dialog_fixture/dialog_ids.h"
#include "windows.h"
#include "wintest/test_root.h"
#include "wintest/ui.h"

namespace dialogtest {

struct Command {
  int id;
  int code;
  HWND from;
  bool operator==(const Command &o) const { return id == o.id && code == o.code; }
};

// Handed to RecordingProc as the dialog's init parameter.
struct Recorder {
  std::vector<Command> commands;
  std::vector<UINT> messages;  // every message, in order
  std::function<void(HWND)> onInit;
  std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> handler;  // may answer first (non-zero: handled)
  INT_PTR initResult = TRUE;
  HWND initFocus = nullptr;  // WM_INITDIALOG's wParam

  // The BN_CLICKED commands, in order.
  std::vector<Command> Clicks() const {
    std::vector<Command> clicks;
    for (const Command &c : commands)
      if (c.code == BN_CLICKED) clicks.push_back(c);
    return clicks;
  }

  // The notification codes one control sent, in order.
  std::vector<int> CodesFrom(int id) const {
    std::vector<int> codes;
    for (const Command &c : commands)
      if (c.id == id) codes.push_back(c.code);
    return codes;
  }
};

// The recorder of the dialog being made, for the messages before WM_INITDIALOG.
inline thread_local Recorder *g_creating = nullptr;

inline INT_PTR CALLBACK RecordingProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto *r = reinterpret_cast<Recorder *>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (!r) r = g_creating;
  if (msg == WM_INITDIALOG) {
    r = reinterpret_cast<Recorder *>(lParam);
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    r->initFocus = reinterpret_cast<HWND>(wParam);
  }
  if (!r) return FALSE;
  r->messages.push_back(msg);
  if (r->handler) {
    if (INT_PTR handled = r->handler(dialog, msg, wParam, lParam)) return handled;
  }
  switch (msg) {
    case WM_INITDIALOG:
      if (r->onInit) r->onInit(dialog);
      return r->initResult;
    case WM_COMMAND:
      r->commands.push_back(Command{LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)});
      return TRUE;
    default: return FALSE;
  }
}

// MulDiv with rounding, as dialog units are converted.
inline int MulDivRound(int value, int numerator, int denominator) {
  int64_t p = static_cast<int64_t>(value) * numerator;
  return static_cast<int>(p >= 0 ? (p + denominator / 2) / denominator : -((-p + denominator / 2) / denominator));
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(wintest::BuildPath("modules/dialogs.dll"),
                               root_.HostPath("Windows/System32/dialogs.dll"));
    module_ = LoadLibraryW(u"dialogs.dll");
    ASSERT_NE(nullptr, module_);
  }
  void TearDown() override {
    // The recorders were the test's own: the procedures stop using them.
    for (HWND w : windows_)
      if (IsWindow(w)) SetWindowLongPtrW(w, DWLP_USER, 0);
    for (HWND w : windows_)
      if (IsWindow(w)) DestroyWindow(w);
    wintest::PumpMessages();
  }

  // A modeless dialog of the fixture, shown and active, with its messages pumped.
  HWND Open(int id, Recorder *recorder, HWND owner = nullptr) {
    g_creating = recorder;
    HWND dialog = CreateDialogParamW(module_, MAKEINTRESOURCEW(id), owner, RecordingProc,
                                     reinterpret_cast<LPARAM>(recorder));
    g_creating = nullptr;
    if (!dialog) return nullptr;
    windows_.push_back(dialog);
    ShowWindow(dialog, SW_SHOW);
    SetForegroundWindow(dialog);
    wintest::PumpMessages();
    return dialog;
  }

  HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }

  static std::u16string Text(HWND hwnd) {
    WCHAR text[256] = {};
    GetWindowTextW(hwnd, text, 256);
    return text;
  }

  // Clicks the middle of a control.
  void Click(HWND control) {
    RECT rc;
    GetClientRect(control, &rc);
    wintest::ClickAt(control, rc.right / 2, rc.bottom / 2);
    wintest::PumpMessages();
  }

  void Key(UINT vk, unsigned modifiers = 0) {
    wintest::KeyPress(vk, modifiers);
    wintest::PumpMessages();
  }

  void Type(LPCWSTR text) {
    wintest::TypeText(text);
    wintest::PumpMessages();
  }

  wintest::TestRoot root_;
  HMODULE module_ = nullptr;
  std::vector<HWND> windows_;
};

}  // namespace dialogtest
