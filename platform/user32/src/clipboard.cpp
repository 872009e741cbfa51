// The clipboard of the machine root: text (CF_UNICODETEXT, CF_TEXT made from it) kept in the
// root's run-time folder, so every process of the root shares it.
#include <cstring>
#include <memory>
#include <mutex>

#include "host_user.h"
#include "user_private.h"
#include "winplat/root.h"

using namespace user32;

namespace {

struct ClipboardState {
  std::mutex lock;
  DWORD openThread = 0;
  HWND owner = nullptr;
  std::unique_ptr<host::FileLock> rootLock;  // held while this process has it open
  std::vector<HGLOBAL> handed;  // data GetClipboardData gave out, freed when the clipboard closes
};

ClipboardState &State() {
  static auto *s = new ClipboardState();
  return *s;
}

std::string Folder() { return winplat::RuntimeDir() + "/clipboard"; }
std::string TextFile() { return Folder() + "/unicodetext"; }

bool OpenedByCaller(ClipboardState &s) { return s.openThread == GetCurrentThreadId(); }

HGLOBAL TextHandle(const wstring &text, UINT format) {
  if (format == CF_TEXT) {
    std::string ansi = winplat::ToAnsi(text);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, ansi.size() + 1);
    if (!h) return nullptr;
    char *p = static_cast<char *>(GlobalLock(h));
    memcpy(p, ansi.c_str(), ansi.size() + 1);
    GlobalUnlock(h);
    return h;
  }
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
  if (!h) return nullptr;
  auto *p = static_cast<WCHAR *>(GlobalLock(h));
  memcpy(p, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  GlobalUnlock(h);
  return h;
}

bool ReadText(wstring *text) {
  std::string bytes;
  if (!host::ReadFile(TextFile(), &bytes) || bytes.size() % 2) return false;
  text->assign(reinterpret_cast<const WCHAR *>(bytes.data()), bytes.size() / 2);
  return true;
}

}  // namespace

BOOL WINAPI OpenClipboard(HWND hWndNewOwner) {
  ClipboardState &s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  if (s.openThread) {
    if (OpenedByCaller(s)) {
      s.owner = hWndNewOwner;
      return TRUE;
    }
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  host::MakeDirs(Folder());
  auto rootLock = std::make_unique<host::FileLock>(Folder() + "/open.lock");
  if (!rootLock->held()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  s.rootLock = std::move(rootLock);
  s.openThread = GetCurrentThreadId();
  s.owner = hWndNewOwner;
  return TRUE;
}

BOOL WINAPI CloseClipboard(void) {
  ClipboardState &s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  if (!OpenedByCaller(s)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  for (HGLOBAL h : s.handed) GlobalFree(h);
  s.handed.clear();
  s.openThread = 0;
  s.rootLock.reset();
  return TRUE;
}

BOOL WINAPI EmptyClipboard(void) {
  ClipboardState &s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  if (!OpenedByCaller(s)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  host::RemoveFile(TextFile());
  return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem) {
  ClipboardState &s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  if (!OpenedByCaller(s)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (uFormat != CF_UNICODETEXT && uFormat != CF_TEXT) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (!hMem) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SIZE_T size = GlobalSize(hMem);
  const void *p = GlobalLock(hMem);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  wstring text;
  if (uFormat == CF_UNICODETEXT) {
    const WCHAR *w = static_cast<const WCHAR *>(p);
    size_t n = 0, limit = size / sizeof(WCHAR);
    while (n < limit && w[n]) ++n;
    text.assign(w, n);
  } else {
    const char *a = static_cast<const char *>(p);
    size_t n = 0;
    while (n < size && a[n]) ++n;
    text = winplat::FromAnsi(std::string_view(a, n));
  }
  GlobalUnlock(hMem);
  std::string bytes(reinterpret_cast<const char *>(text.data()), text.size() * sizeof(WCHAR));
  host::MakeDirs(Folder());
  if (!host::WriteFileAtomic(TextFile(), bytes)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // The clipboard owns the memory from now on; it keeps the text, not the block.
  GlobalFree(hMem);
  return hMem;
}

HANDLE WINAPI GetClipboardData(UINT uFormat) {
  ClipboardState &s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  if (!OpenedByCaller(s)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  wstring text;
  if ((uFormat != CF_UNICODETEXT && uFormat != CF_TEXT) || !ReadText(&text)) {
    SetLastError(ERROR_NOT_FOUND);
    return nullptr;
  }
  HGLOBAL h = TextHandle(text, uFormat);
  if (h) s.handed.push_back(h);
  return h;
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  if (format != CF_UNICODETEXT && format != CF_TEXT) return FALSE;
  wstring text;
  return ReadText(&text) ? TRUE : FALSE;
}
