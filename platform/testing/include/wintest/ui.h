// Driving windows in tests as a person would: mouse and keyboard input that goes through the same
// messages as real input, the window system's clock, message pumping and screenshots.
#pragma once

#include <string>

#include "windows.h"

namespace wintest {

// The clock of timers and animations stands still from now on; AdvanceClock moves it.
void FreezeClock();
// Moves the clock forward by |ms|, stopping at every timer of this thread that falls due on the
// way to run this thread's messages (so a 100 ms timer fires ten times in one second).
void AdvanceClock(DWORD ms);
// Runs this thread's messages until none is left; messages of a dialog go through
// IsDialogMessageW first, as a dialog's message loop does.
void PumpMessages();

// Input goes to the window under the point (or the one holding the capture) and to the thread
// owning it; keys go to the foreground window's thread. Nothing is processed until that
// thread takes its messages (PumpMessages, a modal loop, GetMessageW).
// Points are client coordinates of |hwnd|.
void MoveMouse(HWND hwnd, int x, int y);
void ClickAt(HWND hwnd, int x, int y);
void RightClickAt(HWND hwnd, int x, int y);
void DoubleClick(HWND hwnd, int x, int y);
// Press at |from|, move to |to| in a few steps, release there.
void Drag(HWND hwnd, POINT from, POINT to);
// A click on the close box of a top-level window (false when it has none).
bool ClickCloseBox(HWND top);
// Chooses an item of the window's system menu as the menu would: WM_INITMENU,
// WM_INITMENUPOPUP, then WM_SYSCOMMAND with the item's id. False when the item is missing or
// greyed.
bool SystemMenuCommand(HWND top, UINT id);

enum Modifiers : unsigned { kShift = 1, kControl = 2, kAlt = 4 };
void KeyDown(UINT vk);
void KeyUp(UINT vk);
// Down and up, with the modifier keys held around it.
void KeyPress(UINT vk, unsigned modifiers = 0);
// Each character as the keys that type it (Shift where needed); characters without a key of
// their own come as VK_PACKET.
void TypeText(LPCWSTR text);

// Writes the window with its children, as it looks, to a PNG file (host path).
bool CaptureWindowToPng(HWND hwnd, const std::string &path);
// Where a test's screenshot |name| (without extension) goes: $WIN_SCREENSHOT_DIR, else the
// build's screenshots/ folder.
std::string ScreenshotPath(const std::string &name);

}  // namespace wintest
