// Path helpers of the shell: PathFileExistsW, PathIsDirectory(Empty)W, PathAppendW, PathAddBackslashW.
#include <vector>

#include "shlwapi.h"
#include "windows.h"
#include "winplat/text.h"

using winplat::wstring;
using winplat::wstring_view;

namespace {

bool IsFullPath(wstring_view p) {
  return (p.size() >= 2 && p[1] == u':') || (p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\');
}

// Drops "." components and resolves ".." against the component before it (never above the root);
// a trailing backslash stays.
wstring Canonical(wstring_view path) {
  wstring root;
  if (path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\') {
    root = u"\\\\";
  } else if (path.size() >= 2 && path[1] == u':') {
    root = wstring(path.substr(0, 2));
    if (path.size() >= 3 && path[2] == u'\\') root += u'\\';
  } else if (!path.empty() && path[0] == u'\\') {
    root = u"\\";
  }
  wstring_view rest = path.substr(root.size());
  const bool trailing = !rest.empty() && rest.back() == u'\\';
  std::vector<wstring> parts;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find(u'\\', start);
    if (end == wstring_view::npos) end = rest.size();
    wstring part(rest.substr(start, end - start));
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  wstring out = root;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += u'\\';
    out += parts[i];
  }
  if (trailing && !parts.empty()) out += u'\\';
  return out;
}

}  // namespace

BOOL WINAPI PathFileExistsW(LPCWSTR pszPath) {
  return pszPath && GetFileAttributesW(pszPath) != INVALID_FILE_ATTRIBUTES;
}

BOOL WINAPI PathIsDirectoryW(LPCWSTR pszPath) {
  if (!pszPath) return FALSE;
  DWORD attributes = GetFileAttributesW(pszPath);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return FALSE;
  return static_cast<BOOL>(FILE_ATTRIBUTE_DIRECTORY);
}

BOOL WINAPI PathIsDirectoryEmptyW(LPCWSTR pszPath) {
  if (!pszPath) return FALSE;
  wstring pattern(pszPath);
  if (pattern.size() + 2 >= MAX_PATH) return FALSE;
  if (pattern.empty() || (pattern.back() != u'\\' && pattern.back() != u'/')) pattern += u'\\';
  pattern += u'*';
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return FALSE;
  bool empty = true;
  do {
    wstring_view name(data.cFileName);
    if (name != u"." && name != u"..") empty = false;
  } while (empty && FindNextFileW(find, &data));
  FindClose(find);
  return empty;
}

BOOL WINAPI PathAppendW(LPWSTR pszPath, LPCWSTR pszMore) {
  if (!pszPath || !pszMore) return FALSE;
  wstring_view base(pszPath, winplat::WideLength(pszPath));
  wstring_view more(pszMore, winplat::WideLength(pszMore));
  if (!IsFullPath(more))
    while (!more.empty() && more.front() == u'\\') more.remove_prefix(1);
  wstring joined;
  if (IsFullPath(more) || base.empty())
    joined = wstring(more);
  else if (more.empty())
    joined = wstring(base);
  else
    joined = wstring(base) + (base.back() == u'\\' ? u"" : u"\\") + wstring(more);
  wstring result = Canonical(joined);
  if (result.size() >= MAX_PATH) return FALSE;
  result.copy(pszPath, result.size());
  pszPath[result.size()] = 0;
  return TRUE;
}

LPWSTR WINAPI PathAddBackslashW(LPWSTR pszPath) {
  if (!pszPath) return nullptr;
  size_t n = winplat::WideLength(pszPath);
  if (n == 0 || pszPath[n - 1] == u'\\') return pszPath + n;
  if (n + 1 >= MAX_PATH) return nullptr;
  pszPath[n] = u'\\';
  pszPath[n + 1] = 0;
  return pszPath + n + 1;
}
