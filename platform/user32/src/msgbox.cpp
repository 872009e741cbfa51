// MessageBoxW/A/ExW/IndirectW: the box's buttons, icon and default button, shown as a modal
// dialog, answered by the process's message-box handler once it is up (tests set one; by
// default the box answers as its default button).
#include <mutex>

#include "msgbox_private.h"
#include "winplat/message_box.h"

namespace user32 {
namespace {

std::mutex g_handlerLock;
winplat::MessageBoxHandler &Handler() {
  static auto *handler = new winplat::MessageBoxHandler();
  return *handler;
}

std::vector<int> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return {IDOK};
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {};
  }
}

HICON IconOf(const MSGBOXPARAMSW &p) {
  switch (p.dwStyle & MB_ICONMASK) {
    case MB_ICONHAND: return LoadIconW(nullptr, IDI_HAND);
    case MB_ICONQUESTION: return LoadIconW(nullptr, IDI_QUESTION);
    case MB_ICONEXCLAMATION: return LoadIconW(nullptr, IDI_EXCLAMATION);
    case MB_ICONASTERISK: return LoadIconW(nullptr, IDI_ASTERISK);
    case MB_USERICON: return p.lpszIcon ? LoadIconW(p.hInstance, p.lpszIcon) : nullptr;
    default: return nullptr;
  }
}

// What the box shows now: a CBT hook may have changed its caption and button texts.
winplat::MessageBoxShown Describe(HWND box, const MessageBoxSpec &spec) {
  winplat::MessageBoxShown shown{box, spec.owner, WindowText(box), spec.text, spec.style, {},
                                 spec.ids[static_cast<size_t>(spec.defaultIndex)]};
  for (int id : spec.ids) {
    HWND button = GetDlgItem(box, id);
    shown.buttons.push_back({id, button ? WindowText(button) : winplat::wstring(MessageBoxButtonText(id))});
  }
  return shown;
}

void Answer(HWND box, const MessageBoxSpec &spec) {
  winplat::MessageBoxHandler handler;
  {
    std::lock_guard<std::mutex> lock(g_handlerLock);
    handler = Handler();
  }
  winplat::MessageBoxShown shown = Describe(box, spec);
  OutputDebugStringW((u"MessageBox \"" + shown.caption + u"\": " + shown.text + u"\n").c_str());
  // Nobody to ask: the default button, unless that is Help, which would leave the box open.
  int answer = handler ? handler(shown) : (shown.defaultId == IDHELP ? spec.ids.front() : shown.defaultId);
  if (answer == IDHELP) SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDHELP, BN_CLICKED), 0);
  else if (answer) EndDialog(box, answer);
}

// Task-modal boxes without an owner disable the thread's other top-level windows meanwhile.
struct ThreadWindows {
  std::vector<HWND> disabled;
  static BOOL CALLBACK Collect(HWND hwnd, LPARAM param) {
    auto *self = reinterpret_cast<ThreadWindows *>(param);
    if (IsWindowEnabled(hwnd) && IsWindowVisible(hwnd)) self->disabled.push_back(hwnd);
    return TRUE;
  }
};

}  // namespace
}  // namespace user32

namespace winplat {

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard<std::mutex> lock(user32::g_handlerLock);
  MessageBoxHandler previous = std::move(user32::Handler());
  user32::Handler() = std::move(handler);
  return previous;
}

}  // namespace winplat

using namespace user32;

int WINAPI MessageBoxIndirectW(const MSGBOXPARAMSW *lpmbp) {
  if (!lpmbp || lpmbp->cbSize != sizeof(MSGBOXPARAMSW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  MessageBoxSpec spec;
  spec.ids = ButtonsOf(lpmbp->dwStyle);
  if (spec.ids.empty()) {
    SetLastError(ERROR_INVALID_MSGBOX_STYLE);
    return 0;
  }
  if (lpmbp->hwndOwner && !IsWindow(lpmbp->hwndOwner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (lpmbp->dwStyle & MB_HELP) spec.ids.push_back(IDHELP);
  spec.owner = lpmbp->hwndOwner;
  spec.instance = lpmbp->hInstance;
  spec.text = lpmbp->lpszText ? lpmbp->lpszText : u"";
  spec.caption = lpmbp->lpszCaption ? lpmbp->lpszCaption : u"Error";
  spec.style = lpmbp->dwStyle;
  spec.icon = IconOf(*lpmbp);
  int index = static_cast<int>((lpmbp->dwStyle & MB_DEFMASK) >> 8);
  spec.defaultIndex = index < static_cast<int>(spec.ids.size()) ? index : 0;
  spec.helpContext = lpmbp->dwContextHelpId;
  spec.helpCallback = lpmbp->lpfnMsgBoxCallback;

  ThreadWindows others;
  if ((spec.style & MB_MODEMASK) == MB_TASKMODAL && !spec.owner) {
    EnumThreadWindows(GetCurrentThreadId(), ThreadWindows::Collect, reinterpret_cast<LPARAM>(&others));
    for (HWND w : others.disabled) EnableWindow(w, FALSE);
  }
  if (spec.style & MB_ICONMASK) MessageBeep(spec.style & MB_ICONMASK);
  HWND box = CreateMessageBoxDialog(spec);
  int result = 0;
  if (box) {
    HWND owner = spec.owner ? GetAncestor(spec.owner, GA_ROOT) : nullptr;
    result = static_cast<int>(RunModalDialog(box, owner, [&](HWND shown) {
      if (spec.style & MB_SETFOREGROUND) SetForegroundWindow(shown);
      Answer(shown, spec);
    }));
  }
  for (HWND w : others.disabled)
    if (IsWindow(w)) EnableWindow(w, TRUE);
  return result;
}

int WINAPI MessageBoxExW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType, WORD wLanguageId) {
  MSGBOXPARAMSW p{};
  p.cbSize = sizeof(p);
  p.hwndOwner = hWnd;
  p.lpszText = lpText;
  p.lpszCaption = lpCaption;
  p.dwStyle = uType;
  p.dwLanguageId = wLanguageId;
  return MessageBoxIndirectW(&p);
}

int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
  return MessageBoxExW(hWnd, lpText, lpCaption, uType, 0);
}

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  winplat::wstring text = lpText ? winplat::FromAnsi(lpText) : winplat::wstring();
  winplat::wstring caption = lpCaption ? winplat::FromAnsi(lpCaption) : winplat::wstring();
  return MessageBoxExW(hWnd, lpText ? text.c_str() : nullptr, lpCaption ? caption.c_str() : nullptr, uType, 0);
}
