// Activation contexts: CreateActCtxW finds the manifest (a module's RT_MANIFEST resource or a
// manifest file); activation is a per-thread stack of cookies.
#include <atomic>
#include <mutex>
#include <set>
#include <vector>

#include "comctl_private.h"

namespace {

struct ActCtx {
  std::atomic<int> refs{1};
};

std::mutex g_lock;
std::set<ActCtx *> &Live() {
  static std::set<ActCtx *> live;
  return live;
}
std::atomic<ULONG_PTR> g_nextCookie{1};

struct Frame {
  ActCtx *ctx;
  ULONG_PTR cookie;
};
thread_local std::vector<Frame> t_stack;

ActCtx *Lookup(HANDLE h) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto *c = static_cast<ActCtx *>(h);
  return Live().count(c) ? c : nullptr;
}

bool HasManifest(HMODULE module, LPCWSTR name) {
  if (name) return FindResourceW(module, name, RT_MANIFEST) != nullptr;
  for (UINT_PTR id = 1; id <= 3; ++id)
    if (FindResourceW(module, MAKEINTRESOURCEW(id), RT_MANIFEST)) return true;
  SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return false;
}

bool EndsWithNoCase(LPCWSTR s, const char16_t *suffix) {
  size_t n = std::char_traits<char16_t>::length(s), m = std::char_traits<char16_t>::length(suffix);
  if (n < m) return false;
  for (size_t i = 0; i < m; ++i) {
    char16_t c = s[n - m + i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

}  // namespace

HANDLE WINAPI CreateActCtxW(PCACTCTXW p) {
  if (!p || p->cbSize < sizeof(ULONG) + sizeof(DWORD) + sizeof(LPCWSTR) ||
      (!(p->dwFlags & ACTCTX_FLAG_HMODULE_VALID) && !p->lpSource)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  LPCWSTR name = (p->dwFlags & ACTCTX_FLAG_RESOURCE_NAME_VALID) ? p->lpResourceName : nullptr;
  bool found;
  if (p->dwFlags & ACTCTX_FLAG_HMODULE_VALID) {
    found = HasManifest(p->hModule, name);
  } else if (EndsWithNoCase(p->lpSource, u".manifest")) {
    DWORD attributes = GetFileAttributesW(p->lpSource);
    found = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (!found) SetLastError(ERROR_FILE_NOT_FOUND);
  } else {
    HMODULE module = LoadLibraryExW(p->lpSource, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    found = module && HasManifest(module, name);
    if (module) {
      DWORD error = GetLastError();
      FreeLibrary(module);
      SetLastError(error);
    }
  }
  if (!found) return INVALID_HANDLE_VALUE;
  auto *c = new ActCtx();
  std::lock_guard<std::mutex> lock(g_lock);
  Live().insert(c);
  return c;
}

void WINAPI AddRefActCtx(HANDLE hActCtx) {
  if (ActCtx *c = Lookup(hActCtx)) ++c->refs;
}

void WINAPI ReleaseActCtx(HANDLE hActCtx) {
  ActCtx *c = Lookup(hActCtx);
  if (!c || --c->refs > 0) return;
  std::lock_guard<std::mutex> lock(g_lock);
  Live().erase(c);
  delete c;
}

BOOL WINAPI ActivateActCtx(HANDLE hActCtx, ULONG_PTR *lpCookie) {
  if (!lpCookie) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ActCtx *c = nullptr;
  if (hActCtx && hActCtx != INVALID_HANDLE_VALUE) {
    c = Lookup(hActCtx);
    if (!c) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    ++c->refs;
  }
  *lpCookie = g_nextCookie++;
  t_stack.push_back({c, *lpCookie});
  return TRUE;
}

BOOL WINAPI DeactivateActCtx(DWORD dwFlags, ULONG_PTR ulCookie) {
  size_t at = t_stack.size();
  while (at > 0 && t_stack[at - 1].cookie != ulCookie) --at;
  if (at == 0) {
    SetLastError(ERROR_SXS_INVALID_DEACTIVATION);
    return FALSE;
  }
  if (at != t_stack.size() && !(dwFlags & DEACTIVATE_ACTCTX_FLAG_FORCE_EARLY_DEACTIVATION)) {
    SetLastError(ERROR_SXS_EARLY_DEACTIVATION);
    return FALSE;
  }
  while (t_stack.size() >= at) {
    ActCtx *c = t_stack.back().ctx;
    t_stack.pop_back();
    if (c) ReleaseActCtx(c);
  }
  return TRUE;
}

BOOL WINAPI GetCurrentActCtx(HANDLE *lphActCtx) {
  if (!lphActCtx) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ActCtx *c = t_stack.empty() ? nullptr : t_stack.back().ctx;
  if (c) ++c->refs;
  *lphActCtx = c;
  return TRUE;
}
