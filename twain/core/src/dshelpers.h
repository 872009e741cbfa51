// Helpers the whole data source shares: the profile INI, the language, resource texts, file
// names, the memory check, the debug traces and the metric test.
#pragma once

#include "afxwin.h"

// The path the helpers take as the data source's module path in place of its own module's
// (a data source linked into a test program); null or empty goes back to the module's own.
void SetDsModulePath(LPCWSTR path);
// The data source's module path as the helpers take it (MAX_PATH characters).
LPCWSTR GetDsModulePath();

extern WCHAR g_szModelKey[MAX_PATH];
extern int g_LangugueID;
// Per-language number and keyboard settings.
extern WCHAR g_cDecimalSeparator;
extern int g_nPreviewAccelKey;
extern int g_nScanAccelKey;

// The profile INI's path (MAX_PATH characters); also sets g_szModelKey.
void GetIniFilePath(LPWSTR out);
// A [section] key of the profile INI, default empty, at most MAX_PATH characters.
CString GetProfileText(LPCWSTR section, LPCWSTR key);

// Chooses the language, sets g_LangugueID and the per-language settings, writes the code.
void GetLanguageId(LPWSTR code);
LPCWSTR GetLanguageName(int index);  // null outside 0..21
LPCWSTR GetLanguageCode(int index);  // "enus" for a language without its own code
void SetLanguageSettings(int index);

// The string from the current resource module (AfxGetResourceHandle: this module, or the language
// DLL once the scan dialog has made that the resource module).
CString LoadResString(UINT id);
struct CtrlText {
  HWND hwnd;
  UINT id;
};
void SetCtrlTexts(const CtrlText *pairs, int count);
void FillComboBox(HWND combo, const UINT *ids, int count);

// The work folder "<application data>\Tmpdata\" joined with a name (MAX_PATH characters).
void GetTmpdataFolder(LPWSTR out, LPCWSTR folder, LPCWSTR name);
void MakeDatedFileName(LPCWSTR folder, LPWSTR out);
void MakeNumberedName(LPCWSTR folder, LPCWSTR base, LPWSTR out);

int checkMem(int width, int height, int colourMode);

void DebugPrintW(LPCWSTR format, ...);
void DebugPrintW2(LPCWSTR format, ...);
void DebugPrintA(LPCSTR format, ...);
void ReportLastError(LPCWSTR text);

BOOL IsMetricLocale();
int IsMetric();
