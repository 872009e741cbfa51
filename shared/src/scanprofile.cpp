// The profile INI's place and reads, the busy mutex's name, and languages by locale.
#include "scanprofile.h"

#include "sddl.h"
#include "strsafe.h"

void ScanProfileIni_PathFor(LPCWSTR modulePath, LPWSTR iniPath, LPWSTR modelKey) {
  iniPath[0] = 0;
  modelKey[0] = 0;
  if (!modulePath) return;
  int n = lstrlenW(modulePath);
  int last = -1, prev = -1;
  for (int i = 0; i < n; ++i)
    if (modulePath[i] == '\\') {
      prev = last;
      last = i;
    }
  if (last < 0) return;
  if (prev >= 0) lstrcpynW(modelKey, modulePath + prev + 1, last - prev);
  WCHAR file[MAX_PATH];
  int fileLen = n - last - 1 - 5;
  if (fileLen < 0) fileLen = 0;
  lstrcpynW(file, modulePath + last + 1, fileLen + 1 > MAX_PATH ? MAX_PATH : fileLen + 1);
  lstrcatW(file, TEXT(".ini"));
  WCHAR windows[MAX_PATH];
  if (!GetWindowsDirectoryW(windows, MAX_PATH)) return;
  StringCchPrintfW(iniPath, MAX_PATH, TEXT("%s\\%s"), windows, file);
}

DWORD ScanProfileIni_Read(LPCWSTR iniPath, LPCWSTR section, LPCWSTR key, LPWSTR out, DWORD cch) {
  if (!out || cch == 0) return 0;
  out[0] = 0;
  if (!iniPath || !iniPath[0]) return 0;
  return GetPrivateProfileStringW(section, key, TEXT(""), out, cch, iniPath);
}

void DsBusyMutex_Name(LPCWSTR prefix, LPWSTR out, size_t cch) {
  StringCchPrintfW(out, cch, TEXT("Global\\%s_sign"), prefix ? prefix : TEXT(""));
}

bool DsBusyMutex_Exists(LPCWSTR prefix) {
  WCHAR name[MAX_PATH + 16];
  DsBusyMutex_Name(prefix, name, sizeof(name) / sizeof(name[0]));
  HANDLE h = OpenMutexW(READ_CONTROL, FALSE, name);
  // A mutex whose DACL refuses even that still exists.
  if (!h) return GetLastError() == ERROR_ACCESS_DENIED;
  CloseHandle(h);
  return true;
}

HANDLE DsBusyMutex_Create(LPCWSTR prefix, bool *existed) {
  *existed = false;
  WCHAR name[MAX_PATH + 16];
  DsBusyMutex_Name(prefix, name, sizeof(name) / sizeof(name[0]));
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(TEXT("D:(A;;0x00120000;;;WD)(A;;GA;;;OW)"), SDDL_REVISION_1,
                                                            &sd, nullptr))
    return nullptr;
  SECURITY_ATTRIBUTES sa = {sizeof sa, sd, FALSE};
  SetLastError(ERROR_SUCCESS);
  HANDLE h = CreateMutexW(&sa, FALSE, name);
  DWORD error = GetLastError();
  LocalFree(sd);
  // Another user's mutex refuses the full access that creating asks for: it exists all the same.
  if ((h && error == ERROR_ALREADY_EXISTS) || (!h && error == ERROR_ACCESS_DENIED)) {
    if (h) CloseHandle(h);
    *existed = true;
    SetLastError(error);
    return nullptr;
  }
  SetLastError(error);
  return h;
}

int GetLanguageIdFromLCID(LCID lcid) {
  static const struct {
    int index;
    LCID ids[21];
  } table[] = {
      {10, {1025, 2049, 3073, 4097, 5121, 6145, 7169, 8193, 9217, 10241, 11265, 12289, 13313, 14337, 15361, 16385}},
      {0, {2052, 4100}},
      {20, {1028, 3076, 5124}},
      {1, {1033, 2057, 3081, 4105, 5129, 6153, 7177, 8201, 9225, 10249, 11273, 12297, 13321}},
      {2, {1041}},
      {3, {1049}},
      {4, {1046, 2070}},
      {5, {1034, 2058, 3082, 4106, 5130, 6154, 7178, 8202, 9226, 10250, 11274, 12298, 13322, 14346, 15370, 16394,
           17418, 18442, 19466, 20490, 21514}},
      {6, {1036, 2060, 3084, 4108, 5132, 6156}},
      {7, {1045}},
      {8, {1031, 2055, 3079, 4103, 5127}},
      {9, {1040, 2064}},
      {11, {1055}},
      {12, {1030}},
      {13, {1035}},
      {14, {1043, 2067}},
      {15, {1029}},
      {16, {1044, 2068}},
      {17, {1053, 2077}},
      {18, {1051}},
      {19, {1038}},
      {21, {1037}},
  };
  for (const auto &row : table)
    for (LCID id : row.ids)
      if (id != 0 && id == lcid) return row.index;
  return 1;
}

int GetLanguageIdFromLCID() { return GetLanguageIdFromLCID(GetSystemDefaultLCID()); }

namespace {

const LPCWSTR kLanguageNames[22] = {
    TEXT("Simplified_Chinese"), TEXT("English"), TEXT("Japanese"), TEXT("Russian"), TEXT("Portuguese"),
    TEXT("Spanish"),            TEXT("French"),  TEXT("Polish"),   TEXT("German"),  TEXT("Italian"),
    TEXT("Arabic"),             TEXT("Turkish"), TEXT("Danish"),   TEXT("Finnish"), TEXT("Dutch"),
    TEXT("Czech"),              TEXT("Norwegian"), TEXT("Swedish"), TEXT("Slovak"), TEXT("Hungarian"),
    TEXT("Traditional_Chinese"), TEXT("Hebrew"),
};

// The names the installer writes; the other languages are known by their locale only.
const struct {
  LPCWSTR name;
  int index;
} kRegistryNames[] = {
    {TEXT("Simplified_Chinese"), 0}, {TEXT("Traditional_Chinese"), 20}, {TEXT("English"), 1},
    {TEXT("Russian"), 3},            {TEXT("Italian"), 9},              {TEXT("French"), 6},
    {TEXT("Arabic"), 10},            {TEXT("Spanish"), 5},              {TEXT("Norwegian"), 16},
    {TEXT("Swedish"), 17},           {TEXT("Japanese"), 2},             {TEXT("German"), 8},
    {TEXT("Turkish"), 11},           {TEXT("Polish"), 7},               {TEXT("Hebrew"), 21},
};

}  // namespace

int ScanLanguage_FromName(LPCWSTR name) {
  if (!name) return -1;
  for (const auto &known : kRegistryNames) {
    LPCWSTR a = name, b = known.name;
    while (*a && *a == *b) ++a, ++b;
    if (*a == *b) return known.index;
  }
  return -1;
}

LPCWSTR ScanLanguage_Name(int index) { return index >= 0 && index < 22 ? kLanguageNames[index] : nullptr; }

LPCWSTR ScanLanguage_Code(int index) {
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
