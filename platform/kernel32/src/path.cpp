// Windows paths to host paths inside the machine root, matched case-insensitively.
#include "winplat/path.h"

#include <mutex>
#include <vector>

#include "host_fs.h"
#include "winerror.h"
#include "winplat/root.h"

namespace winplat {
namespace {

std::mutex g_cwdLock;
wstring g_cwd;  // empty: not set yet

constexpr size_t kLongPathLimit = 32767;

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }
bool IsDriveLetter(WCHAR c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

bool IsInvalidNameChar(WCHAR c, bool allowWildcards) {
  if (c < 0x20) return true;
  switch (c) {
    case u'<': case u'>': case u':': case u'"': case u'|':
      return true;
    case u'*': case u'?':
      return !allowWildcards;
    default:
      return false;
  }
}

std::vector<wstring> SplitComponents(wstring_view rest) {
  std::vector<wstring> parts;
  wstring cur;
  for (WCHAR c : rest) {
    if (IsSeparator(c)) {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// The on-disk spelling of |name| inside |dir|, matched case-insensitively; |name| if none.
std::string MatchComponent(const std::string &dir, const wstring &name, bool *exists) {
  std::string utf8 = ToUtf8(name);
  if (host::Exists(dir + "/" + utf8)) {
    *exists = true;
    return utf8;
  }
  for (const std::string &entry : host::ListDirectory(dir)) {
    if (EqualNoCase(FromUtf8(entry), name)) {
      *exists = true;
      return entry;
    }
  }
  *exists = false;
  return utf8;
}

bool IsInside(const std::string &path, const std::string &root) {
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

}  // namespace

wstring CurrentDirectory() {
  std::lock_guard<std::mutex> lock(g_cwdLock);
  if (g_cwd.empty()) return u"C:\\";
  return g_cwd;
}

void SetCurrentDirectoryPath(const wstring &full) {
  std::lock_guard<std::mutex> lock(g_cwdLock);
  g_cwd = full;
}

DWORD MapWindowsPath(LPCWSTR path, MappedPath *out, unsigned flags) {
  if (!path || !*path) return ERROR_PATH_NOT_FOUND;
  wstring p(path);
  bool longForm = false;
  if (p.size() >= 4 && p[0] == u'\\' && p[1] == u'\\' && p[2] == u'?' && p[3] == u'\\') {
    longForm = true;
    p.erase(0, 4);
  } else if (p.size() >= 4 && IsSeparator(p[0]) && IsSeparator(p[1]) && p[2] == u'.' && IsSeparator(p[3])) {
    return ERROR_FILE_NOT_FOUND;  // device namespace: handled by the callers that know devices
  }
  if (!longForm && p.size() >= MAX_PATH) return ERROR_PATH_NOT_FOUND;
  if (p.size() >= kLongPathLimit) return ERROR_FILENAME_EXCED_RANGE;

  // Make it absolute: "X:\a", "X:a", "\a", "a", or UNC.
  WCHAR drive;
  wstring rest;
  if (p.size() >= 2 && IsDriveLetter(p[0]) && p[1] == u':') {
    drive = UpcaseChar(p[0]);
    if (p.size() >= 3 && IsSeparator(p[2])) {
      rest = p.substr(3);
    } else {
      wstring cwd = CurrentDirectory();
      rest = (UpcaseChar(cwd[0]) == drive ? cwd.substr(3) + u"\\" : wstring()) + p.substr(2);
    }
  } else if (p.size() >= 2 && IsSeparator(p[0]) && IsSeparator(p[1])) {
    return ERROR_BAD_NETPATH;
  } else if (!p.empty() && IsSeparator(p[0])) {
    drive = UpcaseChar(CurrentDirectory()[0]);
    rest = p.substr(1);
  } else {
    wstring cwd = CurrentDirectory();
    drive = UpcaseChar(cwd[0]);
    rest = cwd.substr(3) + u"\\" + p;
  }

  std::vector<wstring> parts;
  for (wstring &c : SplitComponents(rest)) {
    if (!longForm) {
      if (c == u".") continue;
      if (c == u"..") {
        if (parts.empty()) return ERROR_ACCESS_DENIED;  // would climb out of the drive
        parts.pop_back();
        continue;
      }
      // Windows drops trailing dots and spaces of each component.
      while (!c.empty() && (c.back() == u'.' || c.back() == u' ')) c.pop_back();
      if (c.empty()) continue;
    } else if (c == u"." || c == u"..") {
      return ERROR_INVALID_NAME;
    }
    parts.push_back(c);
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    for (WCHAR ch : parts[i])
      if (IsInvalidNameChar(ch, last && (flags & kPathAllowWildcards))) return ERROR_INVALID_NAME;
  }

  const std::string &root = MachineRootDir();
  std::string host = root + "/drive_" + static_cast<char>(drive - u'A' + 'a');
  if (!host::IsDirectory(host)) return ERROR_PATH_NOT_FOUND;

  wstring full;
  full += drive;
  full += u":\\";
  bool exists = true;
  bool sawLink = false;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string name = exists ? MatchComponent(host, parts[i], &exists) : ToUtf8(parts[i]);
    host += "/" + name;
    if (exists && host::IsSymlink(host)) sawLink = true;
    if (i) full += u"\\";
    full += parts[i];
  }
  if (sawLink) {
    // A link inside the root must not lead out of it.
    std::string probe = host;
    std::string real;
    while (real.empty() && probe.size() > root.size()) {
      real = host::RealPath(probe);
      if (real.empty()) probe = probe.substr(0, probe.find_last_of('/'));
    }
    if (!real.empty() && !IsInside(real, root)) return ERROR_ACCESS_DENIED;
  }
  if (out) {
    out->host = std::move(host);
    out->full = std::move(full);
  }
  return ERROR_SUCCESS;
}

bool HostToWindowsPath(const std::string &hostPath, wstring *out) {
  std::string real = host::RealPath(hostPath);
  if (real.empty()) real = hostPath;
  const std::string &root = MachineRootDir();
  const std::string prefix = root + "/drive_";
  if (real.size() < prefix.size() + 1 || real.compare(0, prefix.size(), prefix) != 0) return false;
  char letter = real[prefix.size()];
  if (letter < 'a' || letter > 'z') return false;
  std::string rest = real.substr(prefix.size() + 1);
  if (!rest.empty() && rest[0] != '/') return false;
  wstring w;
  w += static_cast<WCHAR>(letter - 'a' + 'A');
  w += u":\\";
  wstring tail = FromUtf8(rest.empty() ? rest : rest.substr(1));
  for (auto &c : tail)
    if (c == u'/') c = u'\\';
  w += tail;
  if (out) *out = std::move(w);
  return true;
}

}  // namespace winplat
