// The folders the dialogs browse: paths joined, resolved and split, folder listings and the
// filters' wildcard patterns.
#include <algorithm>

#include "comdlg_private.h"

namespace winplat::dialogkit {
namespace {

char16_t Lower(char16_t c) { return static_cast<char16_t>(towlower(static_cast<WCHAR>(c))); }

bool LessNoCase(const std::u16string &a, const std::u16string &b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char16_t x, char16_t y) { return Lower(x) < Lower(y); });
}

bool Wildcard(const char16_t *n, const char16_t *p) {
  // Iterative match with one backtrack point for the last '*'.
  const char16_t *star = nullptr, *resume = nullptr;
  while (*n) {
    if (*p == u'*') {
      star = p++;
      resume = n;
    } else if (*p == u'?' || (*p && Lower(*p) == Lower(*n))) {
      ++p;
      ++n;
    } else if (star) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (*p == u'*') ++p;
  return !*p;
}

}  // namespace

bool IsFolder(const std::u16string &path) {
  if (path.empty()) return false;
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::u16string &path) {
  if (path.empty()) return false;
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::u16string JoinPath(const std::u16string &folder, const std::u16string &name) {
  if (folder.empty()) return name;
  return folder.back() == u'\\' ? folder + name : folder + u"\\" + name;
}

std::u16string ParentFolder(const std::u16string &path) {
  if (path.size() <= 3) return u"";
  size_t cut = path.find_last_of(u'\\');
  if (cut == std::u16string::npos) return u"";
  return cut <= 2 ? path.substr(0, 3) : path.substr(0, cut);
}

std::u16string LeafName(const std::u16string &path) {
  if (path.size() <= 3) return path;
  size_t cut = path.find_last_of(u'\\');
  return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

std::u16string ResolvePath(const std::u16string &folder, const std::u16string &text) {
  std::u16string path;
  if (text.size() >= 2 && text[1] == u':') path = text;
  else if (!text.empty() && text[0] == u'\\') path = (folder.size() >= 2 ? folder.substr(0, 2) : u"C:") + text;
  else path = JoinPath(folder, text);
  WCHAR full[MAX_PATH * 2];
  DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
  if (n == 0 || n >= MAX_PATH * 2) return u"";
  std::u16string out(full, n);
  while (out.size() > 3 && out.back() == u'\\') out.pop_back();
  if (out.size() == 2 && out[1] == u':') out += u'\\';
  return out;
}

bool MatchesPatterns(const std::u16string &name, const std::u16string &patterns) {
  size_t start = 0;
  for (;;) {
    size_t end = patterns.find(u';', start);
    std::u16string p = patterns.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    p.erase(0, p.find_first_not_of(u' '));
    p.erase(p.find_last_not_of(u' ') + 1);
    if (p == u"*.*" || (!p.empty() && Wildcard(name.c_str(), p.c_str()))) return true;
    if (end == std::u16string::npos) return false;
    start = end + 1;
  }
}

std::vector<FolderEntry> ListFolder(const std::u16string &folder, bool foldersOnly, const std::u16string &patterns) {
  std::vector<FolderEntry> folders, files;
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW(JoinPath(folder, u"*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return {};
  do {
    std::u16string name = fd.cFileName;
    if (name == u"." || name == u".." || (fd.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)) continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) folders.push_back({name, true});
    else if (!foldersOnly && MatchesPatterns(name, patterns)) files.push_back({name, false});
  } while (FindNextFileW(find, &fd));
  FindClose(find);
  auto byName = [](const FolderEntry &a, const FolderEntry &b) { return LessNoCase(a.name, b.name); };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  folders.insert(folders.end(), files.begin(), files.end());
  return folders;
}

}  // namespace winplat::dialogkit
