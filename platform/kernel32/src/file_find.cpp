// FindFirstFileW/FindNextFileW/FindClose with the wildcard rules of Windows file names.
//
// A pattern is matched as Windows does after turning it into its DOS form: '?' matches one
// character but none at a dot or at the end; '*' followed by '.' stops at the last dot of the
// name; a '.' before '*', '?' or at the end also matches the end of a name without a dot. So
// "*.*" matches every name, "*." the names without a dot, and "a?.txt" also "a.txt".
#include <algorithm>
#include <vector>

#include "file_private.h"
#include "winplat/handles.h"

namespace winplat::files {
namespace {

enum : char32_t { kStar = 0x110000, kDosStar, kDosQm, kDosDot };

std::u32string DosExpression(wstring_view pattern) {
  std::u32string e;
  for (size_t i = 0; i < pattern.size(); ++i) {
    WCHAR c = pattern[i];
    WCHAR next = i + 1 < pattern.size() ? pattern[i + 1] : 0;
    if (c == u'?')
      e += kDosQm;
    else if (c == u'*')
      e += next == u'.' ? kDosStar : kStar;
    else if (c == u'.' && (next == 0 || next == u'?' || next == u'*'))
      e += kDosDot;
    else
      e += UpcaseChar(c);
  }
  return e;
}

class Matcher {
 public:
  Matcher(const std::u32string &expr, wstring_view name)
      : expr_(expr), name_(Upcase(name)), lastDot_(name_.find_last_of(u'.')),
        memo_((expr.size() + 1) * (name_.size() + 1), -1) {}

  bool Matches() { return At(0, 0); }

 private:
  bool At(size_t i, size_t j) {
    signed char &m = memo_[i * (name_.size() + 1) + j];
    if (m < 0) m = Compute(i, j) ? 1 : 0;
    return m == 1;
  }

  bool Compute(size_t i, size_t j) {
    const size_t n = name_.size();
    if (i == expr_.size()) return j == n;
    switch (expr_[i]) {
      case kStar:
        for (size_t k = j; k <= n; ++k)
          if (At(i + 1, k)) return true;
        return false;
      case kDosStar: {
        size_t limit = lastDot_ != wstring::npos && lastDot_ >= j ? lastDot_ : n;
        for (size_t k = j; k <= limit; ++k)
          if (At(i + 1, k)) return true;
        return false;
      }
      case kDosQm:
        if (j == n || name_[j] == u'.') return At(i + 1, j);
        return At(i + 1, j + 1);
      case kDosDot:
        if (j == n) return At(i + 1, j);
        return name_[j] == u'.' && At(i + 1, j + 1);
      default:
        return j < n && name_[j] == expr_[i] && At(i + 1, j + 1);
    }
  }

  const std::u32string &expr_;
  wstring name_;
  size_t lastDot_;
  std::vector<signed char> memo_;
};

bool NameMatches(const std::u32string &expr, wstring_view name) { return Matcher(expr, name).Matches(); }

// A host name a Windows program could open again by the name it is given.
bool IsWindowsName(const std::string &hostName, wstring *name) {
  *name = FromUtf8(hostName);
  if (name->size() >= MAX_PATH || ToUtf8(*name) != hostName) return false;
  for (WCHAR c : *name)
    if (c < 0x20 || wstring_view(u"<>:\"/\\|?*").find(c) != wstring_view::npos) return false;
  return true;
}

struct FoundEntry {
  wstring name;
  std::string host;
};

class FindObject : public KernelObject {
 public:
  explicit FindObject(std::vector<FoundEntry> entries) : KernelObject(ObjectKind::FindFile), entries_(std::move(entries)) {}

  // Fills the next entry that still exists; false at the end.
  bool Next(WIN32_FIND_DATAW *data) {
    while (next_ < entries_.size()) {
      const FoundEntry &entry = entries_[next_++];
      host::FileStat st;
      if (host::Stat(entry.host, &st) != 0) continue;
      *data = WIN32_FIND_DATAW{};
      data->dwFileAttributes = AttributesOf(entry.host, st);
      data->ftCreationTime = CreationTime(st);
      data->ftLastAccessTime = ToFileTime(st.accessNs);
      data->ftLastWriteTime = ToFileTime(st.writeNs);
      uint64_t size = st.isDirectory ? 0 : st.size;
      data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
      data->nFileSizeLow = static_cast<DWORD>(size);
      entry.name.copy(data->cFileName, entry.name.size());
      return true;
    }
    return false;
  }

 private:
  std::vector<FoundEntry> entries_;
  size_t next_ = 0;
};

DWORD Search(LPCWSTR spec, std::vector<FoundEntry> *found) {
  if (!spec) return ERROR_INVALID_PARAMETER;
  wstring_view whole(spec, WideLength(spec));
  size_t sep = whole.find_last_of(u"\\/");
  wstring folder;
  wstring_view pattern;
  if (sep != wstring_view::npos) {
    folder = wstring(whole.substr(0, sep + 1));
    pattern = whole.substr(sep + 1);
  } else if (whole.size() >= 2 && whole[1] == u':') {
    folder = wstring(whole.substr(0, 2));
    pattern = whole.substr(2);
  } else {
    folder = u".";
    pattern = whole;
  }
  ResolvedPath dir;
  DWORD e = Resolve(folder.c_str(), &dir);
  if (e == ERROR_INVALID_NAME && dir.exists) return ERROR_PATH_NOT_FOUND;
  if (e) return e;
  if (!dir.exists || !dir.st.isDirectory) return ERROR_PATH_NOT_FOUND;
  if (pattern.empty()) return ERROR_FILE_NOT_FOUND;
  for (WCHAR c : pattern)
    if (c < 0x20 || wstring_view(u"<>:\"|").find(c) != wstring_view::npos) return ERROR_INVALID_NAME;

  const std::u32string expr = DosExpression(pattern);
  if (!IsDriveRoot(dir.full)) {
    size_t slash = dir.host.find_last_of('/');
    if (NameMatches(expr, u".")) found->push_back({u".", dir.host});
    if (NameMatches(expr, u"..")) found->push_back({u"..", dir.host.substr(0, slash)});
  }
  std::vector<FoundEntry> entries;
  for (const std::string &hostName : host::ListDirectory(dir.host)) {
    wstring name;
    if (IsWindowsName(hostName, &name) && NameMatches(expr, name)) entries.push_back({name, dir.host + "/" + hostName});
  }
  std::sort(entries.begin(), entries.end(),
            [](const FoundEntry &a, const FoundEntry &b) { return CompareNoCase(a.name, b.name) < 0; });
  found->insert(found->end(), entries.begin(), entries.end());
  return found->empty() ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
}

void ToAnsiData(const WIN32_FIND_DATAW &w, WIN32_FIND_DATAA *a) {
  *a = WIN32_FIND_DATAA{};
  a->dwFileAttributes = w.dwFileAttributes;
  a->ftCreationTime = w.ftCreationTime;
  a->ftLastAccessTime = w.ftLastAccessTime;
  a->ftLastWriteTime = w.ftLastWriteTime;
  a->nFileSizeHigh = w.nFileSizeHigh;
  a->nFileSizeLow = w.nFileSizeLow;
  std::string name = ToAnsi(w.cFileName);
  name.copy(a->cFileName, std::min<size_t>(name.size(), MAX_PATH - 1));
}

}  // namespace
}  // namespace winplat::files

using namespace winplat;
using namespace winplat::files;

HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
  if (!lpFindFileData) return Fail<HANDLE>(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  std::vector<FoundEntry> entries;
  if (DWORD e = Search(lpFileName, &entries)) return Fail<HANDLE>(e, INVALID_HANDLE_VALUE);
  auto find = std::make_shared<FindObject>(std::move(entries));
  if (!find->Next(lpFindFileData)) return Fail<HANDLE>(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  return InsertHandle(std::move(find));
}

BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
  auto find = std::dynamic_pointer_cast<FindObject>(LookupHandle(hFindFile));
  if (!find) return Fail(ERROR_INVALID_HANDLE);
  if (!lpFindFileData) return Fail(ERROR_INVALID_PARAMETER);
  if (!find->Next(lpFindFileData)) return Fail(ERROR_NO_MORE_FILES);
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
  if (!std::dynamic_pointer_cast<FindObject>(LookupHandle(hFindFile))) return Fail(ERROR_INVALID_HANDLE);
  RemoveHandle(hFindFile);
  return TRUE;
}

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
  if (!lpFileName || !lpFindFileData) return Fail<HANDLE>(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(FromAnsi(lpFileName).c_str(), &data);
  if (h != INVALID_HANDLE_VALUE) ToAnsiData(data, lpFindFileData);
  return h;
}

BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
  if (!lpFindFileData) return Fail(ERROR_INVALID_PARAMETER);
  WIN32_FIND_DATAW data;
  if (!FindNextFileW(hFindFile, &data)) return FALSE;
  ToAnsiData(data, lpFindFileData);
  return TRUE;
}
