// Platform-internal window-system services: the clock of timers and animations, input as a
// mouse and keyboard produce it, window capture, and notifications from other platform code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../windef.h"

namespace winplat::user {

// The clock of SetTimer, AnimateWindow, caret blinking and hover delays: real time until a test
// freezes it; from then on it moves only by AdvanceClock.
void FreezeClock();
bool ClockFrozen();
// Freezes the clock if needed, moves it forward and wakes the threads that wait for messages.
void AdvanceClock(uint32_t milliseconds);
uint64_t ClockMilliseconds();
// Milliseconds until the calling thread's next timer is due (0: due now), or UINT32_MAX when it
// has none.
uint32_t NextTimerDelay();

// Input as devices produce it. Mouse events go to the thread of the window with the capture or
// under the point (screen coordinates); keys to the thread of the foreground window. The
// receiving thread turns them into messages when it gets them (WM_NCHITTEST, WM_MOUSEACTIVATE,
// WM_SETCURSOR, button and key messages, hooks), as Windows does.
void InjectMouseMove(POINT screen);
// |message|: WM_LBUTTONDOWN/UP, WM_RBUTTONDOWN/UP or WM_MBUTTONDOWN/UP.
void InjectMouseButton(UINT message, POINT screen);
void InjectKey(UINT vk, bool down);
// A character without a key of its own (VK_PACKET): WM_KEYDOWN/WM_CHAR/WM_KEYUP.
void InjectCharacter(WCHAR c);

// Writes |hwnd| with its children as it looks on the screen to a PNG file (host path): the
// window is painted first. False when the window is not one of this process or the file
// cannot be written.
bool CaptureWindowToPng(HWND hwnd, const std::string &hostPath);

// The machine root's device records changed: WM_DEVICECHANGE(DBT_DEVNODES_CHANGED) reaches every
// top-level window of every process of the root.
void BroadcastDeviceNodesChanged();

// An empty DLGTEMPLATE with |caption| in the 8-point "MS Shell Dlg" font (DS_SETFONT is added),
// for dialogs that make their controls in WM_INITDIALOG and size themselves.
std::vector<WORD> EmptyDialogTemplate(DWORD style, DWORD exStyle, const std::u16string &caption);

}  // namespace winplat::user
