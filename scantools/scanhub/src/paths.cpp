// Paths and languages of the push-scan manager.
#include "paths.h"

#include <atomic>
#include <algorithm>
#include <cstring>

#include "scanprofile.h"
#include "scanhub_text.h"
#include "shlobj.h"

// Refreshed by Prefix whenever a library or help path is built; FALSE until then.
BOOL g_bIsPlatformC = FALSE;

namespace {

// Empty means that the running executable's own path is used.
WCHAR g_modulePath[MAX_PATH];
// Stays -1 until GetLanguageCode has run.
std::atomic<int> g_languageIndex{-1};

// Appends |parts| (null-terminated list) to out; false when MAX_PATH is exceeded.
bool Join(LPWSTR out, std::initializer_list<LPCWSTR> parts) {
  size_t n = 0;
  for (LPCWSTR p : parts) {
    size_t len = TextLength(p);
    // Leaves room for the terminator, so the longest result has MAX_PATH - 1 characters. |out|
    // must hold MAX_PATH and must not be one of the parts.
    if (n + len >= MAX_PATH) {
      out[0] = 0;
      return false;
    }
    std::memcpy(out + n, p, len * sizeof(WCHAR));
    n += len;
  }
  out[n] = 0;
  return true;
}

void ModulePath(LPWSTR out) {
  if (g_modulePath[0]) {
    std::memcpy(out, g_modulePath, sizeof g_modulePath);
    return;
  }
  DWORD n = GetModuleFileNameW(nullptr, out, MAX_PATH);
  // A return of MAX_PATH means the name was cut off. It is treated like a failure, and the callers
  // fail on the empty path because they find no backslash in it.
  if (n == 0 || n >= MAX_PATH) out[0] = 0;
}

// The prefix, setting g_bIsPlatformC for the zvr8N20 line.
void Prefix(LPWSTR prefix) {
  GetProfileText(TEXT("File Prefix"), prefix, MAX_PATH);
  g_bIsPlatformC = SameText(prefix, TEXT("zvr8N20"));
}

// "<own folder><prefix><middle><code><tail>"
BOOL LibraryPath(LPWSTR out, LPCWSTR middle, LPCWSTR tail, bool withCode) {
  WCHAR folder[MAX_PATH], prefix[MAX_PATH];
  if (!GetOwnFolder(folder)) {
    out[0] = 0;
    return FALSE;
  }
  Prefix(prefix);
  return Join(out, {folder, prefix, middle, withCode ? GetLanguageCode() : TEXT(""), tail});
}

// The key's path itself comes from the ini file. A key or value that cannot be read gives -1, and
// GetLanguageCode then tries the system's language.
int RegistryLanguage() {
  WCHAR keyPath[MAX_PATH];
  GetProfileText(TEXT("Registry"), keyPath, MAX_PATH);
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) return -1;
  WCHAR value[129] = {};
  // 256 bytes are offered of the 258 in the array, so even a full value of 128 characters leaves
  // the last element for the NUL.
  DWORD bytes = 256, type = 0;
  LONG rc = RegQueryValueExW(key, TEXT("Language"), nullptr, &type, reinterpret_cast<BYTE *>(value), &bytes);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return -1;
  value[std::min<DWORD>(bytes / sizeof(WCHAR), 128)] = 0;  // a value stored without its NUL
  return ScanLanguage_FromName(value);
}

}  // namespace

void SetScanhubModulePath(LPCWSTR modulePath) {
  // Cleared first, so a null or overlong path returns to the executable's own.
  g_modulePath[0] = 0;
  if (modulePath && TextLength(modulePath) < MAX_PATH) Join(g_modulePath, {modulePath});
}

BOOL GetOwnFolder(LPWSTR out) {
  WCHAR path[MAX_PATH];
  ModulePath(path);
  LPWSTR slash = nullptr;
  for (LPWSTR p = path; *p; ++p)
    if (*p == '\\') slash = p;
  if (!slash) {
    out[0] = 0;
    return FALSE;
  }
  // The backslash is kept, as Join adds no separators: C:\Scan\a.exe becomes C:\Scan\.
  slash[1] = 0;
  return Join(out, {path});
}

BOOL GetIniFilePath(LPWSTR out) {
  WCHAR path[MAX_PATH], windows[MAX_PATH];
  ModulePath(path);
  LPWSTR name = nullptr;
  for (LPWSTR p = path; *p; ++p)
    if (*p == '\\') name = p + 1;
  UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
  if (!name || n == 0 || n >= MAX_PATH) {
    out[0] = 0;
    return FALSE;
  }
  // "<prefix>Scanhub.exe" reads "<prefix>.ini": the shipped name's 11 characters go.
  size_t len = TextLength(name);
  // TQ4K90Scanhub.exe has 17 characters, so 6 remain and the file is TQ4K90.ini in the Windows
  // folder. A name shorter than 11 characters becomes empty.
  name[len >= 11 ? len - 11 : 0] = 0;
  return Join(out, {windows, TEXT("\\"), name, TEXT(".ini")});
}

DWORD GetProfileText(LPCWSTR key, LPWSTR out, DWORD cch) {
  WCHAR ini[MAX_PATH];
  // Emptied first, so the caller has a valid string even when no ini path can be made; |cch| must
  // be at least 1.
  out[0] = 0;
  if (!GetIniFilePath(ini)) return 0;
  return ScanProfileIni_Read(ini, TEXT("TWAIN"), key, out, cch);
}

BOOL GetResourceDllPath(LPWSTR out) { return LibraryPath(out, TEXT("qvrc"), TEXT(".dll"), true); }
BOOL GetLLDPath(LPWSTR out) {
  BOOL ok = LibraryPath(out, TEXT("lld.dll"), TEXT(""), false);
  OutputDebugStringW(TEXT("LLDPath:"));
  OutputDebugStringW(out);
  return ok;
}
BOOL GetBtnlinkDllPath(LPWSTR out) { return LibraryPath(out, TEXT("Btnlink.dll"), TEXT(""), false); }
BOOL GetHelpFilePath(LPWSTR out) { return LibraryPath(out, TEXT("qv"), TEXT(".chm"), true); }

BOOL GetScanhubSettingsPath(LPWSTR out) {
  WCHAR appData[MAX_PATH], folder[MAX_PATH], path[MAX_PATH], deeper[MAX_PATH];
  out[0] = 0;
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, appData))) return FALSE;
  GetProfileText(TEXT("Setting Folder"), folder, MAX_PATH);
  GetProfileText(TEXT("Setting Path"), path, MAX_PATH);
  if (!Join(deeper, {appData, folder})) return FALSE;
  // CreateDirectoryW makes one level only, so the outer folder comes before the inner one. The
  // results are not checked, as both normally exist already. The ini values must bring their own
  // backslashes.
  CreateDirectoryW(deeper, nullptr);
  if (!Join(deeper, {appData, path})) return FALSE;
  CreateDirectoryW(deeper, nullptr);
  if (!Join(out, {deeper, TEXT("scanhub_settings.dat")})) return FALSE;
  OutputDebugStringW(out);
  return TRUE;
}

BOOL GetDefaultSaveFolder(LPWSTR out) {
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExW(&version);
  // Windows before version 6 gets the documents folder, later ones the pictures folder.
  int csidl = version.dwMajorVersion < 6 ? CSIDL_PERSONAL : CSIDL_MYPICTURES;
  if (SHGetSpecialFolderPathW(nullptr, out, csidl, TRUE)) return TRUE;
  out[0] = 0;
  return FALSE;
}

// Asks the registry first, then the system's locale, and uses index 1 when neither gives a value
// from 0 to 21. The registry is read again on each call, so a changed language is picked up.
LPCWSTR GetLanguageCode() {
  int index = RegistryLanguage();
  if (index < 0) index = GetLanguageIdFromLCID();
  if (index < 0 || index > 21) index = 1;
  g_languageIndex = index;
  return ScanLanguage_Code(index);
}

int GetLanguageIndex() { return g_languageIndex; }

LPCWSTR GetLanguageName() {
  // Read once into a local, so the range check and the lookup use the same value even if another
  // thread stores a new one. Before GetLanguageCode has run, the name is that of index 1.
  int index = g_languageIndex;
  return ScanLanguage_Name(index >= 0 && index <= 21 ? index : 1);
}

const char *GetProducerName() { return "Scan Hub"; }
