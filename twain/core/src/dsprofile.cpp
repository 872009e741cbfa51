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

LPCWSTR GetLanguageName(int index) { return ScanLanguage_Name(index); }

LPCWSTR GetLanguageCode(int index) { return ScanLanguage_Code(index); }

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
  int index = -1;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    WCHAR value[129] = {};
    DWORD type = 0, size = 256;
    if (RegQueryValueExW(key, TEXT("Language"), nullptr, &type, reinterpret_cast<BYTE *>(value), &size) ==
            ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
      value[size / sizeof(WCHAR) < 128 ? size / sizeof(WCHAR) : 128] = 0;
      index = ScanLanguage_FromName(value);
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
