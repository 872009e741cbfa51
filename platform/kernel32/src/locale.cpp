// The machine's locales and GetLocaleInfoW/A.
#include <cstdio>
#include <cstring>
#include <optional>

#include "errhandlingapi.h"
#include "locale_private.h"
#include "machine_settings.h"
#include "sysinfoapi.h"
#include "winnls.h"
#include "winplat/text.h"

namespace winplat::locale {
namespace {

constexpr LCID kFallbackLcid = 0x0409;

LCID LcidSetting(const char *key, LCID fallback) {
  auto v = RootSettingNumber(key, 16);
  return v && *v != 0 && *v <= 0xFFFFF ? static_cast<LCID>(*v) : fallback;
}

// The table entry |lcid| names, with the default locales resolved; nullptr when unknown.
const LocaleData *Resolve(LCID lcid) {
  if (lcid > 0xFFFFF) return nullptr;  // only sort bits may accompany the language
  LANGID lang = LANGIDFROMLCID(lcid);
  if (PRIMARYLANGID(lang) == LANG_NEUTRAL) {
    switch (SUBLANGID(lang)) {
      case SUBLANG_SYS_DEFAULT:
        lang = LANGIDFROMLCID(SystemLcid());
        break;
      case 0x05:  // LOCALE_CUSTOM_UI_DEFAULT
        lang = UserUiLanguage();
        break;
      default:
        lang = LANGIDFROMLCID(UserLcid());
        break;
    }
  }
  return FindLocale(lang);
}

std::string Hex4(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04x", v);
  return buf;
}

// The numeric value of an I* type, or nothing for text types.
std::optional<DWORD> NumberOf(const LocaleData &l, LCTYPE type) {
  switch (type) {
    case LOCALE_ILANGUAGE:
    case LOCALE_IDEFAULTLANGUAGE:
      return l.langId;
    case LOCALE_ICOUNTRY:
    case LOCALE_IDEFAULTCOUNTRY:
      return l.countryCode;
    case LOCALE_IDEFAULTCODEPAGE:
      return l.oemCodePage;
    case LOCALE_IDEFAULTANSICODEPAGE:
      return l.ansiCodePage;
    case LOCALE_IMEASURE:
      return l.measure;
    case LOCALE_IREADINGLAYOUT:
      return l.rightToLeft ? 1 : 0;
    default:
      return std::nullopt;
  }
}

// The text of |type| (UTF-8), or nothing when the type is unknown.
std::optional<std::string> TextOf(const LocaleData &l, LCTYPE type) {
  switch (type) {
    case LOCALE_ILANGUAGE:
    case LOCALE_IDEFAULTLANGUAGE:
      return Hex4(l.langId);
    case LOCALE_ICOUNTRY:
    case LOCALE_IDEFAULTCOUNTRY:
    case LOCALE_IDEFAULTCODEPAGE:
    case LOCALE_IDEFAULTANSICODEPAGE:
    case LOCALE_IMEASURE:
    case LOCALE_IREADINGLAYOUT:
      return std::to_string(*NumberOf(l, type));
    case LOCALE_SLANGUAGE:
    case LOCALE_SENGLISHDISPLAYNAME:
      return std::string(l.englishLanguage) + " (" + l.englishCountry + ")";
    case LOCALE_SENGLANGUAGE:
      return std::string(l.englishLanguage);
    case LOCALE_SNATIVELANGNAME:
      return std::string(l.nativeLanguage);
    case LOCALE_SABBREVLANGNAME:
      return std::string(l.abbrevLanguage);
    case LOCALE_SCOUNTRY:
    case LOCALE_SENGCOUNTRY:
      return std::string(l.englishCountry);
    case LOCALE_SABBREVCTRYNAME:
      return std::string(l.abbrevCountry);
    case LOCALE_SISO639LANGNAME:
      return std::string(l.iso639);
    case LOCALE_SISO3166CTRYNAME:
      return std::string(l.iso3166);
    case LOCALE_SNAME:
      return std::string(l.name);
    case LOCALE_SDECIMAL:
      return std::string(l.decimal);
    case LOCALE_STHOUSAND:
      return std::string(l.thousand);
    case LOCALE_SLIST:
      // Where the decimal sign is a comma, lists are separated by semicolons and in Arabic.
      return std::string(std::strcmp(l.decimal, ",") == 0 || PRIMARYLANGID(l.langId) == LANG_ARABIC ? ";" : ",");
    default:
      return std::nullopt;
  }
}

constexpr LCTYPE kFlagBits = LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER;

struct Query {
  const LocaleData *locale = nullptr;
  LCTYPE type = 0;
  bool number = false;
};

// Validates the arguments common to the W and A forms; false after SetLastError.
bool Prepare(LCID lcid, LCTYPE lcType, const void *buffer, int size, Query *q) {
  if (size < 0 || (size > 0 && !buffer)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  q->locale = Resolve(lcid);
  if (!q->locale) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  q->type = lcType & ~kFlagBits;
  q->number = (lcType & LOCALE_RETURN_NUMBER) != 0;
  bool known = q->number ? NumberOf(*q->locale, q->type).has_value() : TextOf(*q->locale, q->type).has_value();
  if (!known) {
    SetLastError(ERROR_INVALID_FLAGS);
    return false;
  }
  return true;
}

// Copies |units| units (NUL included) when they fit; the Windows size rules.
template <typename T>
int CopyOut(const T *units, int count, T *buffer, int size) {
  if (size == 0) return count;
  if (count > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, units, sizeof(T) * count);
  return count;
}

}  // namespace

LCID SystemLcid() { return LcidSetting("SystemLCID", kFallbackLcid); }
LCID UserLcid() { return LcidSetting("UserLCID", kFallbackLcid); }
LANGID UserUiLanguage() { return LANGIDFROMLCID(LcidSetting("UILanguage", kFallbackLcid)); }
LANGID SystemUiLanguage() { return LANGIDFROMLCID(LcidSetting("SystemUILanguage", UserUiLanguage())); }

}  // namespace winplat::locale

using namespace winplat;
using namespace winplat::locale;

LCID WINAPI GetSystemDefaultLCID(void) { return SystemLcid(); }
LANGID WINAPI GetSystemDefaultLangID(void) { return LANGIDFROMLCID(SystemLcid()); }
LCID WINAPI GetUserDefaultLCID(void) { return UserLcid(); }
LANGID WINAPI GetUserDefaultLangID(void) { return LANGIDFROMLCID(UserLcid()); }
LANGID WINAPI GetUserDefaultUILanguage(void) { return UserUiLanguage(); }
LANGID WINAPI GetSystemDefaultUILanguage(void) { return SystemUiLanguage(); }
LCID WINAPI GetThreadLocale(void) { return UserLcid(); }

int WINAPI GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData) {
  Query q;
  if (!Prepare(Locale, LCType, lpLCData, cchData, &q)) return 0;
  if (q.number) {
    DWORD v = *NumberOf(*q.locale, q.type);
    WCHAR units[2];
    std::memcpy(units, &v, sizeof v);
    return CopyOut(units, 2, lpLCData, cchData);
  }
  wstring text = FromUtf8(*TextOf(*q.locale, q.type));
  return CopyOut(text.c_str(), static_cast<int>(text.size() + 1), lpLCData, cchData);
}

int WINAPI GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData) {
  Query q;
  if (!Prepare(Locale, LCType, lpLCData, cchData, &q)) return 0;
  if (q.number) {
    DWORD v = *NumberOf(*q.locale, q.type);
    char bytes[sizeof v];
    std::memcpy(bytes, &v, sizeof v);
    return CopyOut(bytes, static_cast<int>(sizeof v), lpLCData, cchData);
  }
  UINT page = (LCType & LOCALE_USE_CP_ACP) ? CP_ACP : q.locale->ansiCodePage;
  std::string text = ToCodePage(page, FromUtf8(*TextOf(*q.locale, q.type)));
  return CopyOut(text.c_str(), static_cast<int>(text.size() + 1), lpLCData, cchData);
}
