// The locale table behind GetLocaleInfoW and the machine's default locales.
#pragma once

#include "windef.h"
#include "winnt.h"

namespace winplat::locale {

struct LocaleData {
  LANGID langId;
  const char *name;           // LOCALE_SNAME, e.g. "en-US"
  const char *iso639;         // LOCALE_SISO639LANGNAME
  const char *iso3166;        // LOCALE_SISO3166CTRYNAME
  const char *englishLanguage;
  const char *englishCountry;
  const char *nativeLanguage;  // UTF-8
  const char *abbrevLanguage;  // LOCALE_SABBREVLANGNAME
  const char *abbrevCountry;   // LOCALE_SABBREVCTRYNAME
  unsigned countryCode;        // LOCALE_ICOUNTRY
  unsigned ansiCodePage;
  unsigned oemCodePage;
  const char *decimal;   // UTF-8
  const char *thousand;  // UTF-8
  unsigned measure;      // 0 metric, 1 U.S.
  bool rightToLeft;
};

// The entry of a concrete language (sort bits ignored; a neutral sublanguage means the
// language's main region), or nullptr.
const LocaleData *FindLocale(LANGID langId);
const LocaleData &InvariantLocale();

// The machine's locales from the root's settings (SystemLCID, UserLCID, UILanguage,
// SystemUILanguage); en-US where a setting is missing or malformed.
LCID SystemLcid();
LCID UserLcid();
LANGID UserUiLanguage();
LANGID SystemUiLanguage();

}  // namespace winplat::locale
