// The language resource module: chosen by language name, strings loaded from beside this module.
#include "language.h"

#include <atomic>
#include <cstring>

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

void SetDriverModule(HMODULE module) { g_module = module; }
HMODULE DriverModule() { return g_module; }

bool LoadLanguageString(UINT id, WCHAR *buffer, int cch) {
  if (!buffer || cch <= 0) return false;
  buffer[0] = 0;
  HMODULE self = g_module;
  if (!self) return false;
  WCHAR path[MAX_PATH + 32];
  DWORD len = GetModuleFileNameW(self, path, MAX_PATH);
  if (len == 0 || len >= MAX_PATH) return false;
  while (len > 0 && path[len - 1] != u'\\' && path[len - 1] != u'/') --len;
  const char16_t *file = LanguageForName(u"English").dllName;
  size_t fileLen = std::char_traits<char16_t>::length(file);
  if (len + fileLen >= sizeof path / sizeof path[0]) return false;
  memcpy(path + len, file, (fileLen + 1) * sizeof(WCHAR));
  HMODULE lang = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!lang) return false;
  int n = LoadStringW(lang, id, buffer, cch);
  FreeLibrary(lang);
  if (n <= 0) buffer[0] = 0;
  return n > 0;
}

}  // namespace driverui
