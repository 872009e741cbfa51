// Host applications: the flags set from the executable's name, and the Office 2003 scan registry.
#include <string>

#include "dsassistor.h"
#include "dsglobals.h"
#include "strsafe.h"

namespace {

bool In(const std::string &name, std::initializer_list<const char *> list) {
  for (const char *n : list)
    if (name == n) return true;
  return false;
}

// The folder name of a Photoshop executable: trailing characters of "\Photoshop.exe"'s set
// trimmed, then the part after the last backslash, upper-cased.
std::string PhotoshopFolder(LPCWSTR exePath) {
  std::basic_string<WCHAR> path(exePath);
  const std::basic_string<WCHAR> set = TEXT("\\Photoshop.exe");
  while (!path.empty() && set.find(path.back()) != std::basic_string<WCHAR>::npos) path.pop_back();
  size_t slash = path.find_last_of('\\');
  if (slash != std::basic_string<WCHAR>::npos) path = path.substr(slash + 1);
  std::string out;
  for (WCHAR c : path) out.push_back(c < 0x80 ? static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c) : '?');
  return out;
}

}  // namespace

std::string HostExeName(LPCWSTR exePath) {
  if (!exePath) return {};
  LPCWSTR file = exePath;
  for (LPCWSTR p = exePath; *p; ++p)
    if (*p == '\\') file = p + 1;
  char ansi[MAX_PATH * 2] = {};
  WideCharToMultiByte(CP_ACP, 0, file, -1, ansi, sizeof(ansi) - 1, nullptr, nullptr);
  std::string name(ansi);
  for (char &c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return name;
}

void ClassifyHost(LPCWSTR exePath) {
  const std::string name = HostExeName(exePath);
  if (In(name, {"POWERPNT.EXE", "EXCEL.EXE", "WINWORD.EXE", "FRONTPG.EXE", "VISIO.EXE", "OUTLOOK.EXE", "MSPUB.EXE",
                "MSTORE.EXE", "ONENOTE.EXE"}))
    g_bHostOffice = 1;
  g_bHostAlignWidth4 = In(name, {"MSTORE.EXE", "EXCEL.EXE", "ACDSEE10.EXE", "WINWORD.EXE", "UTWAINEXE.EXE"});
  g_bHostMsScan = In(name, {"MSPVIEW.EXE", "MSPSCAN.EXE"});
  g_bHostPhotoshop = name == "PHOTOSHOP.EXE";
  std::string folder = g_bHostPhotoshop ? PhotoshopFolder(exePath) : std::string();
  g_bHostPhotoshopNotCS4 = g_bHostPhotoshop && folder.find("CS4") == std::string::npos;
  g_bHostPhotoshopCS2 = g_bHostPhotoshop && folder.find("CS2") != std::string::npos;
  if (name == "ACROBAT.EXE") g_bHostAcrobat = 1;
  g_bHostIEdit = In(name, {"IEDIT.EXE", "IEDIT_.DAT"});
  g_bHostIEditOld = name == "IEDIT_.EXE";
  if (name == "TWAINCLIENTU.EXE") g_bHostTwainClientU = 1;
}

void FixOfficeScanRegistry(LPCWSTR exePath, LPCWSTR productName) {
  const std::string name = HostExeName(exePath);
  if (!In(name, {"POWERPNT.EXE", "EXCEL.EXE", "WINWORD.EXE", "FRONTPG.EXE", "VISIO.EXE", "OUTLOOK.EXE", "MSPUB.EXE",
                 "MSTORE.EXE"}))
    return;
  g_bHostOffice = 1;
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("Software\\Microsoft\\Office\\11.0\\Common\\Scan"), 0, KEY_ALL_ACCESS,
                    &key) != ERROR_SUCCESS)
    return;
  for (int i = 0; i < 32; ++i) {
    WCHAR valueName[16], device[257] = {};
    StringCchPrintfW(valueName, 16, TEXT("DEVICE%d"), i);
    DWORD type = 0, size = 512;
    if (RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE *>(device), &size) != ERROR_SUCCESS)
      break;
    device[size / sizeof(WCHAR) < 256 ? size / sizeof(WCHAR) : 256] = 0;
    if (std::basic_string<WCHAR>(device) == productName) {
      StringCchPrintfW(valueName, 16, TEXT("FLAGS%d"), i);
      DWORD flags = 15;
      RegSetValueExW(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&flags), sizeof flags);
      break;
    }
  }
  RegCloseKey(key);
}
