// Internal state of the window system: classes, windows, message queues, per-thread input state.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "windows.h"
#include "winplat/gdi.h"
#include "winplat/text.h"

namespace user32 {

using winplat::wstring;

// Guards classes, the window tree and every window's fields, and the per-thread input state.
// Never held while a window procedure, hook or callback runs, nor while taking
// winplat::WaitLock() (the input-pending hook runs under WaitLock and takes queue locks only).
std::recursive_mutex &UserLock();
using UserGuard = std::lock_guard<std::recursive_mutex>;

// ---- Classes -------------------------------------------------------------------------------

struct WindowClass {
  ATOM atom = 0;
  wstring name;  // as registered; empty for a class registered by integer atom only
  UINT style = 0;
  WNDPROC proc = nullptr;
  int classExtraBytes = 0;
  int windowExtraBytes = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSmall = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  LPCWSTR menuName = nullptr;  // points into menuNameText, or an integer resource id
  wstring menuNameText;
  bool system = false;
  bool removed = false;
  std::vector<BYTE> extra;
  int windows = 0;  // live windows of the class
};

// The class a window of |instance| gets for |name| (a string, "#123" or an integer atom):
// the instance's own classes, then global application classes, then system classes.
// Call with UserLock held.
std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR name, HINSTANCE instance);
// The module handle classes of a null instance belong to (the program).
HINSTANCE ProgramInstance();

// ---- Windows -------------------------------------------------------------------------------

struct Prop {
  wstring name;   // upper-cased; empty for an atom property
  ATOM atom = 0;  // integer-atom properties
  HANDLE data = nullptr;
};

struct Window {
  HWND hwnd = nullptr;
  DWORD threadId = 0;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HINSTANCE instance = nullptr;
  LONG_PTR id = 0;       // child windows: the control id
  HMENU menu = nullptr;  // top-level windows: the menu bar
  HMENU systemMenu = nullptr;
  Window *parent = nullptr;  // the desktop for top-level windows; nullptr for the desktop
  HWND owner = nullptr;
  std::vector<Window *> children;  // z-order, top first
  // In the parent's client coordinates, left to right (never mirrored); top-level windows:
  // screen coordinates.
  RECT rect{};
  RECT client{};
  wstring text;
  std::vector<BYTE> extra;
  LONG_PTR userData = 0;
  std::vector<Prop> props;
  bool destroying = false;
  bool messageOnly = false;  // HWND_MESSAGE windows
  HWND lastActivePopup = nullptr;
  RECT normalRect{};  // the restored position of a minimised or maximised window
  DWORD helpContext = 0;
  HICON iconBig = nullptr;
  HICON iconSmall = nullptr;
  BYTE alpha = 255;  // AnimateWindow(AW_BLEND) in progress: the capture blends with this
  // Painting (client coordinates; the update area is kept as its bounding rectangle).
  bool needsPaint = false;
  bool internalPaint = false;
  bool eraseNeeded = false;
  bool frameNeeded = false;
  RECT update{};
  bool inPaint = false;
  std::shared_ptr<winplat::gdi::Surface> surface;  // top-level windows: the backing store
};

// The desktop window: parent of every top-level window of the process.
Window &Desktop();
// The hidden parent of message-only windows.
Window &MessageRoot();
inline const HWND kDesktopHandle = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10010));
inline const HWND kMessageRootHandle = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10020));

// The window of |hwnd| in this process (never the desktop), or nullptr. UserLock held.
Window *WindowLocked(HWND hwnd);
// The same kept alive after the lock is released (fields still need the lock).
std::shared_ptr<Window> WindowRef(HWND hwnd);
// Sets ERROR_INVALID_WINDOW_HANDLE when |hwnd| is not a window of this process.
Window *CheckedWindowLocked(HWND hwnd);
// Same for |hwnd| possibly being the desktop.
Window *WindowOrDesktopLocked(HWND hwnd);
// Every live window of the process (UserLock held), in creation order.
std::vector<Window *> AllWindowsLocked();
void InsertWindowLocked(const std::shared_ptr<Window> &w);
void EraseWindowLocked(HWND hwnd);
HWND NewWindowHandle();

bool IsTopLevel(const Window &w);  // a child of the desktop
Window *TopLevelOf(Window *w);      // the top-level ancestor (itself when top-level)
bool IsDescendant(const Window *ancestor, const Window *w);
// Visible itself and every ancestor up to the desktop.
bool IsReallyVisible(const Window *w);
// Top-left of the client area in screen coordinates, and of the window.
POINT ClientOriginOnScreen(const Window *w);
POINT WindowOriginOnScreen(const Window *w);
// Mirrored (WS_EX_LAYOUTRTL) client area: x runs right to left.
inline bool IsMirrored(const Window *w) { return w && (w->exStyle & WS_EX_LAYOUTRTL) != 0; }
inline int Width(const RECT &r) { return r.right - r.left; }
inline int Height(const RECT &r) { return r.bottom - r.top; }

// Calls the window procedure of a window of the calling thread, with WH_CALLWNDPROC(RET).
LRESULT CallWindowDirect(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Z-order: the window's place among its siblings (topmost windows stay before the others).
void LinkWindowLocked(Window *w, Window *parent, HWND insertAfter);
void UnlinkWindowLocked(Window *w);

// ---- Message queues ------------------------------------------------------------------------

// A message sent to a window of another thread (or a call to run there). The fields below
// |done| are guarded by winplat::WaitLock().
struct SentMessage {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::function<LRESULT()> call;  // run in the receiving thread instead of a window procedure
  DWORD senderThread = 0;
  bool notify = false;  // SendNotifyMessage: nobody waits for the result
  bool done = false;
  LRESULT result = 0;
};

// Input as a device would produce it, turned into messages when the receiving thread gets it.
struct InputEvent {
  enum Kind { kMouse, kKey } kind = kMouse;
  UINT message = 0;  // WM_MOUSEMOVE, WM_LBUTTONDOWN ... or WM_KEYDOWN/WM_KEYUP
  POINT pt{};        // screen
  UINT vk = 0;
  WCHAR packetChar = 0;  // VK_PACKET: the character typed
  DWORD time = 0;
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
  uint64_t due = 0;  // user clock, ms
  bool system = false;  // the window system's own (WM_SYSTIMER), apart from the program's ids
};

constexpr UINT kSysTimerMessage = 0x0118;  // WM_SYSTIMER
// A timer of the window system for the calling thread, delivered as WM_SYSTIMER to |proc|.
void SetSystemTimer(UINT_PTR id, UINT elapse, TIMERPROC proc);
void KillSystemTimer(UINT_PTR id);

struct MessageQueue {
  explicit MessageQueue(DWORD thread) : threadId(thread) {}
  const DWORD threadId;
  std::mutex lock;  // guards the containers and flags below it
  std::deque<MSG> posted;
  std::deque<InputEvent> input;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::vector<Timer> timers;
  bool quit = false;
  int quitCode = 0;
  DWORD newBits = 0;  // QS_* bits arrived since GetQueueStatus last asked
  bool alive = true;
  std::atomic<int> paintCount{0};  // windows of the thread needing WM_PAINT
  // Input state of the thread (UserLock).
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  bool captureInMoveLoop = false;
  BYTE keys[256] = {};
  HCURSOR cursor = nullptr;
  // The message the thread got last (GetMessageTime/GetMessagePos).
  DWORD lastTime = 0;
  POINT lastPoint{};
  // Double clicks.
  UINT lastClickMessage = 0;
  HWND lastClickWindow = nullptr;
  DWORD lastClickTime = 0;
  POINT lastClickPoint{};
  // Incoming sends being handled (innermost last), for InSendMessage/ReplyMessage.
  std::vector<std::shared_ptr<SentMessage>> handling;
  // TrackMouseEvent (|lock|).
  HWND trackWindow = nullptr;
  DWORD trackFlags = 0;
  DWORD trackHoverTime = 0;
  uint64_t hoverDue = 0;  // 0: no hover pending
  bool inModalLoop = false;
};

// The calling thread's queue, made on first use.
MessageQueue &CurrentQueue();
std::shared_ptr<MessageQueue> CurrentQueueRef();
// The queue of |threadId| in this process, or nullptr when it has none.
std::shared_ptr<MessageQueue> QueueOf(DWORD threadId);
// Wakes threads waiting for messages (call without UserLock or queue locks held).
void WakeWaiters();
// Posts to the queue of |w|'s thread. Returns false when the thread is gone.
bool PostToQueue(MessageQueue &q, const MSG &msg);
void AddInput(MessageQueue &q, const InputEvent &event);
// Delivers sent messages queued for the calling thread; true when it handled any.
bool HandleIncomingSends(MessageQueue &q);
// Sends to a window of another thread of this process and waits, handling sends made to the
// calling thread meanwhile. |timeout| in ms (INFINITE: none). False on timeout or when the
// receiver went away.
bool SendAcrossThreads(MessageQueue &target, const std::shared_ptr<SentMessage> &sent, DWORD timeout);
// Runs |call| in the thread of |hwnd| (directly when that is the calling thread) and returns
// its result.
LRESULT RunInWindowThread(HWND hwnd, std::function<LRESULT()> call);
// Marks that |w| needs or no longer needs WM_PAINT (UserLock held).
void SetNeedsPaintLocked(Window *w, bool needs);

// ---- Clock ---------------------------------------------------------------------------------

// Milliseconds of the window system's clock (real time, or the tests' frozen clock).
uint64_t ClockNow();
bool ClockFrozen();

// Removes every timer of a window that goes away.
void KillTimersOf(HWND hwnd);

// ---- Hooks ---------------------------------------------------------------------------------

// Calls the hooks of kind |idHook| for the calling thread; 0 when there are none.
LRESULT CallHooks(int idHook, int code, WPARAM wParam, LPARAM lParam);
bool HasHooks(int idHook);

// ---- Focus and activation ------------------------------------------------------------------

// Activates |hwnd| (a top-level window of the calling thread), as SetActiveWindow; |mouse|: a
// click did it (HCBT_ACTIVATE's fMouse, WA_CLICKACTIVE).
bool ActivateWindow(HWND hwnd, bool mouse);
// The window system's foreground window in this process.
HWND ForegroundLocked();
void SetForegroundLocked(HWND hwnd);
// A window of the calling thread is going away: move focus, activation and capture off it.
void ForgetInputStateOf(Window *w);
// Keys: the process-wide asynchronous state (GetAsyncKeyState).
void SetAsyncKey(UINT vk, bool down);
void SetThreadKey(MessageQueue &q, UINT vk, bool down);
// The cursor position input moved to (UserLock held).
void SetCursorPosLocked(POINT screen);
// The top-level window of this process under a screen point (no messages sent).
HWND TopLevelAt(POINT screen);

// ---- Geometry, painting, frames ------------------------------------------------------------

// WINDOWPOS flags Windows adds for DefWindowProcW of WM_WINDOWPOSCHANGED: the client area kept
// its size / its place.
constexpr UINT kSwpNoClientSize = 0x0800;
constexpr UINT kSwpNoClientMove = 0x1000;

// DefWindowProcW of WM_ERASEBKGND: fills the update area with the class brush; false without one.
bool EraseWithClassBrush(HWND hwnd, HDC dc);
// DefWindowProcW of WM_CTLCOLOR*: sets the DC's colours and returns the brush.
HBRUSH DefWindowControlColor(HDC dc, UINT message);
// Caption buttons (HTCLOSE, HTMINBUTTON, HTMAXBUTTON): pressed on WM_NCLBUTTONDOWN, the command
// runs when the button is released over the same button.
void PressFrameButton(HWND hwnd, int hit);
void ReleaseFrameButton(HWND hwnd, int hit);
// DefWindowProcW of WM_NCLBUTTONDOWN on a window scroll bar: the scroll-bar code's tracking.
void TrackWindowScrollBar(HWND hwnd, int hit, POINT screen);

// WM_NCCALCSIZE default: the client rectangle for a window rectangle of |style|/|exStyle|.
RECT DefaultClientRect(const RECT &window, DWORD style, DWORD exStyle, bool hasMenu);
// Moves |w| to |rect| (parent client coordinates) and its client to |client| (UserLock held).
void PlaceWindowLocked(Window *w, const RECT &rect, const RECT &client);
// Makes the top-level backing store match the window's size (UserLock held).
void EnsureSurfaceLocked(Window *top);
// Invalidates |rect| (client coordinates of |w|; nullptr: the whole client area).
void InvalidateLocked(Window *w, const RECT *rect, bool erase, bool children);
void InvalidateFrameLocked(Window *w);
// The hit-test code of a point (screen) for DefWindowProcW.
LRESULT DefaultHitTest(HWND hwnd, POINT screen);
// DefWindowProcW of WM_NCPAINT and WM_NCACTIVATE.
void PaintFrame(HWND hwnd, bool active);
// The move loop of a caption drag (DefWindowProcW of WM_SYSCOMMAND SC_MOVE).
void RunMoveLoop(HWND hwnd, POINT start);
LRESULT DefaultSysCommand(HWND hwnd, WPARAM command, LPARAM lParam);
// The window's system menu (made on first use).
HMENU SystemMenuOf(HWND hwnd);
bool IsCloseEnabled(HWND hwnd);

// ---- Cross-process windows -----------------------------------------------------------------

// This process's number among the processes of the machine root (part of its window handles).
uint32_t ProcessSlot();
// A window handle made by another process (not necessarily still alive).
bool IsForeignHandle(HWND hwnd);
// Publishes this process's top-level windows to the other processes (call without locks).
void PublishTopLevelWindows();

// What another process published about one of its top-level windows.
struct ForeignWindow {
  HWND hwnd = nullptr;
  DWORD processId = 0;
  DWORD threadId = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND owner = nullptr;
  HWND lastActivePopup = nullptr;
  RECT rect{};
  wstring className;
  wstring text;
  wstring moduleFile;
  std::vector<std::pair<wstring, LONG_PTR>> props;  // upper-cased names
};
// The window |hwnd| of another live process of the root.
bool FindForeignWindow(HWND hwnd, ForeignWindow *out);
// Every top-level window of the other live processes, each process's in its z-order.
std::vector<ForeignWindow> ForeignTopLevelWindows();
// Asks the process owning |hwnd| to run a window operation there; false when it cannot be
// reached. Operations: kRemotePost/kRemoteSend a message with integer arguments, kRemoteShow
// (ShowWindow, wParam = the command), kRemoteForeground (SetForegroundWindow).
enum RemoteOp : uint32_t { kRemotePost = 1, kRemoteSend, kRemoteShow, kRemoteForeground, kRemoteSetPos };
bool RemoteWindowCall(HWND hwnd, RemoteOp op, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result);

}  // namespace user32
