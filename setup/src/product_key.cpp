// WriteProductKey and WriteUninstallEntry.
#include "product_key.h"

#include "setup_config.h"
#include "shlobj.h"
#include "system_queries.h"

const WCHAR kProductWebSite[] = TEXT("http://www.tamrel-quivent.example/");
const WCHAR kPublisherEnglish[] = TEXT("TAMREL QUIVENT");
const WCHAR kPublisherChinese[] = TEXT("塔姆瑞奎文特");
const WCHAR kProductDisplayVersion[] = TEXT("1.0.0.0");

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 3;

bool SetText(HKEY key, LPCWSTR name, WideView text, bool withNul) {
  DWORD bytes = static_cast<DWORD>((text.size() + (withNul ? 1 : 0)) * sizeof(WCHAR));
  WideString data(text);
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(data.c_str()), bytes) ==
         ERROR_SUCCESS;
}

bool CreateKey(LPCWSTR path) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

// Opens the key anew for one value, as each value of the product key is written.
bool WriteValue(const WideString &path, LPCWSTR name, WideView text, bool withNul = true) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return false;
  bool ok = SetText(key, name, text, withNul);
  RegCloseKey(key);
  return ok;
}

WideString ProgramFilesFolder() {
  WCHAR folder[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK) return WideString();
  return folder;
}

}  // namespace

int WriteProductKey(LPCWSTR model, LPCWSTR language, LPCWSTR suffix, LPCWSTR ip, LPCWSTR ipTime) {
  if (!model || !*model) return kFailed;
  WideString type;
  GetCfgTextByKey(TEXT("/SERTUP_INFO/KEYTYPE/Typename"), model, type);
  WideString programFiles = ProgramFilesFolder();
  const WideString key = WideString(TEXT("Software\\")) + model;
  auto text = [](LPCWSTR s) { return WideView(s ? s : TEXT("")); };

  if (!CreateKey(key.c_str())) return kFailed;
  if (!WriteValue(key, TEXT("Language"), text(language)) || !WriteValue(key, TEXT("Suffix"), text(suffix)) ||
      !WriteValue(key, TEXT("IP"), text(ip), false) || !WriteValue(key, TEXT("IP TIME"), text(ipTime), false) ||
      !CreateKey((key + TEXT("\\Printer")).c_str()) || !WriteValue(key, TEXT("Printer"), programFiles) ||
      !CreateKey((key + TEXT("\\Scanner")).c_str()) || !WriteValue(key, TEXT("Scanner"), programFiles))
    return kFailed;
  if (Is64BitWindows()) {
    // The system's 32-bit programs read these through the registry's 32-bit view.
    const WideString wow = WideString(TEXT("SOFTWARE\\Wow6432Node\\")) + model;
    if (!CreateKey(wow.c_str()) || !WriteValue(wow, TEXT("Language"), text(language)) ||
        !WriteValue(wow, TEXT("Suffix"), text(suffix)))
      return kFailed;
  }
  if (!CreateKey((key + TEXT("\\Scantool")).c_str()) || !WriteValue(key, TEXT("Scantool"), programFiles) ||
      !WriteValue(key, TEXT("Type"), type))
    return kFailed;
  return kDone;
}

WideString UninstallerPath() {
  WideString uisname, uisexe;
  GetCfgText(TEXT("/SERTUP_INFO/CreateFolder/uisname"), uisname);
  GetCfgText(TEXT("/SERTUP_INFO/CreateFolder/uisexe"), uisexe);
  WideString path =
      AppendCfgLevels(SystemFolder(), TEXT("/SERTUP_INFO/CreateFolder/Folder/Dir")) + TEXT("\\") + uisname;
  // The file's name as the file system spells it, when it is in the installer's folder.
  WIN32_FIND_DATAW found;
  WideString pattern = RunningProgramFolder() + TEXT("\\") + ReplaceSystembit(uisexe);
  HANDLE find = uisexe.empty() ? INVALID_HANDLE_VALUE : FindFirstFileW(pattern.c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    path += TEXT("\\");
    path += found.cFileName;
    FindClose(find);
  }
  return path;
}

int WriteUninstallEntry(LPCWSTR model) {
  if (!model || !*model) return kFailed;
  WCHAR uiLanguage[128] = {};
  GetUiLanguageName(uiLanguage);
  WideString icon;
  GetCfgText(TEXT("/SERTUP_INFO/CreateFolder/iconname"), icon);
  WideString uninstallString = UninstallerPath();

  const WideString path = WideString(TEXT("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\")) + model;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return kFailed;
  LPCWSTR publisher =
      WideView(uiLanguage) == TEXT("Simplified_Chinese") ? kPublisherChinese : kPublisherEnglish;
  bool ok = SetText(key, TEXT("DisplayName"), model, true) &&
            SetText(key, TEXT("DisplayIcon"), SystemFolder() + icon, true) &&
            SetText(key, TEXT("URLInfoAbout"), kProductWebSite, true) &&
            SetText(key, TEXT("DisplayVersion"), kProductDisplayVersion, true) &&
            SetText(key, TEXT("Publisher"), publisher, true) &&
            SetText(key, TEXT("UninstallString"), uninstallString, true);
  RegCloseKey(key);
  return ok ? kDone : kFailed;
}
