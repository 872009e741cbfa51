// The language resource module: chosen by language name, strings loaded from beside this module.
#include "language.h"

#include "winbase_actctx.h"

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>

namespace driverui {
namespace {

struct LanguageRow {
  const char16_t *name;
  LanguageInfo info;
};

const LanguageRow kLanguages[] = {
    {u"Simplified_Chinese", {u"TQ4K90zhcn.dll", u"\\3\\TQ4K90zhcn.chm", false, false}},
    {u"Traditional_Chinese", {u"TQ4K90zhtw.dll", u"\\3\\TQ4K90zhtw.chm", false, false}},
    {u"English", {u"TQ4K90enus.dll", u"\\3\\TQ4K90enus.chm", false, false}},
    {u"Russian", {u"TQ4K90ru.dll", u"\\3\\TQ4K90ru.chm", false, true}},
    {u"Japanese", {u"TQ4K90ja.dll", u"\\3\\TQ4K90ja.chm", false, false}},
    {u"Arabic", {u"TQ4K90ar.dll", u"\\3\\TQ4K90ar.chm", true, false}},
    {u"French", {u"TQ4K90fr.dll", u"\\3\\TQ4K90fr.chm", false, true}},
    {u"Italian", {u"TQ4K90it.dll", u"\\3\\TQ4K90it.chm", false, true}},
    {u"Spanish", {u"TQ4K90esmx.dll", u"\\3\\TQ4K90esmx.chm", false, false}},
    {u"Swedish", {u"TQ4K90sv.dll", u"\\3\\TQ4K90sv.chm", false, true}},
    {u"Norwegian", {u"TQ4K90no.dll", u"\\3\\TQ4K90no.chm", false, true}},
    {u"Hebrew", {u"TQ4K90he.dll", u"\\3\\TQ4K90he.chm", true, false}},
    {u"German", {u"TQ4K90de.dll", u"\\3\\TQ4K90de.chm", false, true}},
    {u"Turkish", {u"TQ4K90tr.dll", u"\\3\\TQ4K90tr.chm", false, true}},
};
constexpr int kEnglish = 2;

std::atomic<HMODULE> g_module{nullptr};
std::mutex g_nameLock;
std::u16string g_driverName;

struct LangIdRange {
  const char16_t *name;
  std::initializer_list<WORD> ids;
};

const LangIdRange kLangIds[] = {
    {u"Simplified_Chinese", {0x0804, 0x1004, 0x0C04, 0x1404}},
    {u"Traditional_Chinese", {0x0404}},
    {u"English", {0x0409, 0x0809, 0x0C09, 0x1009, 0x1409, 0x1809, 0x1C09, 0x2009, 0x2409, 0x2809,
                     0x2C09, 0x3009, 0x3409, 0x4009, 0x4409, 0x4809}},
    {u"Russian", {0x0419}},
    {u"Japanese", {0x0411}},
    {u"Arabic", {0x0401, 0x0801, 0x0C01, 0x1001, 0x1401, 0x1801, 0x1C01, 0x2001, 0x2401, 0x2801,
                    0x2C01, 0x3001, 0x3401, 0x3801, 0x3C01, 0x4001}},
    {u"French", {0x040C, 0x080C, 0x0C0C, 0x100C, 0x140C, 0x180C}},
    {u"Italian", {0x0410, 0x0810}},
    {u"Spanish", {0x080A, 0x0C0A, 0x100A, 0x140A, 0x180A, 0x1C0A, 0x200A, 0x240A, 0x280A, 0x2C0A,
                     0x300A, 0x340A, 0x380A, 0x3C0A, 0x400A, 0x440A, 0x480A, 0x4C0A, 0x500A}},
    {u"Norwegian", {0x0414, 0x0814}},
    {u"Swedish", {0x041D, 0x081D}},
    {u"Hebrew", {0x040D}},
    {u"German", {0x0407, 0x0807, 0x0C07, 0x1007, 0x1407}},
    {u"Turkish", {0x041F}},
};

// The "Language" value the installer wrote under the driver's key, or empty.
std::u16string ReadLanguageSetting() {
  std::u16string key;
  {
    std::lock_guard<std::mutex> lock(g_nameLock);
    key = u"Software\\" + g_driverName;
  }
  HKEY hkey = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &hkey) != ERROR_SUCCESS) return {};
  WCHAR value[128] = {};
  DWORD type = 0, size = 256;
  LSTATUS status = RegQueryValueExW(hkey, u"Language", nullptr, &type, reinterpret_cast<BYTE *>(value), &size);
  RegCloseKey(hkey);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  value[127] = 0;
  return value;
}

bool SameText(const char16_t *a, const char16_t *b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

}  // namespace

const LanguageInfo &LanguageForName(LPCWSTR name) {
  if (name) {
    for (const LanguageRow &row : kLanguages) {
      if (SameText(row.name, name)) return row.info;
    }
  }
  return kLanguages[kEnglish].info;
}

LPCWSTR LanguageNameForLangId(LANGID lang) {
  for (const LangIdRange &row : kLangIds) {
    for (WORD id : row.ids) {
      if (id == lang) return row.name;
    }
  }
  return u"English";
}

const LanguageInfo &CurrentLanguage() {
  std::u16string name = ReadLanguageSetting();
  if (name.empty()) name = LanguageNameForLangId(GetSystemDefaultLangID());
  return LanguageForName(name.c_str());
}

void SetDriverName(LPCWSTR name) {
  std::lock_guard<std::mutex> lock(g_nameLock);
  g_driverName = name ? name : u"";
}

void SetDriverModule(HMODULE module) { g_module = module; }
HMODULE DriverModule() { return g_module; }

HMODULE LoadModuleBeside(LPCWSTR file) {
  HMODULE self = g_module;
  if (!self || !file) return nullptr;
  WCHAR path[MAX_PATH + 32];
  DWORD len = GetModuleFileNameW(self, path, MAX_PATH);
  if (len == 0 || len >= MAX_PATH) return nullptr;
  while (len > 0 && path[len - 1] != u'\\' && path[len - 1] != u'/') --len;
  size_t fileLen = std::char_traits<char16_t>::length(file);
  if (len + fileLen >= sizeof path / sizeof path[0]) return nullptr;
  memcpy(path + len, file, (fileLen + 1) * sizeof(WCHAR));
  return LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

HMODULE LoadLanguageModule() { return LoadModuleBeside(CurrentLanguage().dllName); }

HMODULE LoadBitmapModule(HMODULE languageModule) {
  if (CurrentLanguage().rightToLeft) return languageModule;
  return LoadModuleBeside(TEXT("TQ4K90Artpak.dll"));
}

namespace {

std::mutex g_sharedLock;
HMODULE g_sharedLanguage = nullptr;
HANDLE g_actCtx = INVALID_HANDLE_VALUE;
bool g_actCtxTried = false;

}  // namespace

HMODULE SharedLanguageModule() {
  std::lock_guard<std::mutex> lock(g_sharedLock);
  if (!g_sharedLanguage) g_sharedLanguage = LoadLanguageModule();
  return g_sharedLanguage;
}

HANDLE LanguageActCtx() {
  HMODULE language = SharedLanguageModule();
  std::lock_guard<std::mutex> lock(g_sharedLock);
  if (!g_actCtxTried && language) {
    g_actCtxTried = true;
    WCHAR path[MAX_PATH];
    DWORD len = GetModuleFileNameW(language, path, MAX_PATH);
    ACTCTXW actCtx{};
    actCtx.cbSize = sizeof actCtx;
    actCtx.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
    actCtx.lpSource = len > 0 && len < MAX_PATH ? path : nullptr;
    actCtx.lpResourceName = MAKEINTRESOURCEW(2);
    actCtx.hModule = language;
    g_actCtx = CreateActCtxW(&actCtx);
  }
  return g_actCtx;
}

void ReleaseSharedLanguage() {
  std::lock_guard<std::mutex> lock(g_sharedLock);
  if (g_actCtx != INVALID_HANDLE_VALUE) ReleaseActCtx(g_actCtx);
  g_actCtx = INVALID_HANDLE_VALUE;
  g_actCtxTried = false;
  if (g_sharedLanguage) FreeLibrary(g_sharedLanguage);
  g_sharedLanguage = nullptr;
}

bool LoadLanguageString(UINT id, WCHAR *buffer, int cch) {
  if (!buffer || cch <= 0) return false;
  buffer[0] = 0;
  HMODULE lang = LoadLanguageModule();
  if (!lang) return false;
  int n = LoadStringW(lang, id, buffer, cch);
  FreeLibrary(lang);
  if (n <= 0) buffer[0] = 0;
  return n > 0;
}

}  // namespace driverui
