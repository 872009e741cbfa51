// Registered window messages (shared by the processes of the root), beeps, and the windows of a
// thread that ends.
#include <cstdlib>
#include <map>

#include "host_user.h"
#include "user_private.h"
#include "winplat/root.h"

using namespace user32;

namespace {

constexpr UINT kFirstRegistered = 0xC000;
constexpr UINT kLastRegistered = 0xFFFF;

// The root's table: one "value name" line each, names upper-cased.
UINT LookupOrAdd(const wstring &name) {
  static std::mutex lock;
  static std::map<wstring, UINT> cache;
  static std::string cacheRoot;
  const wstring key = winplat::Upcase(name);
  std::lock_guard<std::mutex> guard(lock);
  if (cacheRoot != winplat::MachineRootDir()) {
    cacheRoot = winplat::MachineRootDir();
    cache.clear();
  }
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  const std::string dir = winplat::RuntimeDir() + "/windows";
  host::MakeDirs(dir);
  host::FileLock fileLock(dir + "/messages.lock");
  std::string text;
  host::ReadFile(dir + "/messages", &text);
  const std::string utf8 = winplat::ToUtf8(key);
  UINT highest = kFirstRegistered - 1;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) break;
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    unsigned long v = std::strtoul(line.substr(0, space).c_str(), nullptr, 16);
    if (v < kFirstRegistered || v > kLastRegistered) continue;
    if (v > highest) highest = static_cast<UINT>(v);
    if (line.compare(space + 1, std::string::npos, utf8) == 0) {
      cache[key] = static_cast<UINT>(v);
      return static_cast<UINT>(v);
    }
  }
  if (highest >= kLastRegistered) return 0;
  UINT value = highest + 1;
  char hex[16];
  snprintf(hex, sizeof(hex), "%X ", value);
  text += hex + utf8 + "\n";
  if (!host::WriteFileAtomic(dir + "/messages", text)) return 0;
  cache[key] = value;
  return value;
}

}  // namespace

namespace user32 {

// A thread that ends takes its windows with it (no messages: nobody runs their procedures).
void FreeWindowsOfThread(DWORD threadId) {
  bool topLevel = false;
  {
    UserGuard lock(UserLock());
    std::vector<Window *> gone;
    std::function<void(Window *)> collect = [&](Window *w) {
      gone.push_back(w);
      for (Window *c : w->children) collect(c);
    };
    for (Window *w : AllWindowsLocked()) {
      if (w->threadId != threadId) continue;
      bool parentGoing = false;
      for (Window *p = w->parent; p; p = p->parent)
        if (p->threadId == threadId && p != &Desktop() && p != &MessageRoot()) parentGoing = true;
      if (!parentGoing) collect(w);
    }
    std::vector<std::shared_ptr<Window>> keep;
    for (Window *w : gone) keep.push_back(WindowRef(w->hwnd));
    for (Window *w : gone) {
      topLevel = topLevel || IsTopLevel(*w);
      ForgetInputStateOf(w);
      SetNeedsPaintLocked(w, false);
    }
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
      Window *w = *it;
      UnlinkWindowLocked(w);
      for (Window *other : AllWindowsLocked())
        if (other->owner == w->hwnd) other->owner = nullptr;
      w->cls->windows--;
      EraseWindowLocked(w->hwnd);
    }
  }
  if (topLevel) PublishTopLevelWindows();
}

}  // namespace user32

UINT WINAPI RegisterWindowMessageW(LPCWSTR lpString) {
  if (!lpString || !*lpString) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UINT value = LookupOrAdd(lpString);
  if (!value) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return value;
}

BOOL WINAPI MessageBeep(UINT uType) { return TRUE; }
