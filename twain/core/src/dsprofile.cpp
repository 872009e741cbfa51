// The profile INI, the language choice and the texts loaded from the resource module.
#include <cstring>

#include "dshelpers.h"
#include "scanprofile.h"
#include "strsafe.h"

WCHAR g_szModelKey[MAX_PATH];
int g_LangugueID = 1;
WCHAR g_cDecimalSeparator = '.';
int g_nPreviewAccelKey = 'P';
int g_nScanAccelKey = 'S';

namespace {

WCHAR g_szDsModulePath[MAX_PATH];

void GetDsModulePath(LPWSTR out) {
  if (g_szDsModulePath[0]) {
    lstrcpynW(out, g_szDsModulePath, MAX_PATH);
    return;
  }
  out[0] = 0;
  GetModuleFileNameW(AfxGetStaticModuleState()->m_hCurrentInstanceHandle, out, MAX_PATH);
}

const LPCWSTR kLanguageNames[22] = {
    TEXT("Simplified_Chinese"), TEXT("English"), TEXT("Japanese"), TEXT("Russian"), TEXT("Portuguese"),
    TEXT("Spanish"),            TEXT("French"),  TEXT("Polish"),   TEXT("German"),  TEXT("Italian"),
    TEXT("Arabic"),             TEXT("Turkish"), TEXT("Danish"),   TEXT("Finnish"), TEXT("Dutch"),
    TEXT("Czech"),              TEXT("Norwegian"), TEXT("Swedish"), TEXT("Slovak"), TEXT("Hungarian"),
    TEXT("Traditional_Chinese"), TEXT("Hebrew"),
};

bool SameText(LPCWSTR a, LPCWSTR b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

}  // namespace

void SetDsModulePath(LPCWSTR path) { lstrcpynW(g_szDsModulePath, path ? path : TEXT(""), MAX_PATH); }
LPCWSTR GetDsModulePath() {
  thread_local WCHAR path[MAX_PATH];
  GetDsModulePath(path);
  return path;
}

void GetIniFilePath(LPWSTR out) {
  WCHAR module[MAX_PATH];
  GetDsModulePath(module);
  ScanProfileIni_PathFor(module, out, g_szModelKey);
}

CString GetProfileText(LPCWSTR section, LPCWSTR key) {
  WCHAR ini[MAX_PATH], value[MAX_PATH + 1];
  GetIniFilePath(ini);
  ScanProfileIni_Read(ini, section, key, value, MAX_PATH + 1);
  return value;
}

LPCWSTR GetLanguageName(int index) { return index >= 0 && index < 22 ? kLanguageNames[index] : nullptr; }

LPCWSTR GetLanguageCode(int index) {
  switch (index) {
    case 0: return TEXT("zhcn");
    case 2: return TEXT("ja");
    case 3: return TEXT("ru");
    case 5: return TEXT("esmx");
    case 6: return TEXT("fr");
    case 7: return TEXT("pl");
    case 8: return TEXT("de");
    case 9: return TEXT("it");
    case 10: return TEXT("ar");
    case 11: return TEXT("tr");
    case 16: return TEXT("no");
    case 17: return TEXT("sv");
    case 20: return TEXT("zhtw");
    case 21: return TEXT("he");
    default: return TEXT("enus");
  }
}

void SetLanguageSettings(int index) {
  g_cDecimalSeparator = '.';
  g_nPreviewAccelKey = 'P';
  g_nScanAccelKey = 'S';
  switch (index) {
    case 3: g_cDecimalSeparator = ','; g_nPreviewAccelKey = 177; g_nScanAccelKey = 179; break;
    case 5: g_nPreviewAccelKey = 'V'; g_nScanAccelKey = 'E'; break;
    case 6: case 8: case 11: g_cDecimalSeparator = ','; break;
    case 9: g_cDecimalSeparator = ','; g_nPreviewAccelKey = 'A'; break;
    case 10: g_nPreviewAccelKey = '?'; g_nScanAccelKey = '?'; break;
    case 16: case 17: g_cDecimalSeparator = ','; g_nPreviewAccelKey = 'F'; break;
    default: break;
  }
}

void GetLanguageId(LPWSTR code) {
  SetLanguageSettings(-1);
  CString path = GetProfileText(TEXT("TWAIN"), TEXT("Registry"));
  DebugPrintW(TEXT("MFP_REG_PATH = "));
  DebugPrintW(TEXT("%s"), path.GetString());
  static const struct {
    LPCWSTR name;
    int index;
  } known[] = {
      {TEXT("Simplified_Chinese"), 0}, {TEXT("Traditional_Chinese"), 20}, {TEXT("English"), 1}, {TEXT("Russian"), 3},
      {TEXT("Italian"), 9},  {TEXT("French"), 6},   {TEXT("Arabic"), 10},  {TEXT("Spanish"), 5},
      {TEXT("Norwegian"), 16}, {TEXT("Swedish"), 17}, {TEXT("Japanese"), 2}, {TEXT("German"), 8},
      {TEXT("Turkish"), 11}, {TEXT("Polish"), 7},   {TEXT("Hebrew"), 21},
  };
  int index = -1;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    WCHAR value[129] = {};
    DWORD type = 0, size = 256;
    if (RegQueryValueExW(key, TEXT("Language"), nullptr, &type, reinterpret_cast<BYTE *>(value), &size) ==
            ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
      value[size / sizeof(WCHAR) < 128 ? size / sizeof(WCHAR) : 128] = 0;
      for (const auto &k : known)
        if (SameText(value, k.name)) {
          index = k.index;
          break;
        }
    }
    RegCloseKey(key);
  }
  if (index < 0) index = GetLanguageIdFromLCID();
  g_LangugueID = index;
  DebugPrintW(TEXT("g_LangugueID == %d"), g_LangugueID);
  SetLanguageSettings(index);
  if (code) lstrcpynW(code, GetLanguageCode(index), MAX_PATH);
}

CString LoadResString(UINT id) {
  CString text;
  if (!text.LoadString(id)) text = TEXT("Load String Error!");
  return text;
}
