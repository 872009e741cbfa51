// Installed data sources: the .ds files of the model folders under the Windows folder's
// twain_32 or twain_64 (this process's bitness), their identities, and the recorded default.
#include <algorithm>
#include <string>

#include "manager.h"
#include "winplat/bitness.h"
#include "winplat/root.h"

namespace twaindsm {
namespace {

constexpr const WCHAR *kDefaultSection = u"TWAIN";
constexpr const WCHAR *kDefaultKey = u"Default Source";
constexpr const WCHAR *kDefaultFile = u"win.ini";

wstring ErrorText(DWORD error) { return winplat::FromUtf8(std::to_string(error)); }

bool IsDotName(const WCHAR *name) { return name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0)); }

bool EndsWithDs(const wstring &name) {
  return name.size() > 3 && winplat::EqualNoCase(winplat::wstring_view(name).substr(name.size() - 3), u".ds");
}

// Names of the entries of |folder| that are folders (|folders| true) or files.
std::vector<wstring> Entries(const wstring &pattern, bool folders) {
  std::vector<wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    bool isFolder = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    if (isFolder == folders && !IsDotName(data.cFileName)) names.emplace_back(data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

}  // namespace

std::vector<wstring> SourcePaths() {
  WCHAR windows[MAX_PATH];
  UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  const wstring root = wstring(windows, n) + (winplat::ProcessIs32Bit() ? u"\\twain_32" : u"\\twain_64");
  std::vector<wstring> paths;
  for (const wstring &model : Entries(root + u"\\*", true))
    for (const wstring &file : Entries(root + u"\\" + model + u"\\*.ds", false))
      if (EndsWithDs(file)) paths.push_back(root + u"\\" + model + u"\\" + file);
  std::sort(paths.begin(), paths.end(),
            [](const wstring &a, const wstring &b) { return winplat::CompareNoCase(a, b) < 0; });
  return paths;
}

bool LoadSource(const wstring &path, HMODULE *module, DSENTRYPROC *entry) {
  HMODULE m = LoadLibraryW(path.c_str());
  if (!m) {
    Trace(u"data source " + path + u" cannot be loaded (error " + ErrorText(GetLastError()) + u")");
    return false;
  }
  auto e = reinterpret_cast<DSENTRYPROC>(GetProcAddress(m, "DS_Entry"));
  if (!e) {
    Trace(u"data source " + path + u" has no DS_Entry");
    FreeLibrary(m);
    return false;
  }
  *module = m;
  *entry = e;
  return true;
}

bool QueryIdentity(const wstring &path, const TW_IDENTITY &app, TW_IDENTITY *out) {
  HMODULE module = nullptr;
  DSENTRYPROC entry = nullptr;
  if (!LoadSource(path, &module, &entry)) {
    Trace(u"skipped " + path);
    return false;
  }
  TW_IDENTITY origin = app;
  TW_IDENTITY identity{};
  TW_UINT16 rc = entry(&origin, DG_CONTROL, DAT_IDENTITY, MSG_GET, &identity);
  FreeLibrary(module);
  if (rc != TWRC_SUCCESS) {
    Trace(u"data source " + path + u" does not give its identity (" + ErrorText(rc) + u"); skipped");
    return false;
  }
  *out = TerminatedCopy(identity);
  return true;
}

wstring RecordedDefault() {
  WCHAR path[MAX_PATH];
  DWORD n = GetPrivateProfileStringW(kDefaultSection, kDefaultKey, u"", path, MAX_PATH, kDefaultFile);
  return wstring(path, n);
}

void RecordDefault(const wstring &path) {
  if (!WritePrivateProfileStringW(kDefaultSection, kDefaultKey, path.c_str(), kDefaultFile))
    Trace(u"the default source cannot be recorded (error " + ErrorText(GetLastError()) + u")");
}

std::string UserSelection() { return winplat::RootSetting("TwainUserSelect"); }

}  // namespace twaindsm
