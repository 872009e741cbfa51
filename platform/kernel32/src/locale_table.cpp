// Locale data of the languages and regions the machine root can be set to.
#include "locale_private.h"

namespace winplat::locale {
namespace {

#define NBSP "\u00a0"

// clang-format off
const LocaleData kLocales[] = {
  // LANGID, name, ISO 639, ISO 3166, English language and country, native language, abbreviated
  // language and country, country code, ANSI and OEM code pages, decimal sign, thousands
  // separator, measure (1: U.S.), right to left.
  {0x0409, "en-US", "en", "US", "English", "United States",       "English", "ENU", "USA", 1,   1252, 437, ".", ",", 1, false},
  {0x0809, "en-GB", "en", "GB", "English", "United Kingdom",      "English", "ENG", "GBR", 44,  1252, 850, ".", ",", 0, false},
  {0x0C09, "en-AU", "en", "AU", "English", "Australia",           "English", "ENA", "AUS", 61,  1252, 850, ".", ",", 0, false},
  {0x1009, "en-CA", "en", "CA", "English", "Canada",              "English", "ENC", "CAN", 2,   1252, 850, ".", ",", 0, false},
  {0x1409, "en-NZ", "en", "NZ", "English", "New Zealand",         "English", "ENZ", "NZL", 64,  1252, 850, ".", ",", 0, false},
  {0x1809, "en-IE", "en", "IE", "English", "Ireland",             "English", "ENI", "IRL", 353, 1252, 850, ".", ",", 0, false},
  {0x1C09, "en-ZA", "en", "ZA", "English", "South Africa",        "English", "ENS", "ZAF", 27,  1252, 437, ".", ",", 0, false},
  {0x2009, "en-JM", "en", "JM", "English", "Jamaica",             "English", "ENJ", "JAM", 1,   1252, 850, ".", ",", 0, false},
  {0x2409, "en-029", "en", "029", "English", "Caribbean",         "English", "ENB", "CAR", 1,   1252, 850, ".", ",", 0, false},
  {0x2809, "en-BZ", "en", "BZ", "English", "Belize",              "English", "ENL", "BLZ", 501, 1252, 850, ".", ",", 0, false},
  {0x2C09, "en-TT", "en", "TT", "English", "Trinidad and Tobago", "English", "ENT", "TTO", 1,   1252, 850, ".", ",", 0, false},
  {0x3009, "en-ZW", "en", "ZW", "English", "Zimbabwe",            "English", "ENW", "ZWE", 263, 1252, 437, ".", ",", 0, false},
  {0x3409, "en-PH", "en", "PH", "English", "Philippines",         "English", "ENP", "PHL", 63,  1252, 437, ".", ",", 0, false},
  {0x4009, "en-IN", "en", "IN", "English", "India",               "English", "ENN", "IND", 91,  1252, 437, ".", ",", 0, false},
  {0x4409, "en-MY", "en", "MY", "English", "Malaysia",            "English", "ENM", "MYS", 60,  1252, 437, ".", ",", 0, false},
  {0x4809, "en-SG", "en", "SG", "English", "Singapore",           "English", "ENE", "SGP", 65,  1252, 437, ".", ",", 0, false},

  {0x0407, "de-DE", "de", "DE", "German", "Germany",       "Deutsch", "DEU", "DEU", 49,  1252, 850, ",", ".", 0, false},
  {0x0807, "de-CH", "de", "CH", "German", "Switzerland",   "Deutsch", "DES", "CHE", 41,  1252, 850, ".", "'", 0, false},
  {0x0C07, "de-AT", "de", "AT", "German", "Austria",       "Deutsch", "DEA", "AUT", 43,  1252, 850, ",", ".", 0, false},
  {0x1007, "de-LU", "de", "LU", "German", "Luxembourg",    "Deutsch", "DEL", "LUX", 352, 1252, 850, ",", ".", 0, false},
  {0x1407, "de-LI", "de", "LI", "German", "Liechtenstein", "Deutsch", "DEC", "LIE", 423, 1252, 850, ".", "'", 0, false},

  {0x040C, "fr-FR", "fr", "FR", "French", "France",      "fran\u00e7ais", "FRA", "FRA", 33,  1252, 850, ",", NBSP, 0, false},
  {0x080C, "fr-BE", "fr", "BE", "French", "Belgium",     "fran\u00e7ais", "FRB", "BEL", 32,  1252, 850, ",", ".", 0, false},
  {0x0C0C, "fr-CA", "fr", "CA", "French", "Canada",      "fran\u00e7ais", "FRC", "CAN", 2,   1252, 850, ",", NBSP, 0, false},
  {0x100C, "fr-CH", "fr", "CH", "French", "Switzerland", "fran\u00e7ais", "FRS", "CHE", 41,  1252, 850, ".", "'", 0, false},
  {0x140C, "fr-LU", "fr", "LU", "French", "Luxembourg",  "fran\u00e7ais", "FRL", "LUX", 352, 1252, 850, ",", ".", 0, false},
  {0x180C, "fr-MC", "fr", "MC", "French", "Monaco",      "fran\u00e7ais", "FRM", "MCO", 377, 1252, 850, ",", NBSP, 0, false},

  {0x0410, "it-IT", "it", "IT", "Italian", "Italy",       "italiano", "ITA", "ITA", 39, 1252, 850, ",", ".", 0, false},
  {0x0810, "it-CH", "it", "CH", "Italian", "Switzerland", "italiano", "ITS", "CHE", 41, 1252, 850, ".", "'", 0, false},

  {0x040A, "es-ES_tradnl", "es", "ES", "Spanish", "Spain", "espa\u00f1ol", "ESP", "ESP", 34,  1252, 850, ",", ".", 0, false},
  {0x080A, "es-MX", "es", "MX", "Spanish", "Mexico",             "espa\u00f1ol", "ESM", "MEX", 52,  1252, 850, ".", ",", 0, false},
  {0x0C0A, "es-ES", "es", "ES", "Spanish", "Spain",              "espa\u00f1ol", "ESN", "ESP", 34,  1252, 850, ",", ".", 0, false},
  {0x100A, "es-GT", "es", "GT", "Spanish", "Guatemala",          "espa\u00f1ol", "ESG", "GTM", 502, 1252, 850, ".", ",", 0, false},
  {0x140A, "es-CR", "es", "CR", "Spanish", "Costa Rica",         "espa\u00f1ol", "ESC", "CRI", 506, 1252, 850, ",", NBSP, 0, false},
  {0x180A, "es-PA", "es", "PA", "Spanish", "Panama",             "espa\u00f1ol", "ESA", "PAN", 507, 1252, 850, ".", ",", 0, false},
  {0x1C0A, "es-DO", "es", "DO", "Spanish", "Dominican Republic", "espa\u00f1ol", "ESD", "DOM", 1,   1252, 850, ".", ",", 0, false},
  {0x200A, "es-VE", "es", "VE", "Spanish", "Venezuela",          "espa\u00f1ol", "ESV", "VEN", 58,  1252, 850, ",", ".", 0, false},
  {0x240A, "es-CO", "es", "CO", "Spanish", "Colombia",           "espa\u00f1ol", "ESO", "COL", 57,  1252, 850, ",", ".", 0, false},
  {0x280A, "es-PE", "es", "PE", "Spanish", "Peru",               "espa\u00f1ol", "ESR", "PER", 51,  1252, 850, ".", ",", 0, false},
  {0x2C0A, "es-AR", "es", "AR", "Spanish", "Argentina",          "espa\u00f1ol", "ESS", "ARG", 54,  1252, 850, ",", ".", 0, false},
  {0x300A, "es-EC", "es", "EC", "Spanish", "Ecuador",            "espa\u00f1ol", "ESF", "ECU", 593, 1252, 850, ",", ".", 0, false},
  {0x340A, "es-CL", "es", "CL", "Spanish", "Chile",              "espa\u00f1ol", "ESL", "CHL", 56,  1252, 850, ",", ".", 0, false},
  {0x380A, "es-UY", "es", "UY", "Spanish", "Uruguay",            "espa\u00f1ol", "ESY", "URY", 598, 1252, 850, ",", ".", 0, false},
  {0x3C0A, "es-PY", "es", "PY", "Spanish", "Paraguay",           "espa\u00f1ol", "ESZ", "PRY", 595, 1252, 850, ",", ".", 0, false},
  {0x400A, "es-BO", "es", "BO", "Spanish", "Bolivia",            "espa\u00f1ol", "ESB", "BOL", 591, 1252, 850, ",", ".", 0, false},
  {0x440A, "es-SV", "es", "SV", "Spanish", "El Salvador",        "espa\u00f1ol", "ESE", "SLV", 503, 1252, 850, ".", ",", 0, false},
  {0x480A, "es-HN", "es", "HN", "Spanish", "Honduras",           "espa\u00f1ol", "ESH", "HND", 504, 1252, 850, ".", ",", 0, false},
  {0x4C0A, "es-NI", "es", "NI", "Spanish", "Nicaragua",          "espa\u00f1ol", "ESI", "NIC", 505, 1252, 850, ".", ",", 0, false},
  {0x500A, "es-PR", "es", "PR", "Spanish", "Puerto Rico",        "espa\u00f1ol", "ESU", "PRI", 1,   1252, 850, ".", ",", 1, false},
  {0x540A, "es-US", "es", "US", "Spanish", "United States",      "espa\u00f1ol", "EST", "USA", 1,   1252, 850, ".", ",", 1, false},

  {0x0416, "pt-BR", "pt", "BR", "Portuguese", "Brazil",   "portugu\u00eas", "PTB", "BRA", 55,  1252, 850, ",", ".", 0, false},
  {0x0816, "pt-PT", "pt", "PT", "Portuguese", "Portugal", "portugu\u00eas", "PTG", "PRT", 351, 1252, 850, ",", NBSP, 0, false},

  {0x0413, "nl-NL", "nl", "NL", "Dutch", "Netherlands", "Nederlands", "NLD", "NLD", 31, 1252, 850, ",", ".", 0, false},
  {0x0813, "nl-BE", "nl", "BE", "Dutch", "Belgium",     "Nederlands", "NLB", "BEL", 32, 1252, 850, ",", ".", 0, false},

  {0x0406, "da-DK", "da", "DK", "Danish", "Denmark", "dansk", "DAN", "DNK", 45, 1252, 850, ",", ".", 0, false},
  {0x0414, "nb-NO", "nb", "NO", "Norwegian Bokm\u00e5l", "Norway", "norsk bokm\u00e5l", "NOR", "NOR", 47, 1252, 850, ",", NBSP, 0, false},
  {0x0814, "nn-NO", "nn", "NO", "Norwegian Nynorsk", "Norway", "nynorsk", "NON", "NOR", 47, 1252, 850, ",", NBSP, 0, false},
  {0x041D, "sv-SE", "sv", "SE", "Swedish", "Sweden",  "svenska", "SVE", "SWE", 46,  1252, 850, ",", NBSP, 0, false},
  {0x081D, "sv-FI", "sv", "FI", "Swedish", "Finland", "svenska", "SVF", "FIN", 358, 1252, 850, ",", NBSP, 0, false},
  {0x040B, "fi-FI", "fi", "FI", "Finnish", "Finland", "suomi",   "FIN", "FIN", 358, 1252, 850, ",", NBSP, 0, false},

  {0x0419, "ru-RU", "ru", "RU", "Russian", "Russia", "\u0440\u0443\u0441\u0441\u043a\u0438\u0439", "RUS", "RUS", 7, 1251, 866, ",", NBSP, 0, false},
  {0x0415, "pl-PL", "pl", "PL", "Polish", "Poland", "polski", "PLK", "POL", 48, 1250, 852, ",", NBSP, 0, false},
  {0x0405, "cs-CZ", "cs", "CZ", "Czech", "Czech Republic", "\u010de\u0161tina", "CSY", "CZE", 420, 1250, 852, ",", NBSP, 0, false},
  {0x040E, "hu-HU", "hu", "HU", "Hungarian", "Hungary", "magyar", "HUN", "HUN", 36, 1250, 852, ",", NBSP, 0, false},
  {0x0408, "el-GR", "el", "GR", "Greek", "Greece", "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac", "ELL", "GRC", 30, 1253, 737, ",", ".", 0, false},
  {0x041F, "tr-TR", "tr", "TR", "Turkish", "Turkey", "T\u00fcrk\u00e7e", "TRK", "TUR", 90, 1254, 857, ",", ".", 0, false},

  {0x0401, "ar-SA", "ar", "SA", "Arabic", "Saudi Arabia",         "\u0627\u0644\u0639\u0631\u0628\u064a\u0629", "ARA", "SAU", 966, 1256, 720, ".", ",", 0, true},
  {0x0801, "ar-IQ", "ar", "IQ", "Arabic", "Iraq",                 "\u0627\u0644\u0639\u0631\u0628\u064a\u0629", "ARI", "IRQ", 964, 1256, 720, ".", ",", 0, true},
  {0x0C01, "ar-EG", "ar", "EG", "Arabic", "Egypt",                "\u0627\u0644\u0639\u0631\u0628\u064a\u0629", "ARE", "EGY", 20,  1256, 720, ".", ",", 0, true},
  {0x1001, "ar-LY", "ar", "LY", "Arabic", "Libya",                "\u0627\u0644\u0639\u0631\u0628\u064a\u0629", "ARL", "LBY", 218, 1256, 720, ",", ".", 0, true},
  {0x1401, "ar-DZ", "ar", "DZ", "Arabic", "Algeria",              "\u0627\u0644\u0639\u0631\u0628\u064a\u0629", "ARG", "DZA", 213, 1256, 720, ",", ".", 0, true},
  {0x1801, "ar-MA", "ar", "MA", "Arabic", "Morocco",              "\u0627\u0644\u0639\u0631\u0628\u064a\u0629", "ARM", "MAR", 212, 1256, 720, ",", ".", 0, true},
  {0x1C01, "ar-TN", "ar", "TN", "Arabic", "Tunisia",              "\u0627\u0644\u0639\u0631\u0628\u064a\u0629", "ART", "TUN", 216, 1256, 720, ",", ".", 0, true},
  {0x2001, "ar-OM", "ar", "OM", "Arabic", "Oman",                 "\u0627\u0644\u0639\u0631\u0628\u064a\u0629", "ARO", "OMN", 968, 1256, 720, ".", ",", 0, true},
  {0x2401, "ar-YE", "ar", "YE", "Arabic", "Yemen",                "\u0627\u0644\u0639\u0631\u0628\u064a\u0629", "ARY", "YEM", 967, 1256, 720, ".", ",", 0, true},
  {0x2801, "ar-SY", "ar", "SY", "Arabic", "Syria",                "\u0627\u0644\u0639\u0631\u0628\u064a\u0629", "ARS", "SYR", 963, 1256, 720, ".", ",", 0, true},
  {0x2C01, "ar-JO", "ar", "JO", "Arabic", "Jordan",               "\u0627\u0644\u0639\u0631\u0628\u064a\u0629", "ARJ", "JOR", 962, 1256, 720, ".", ",", 0, true},
  {0x3001, "ar-LB", "ar", "LB", "Arabic", "Lebanon",              "\u0627\u0644\u0639\u0631\u0628\u064a\u0629", "ARB", "LBN", 961, 1256, 720, ".", ",", 0, true},
  {0x3401, "ar-KW", "ar", "KW", "Arabic", "Kuwait",               "\u0627\u0644\u0639\u0631\u0628\u064a\u0629", "ARK", "KWT", 965, 1256, 720, ".", ",", 0, true},
  {0x3801, "ar-AE", "ar", "AE", "Arabic", "United Arab Emirates", "\u0627\u0644\u0639\u0631\u0628\u064a\u0629", "ARU", "ARE", 971, 1256, 720, ".", ",", 0, true},
  {0x3C01, "ar-BH", "ar", "BH", "Arabic", "Bahrain",              "\u0627\u0644\u0639\u0631\u0628\u064a\u0629", "ARH", "BHR", 973, 1256, 720, ".", ",", 0, true},
  {0x4001, "ar-QA", "ar", "QA", "Arabic", "Qatar",                "\u0627\u0644\u0639\u0631\u0628\u064a\u0629", "ARQ", "QAT", 974, 1256, 720, ".", ",", 0, true},
  {0x040D, "he-IL", "he", "IL", "Hebrew", "Israel", "\u05e2\u05d1\u05e8\u05d9\u05ea", "HEB", "ISR", 972, 1255, 862, ".", ",", 0, true},

  {0x0804, "zh-CN", "zh", "CN", "Chinese", "China",     "\u4e2d\u6587", "CHS", "CHN", 86,  936, 936, ".", ",", 0, false},
  {0x0404, "zh-TW", "zh", "TW", "Chinese", "Taiwan",    "\u4e2d\u6587", "CHT", "TWN", 886, 950, 950, ".", ",", 0, false},
  {0x0C04, "zh-HK", "zh", "HK", "Chinese", "Hong Kong SAR", "\u4e2d\u6587", "ZHH", "HKG", 852, 950, 950, ".", ",", 0, false},
  {0x1004, "zh-SG", "zh", "SG", "Chinese", "Singapore", "\u4e2d\u6587", "ZHI", "SGP", 65,  936, 936, ".", ",", 0, false},
  {0x1404, "zh-MO", "zh", "MO", "Chinese", "Macao SAR", "\u4e2d\u6587", "ZHM", "MAC", 853, 950, 950, ".", ",", 0, false},
  {0x0411, "ja-JP", "ja", "JP", "Japanese", "Japan", "\u65e5\u672c\u8a9e", "JPN", "JPN", 81, 932, 932, ".", ",", 0, false},
  {0x0412, "ko-KR", "ko", "KR", "Korean", "Korea", "\ud55c\uad6d\uc5b4", "KOR", "KOR", 82, 949, 949, ".", ",", 0, false},
};
// clang-format on

const LocaleData kInvariant = {0x007F, "", "iv", "IV", "Invariant Language", "Invariant Country",
                               "Invariant Language", "IVL", "IVC", 1, 1252, 437, ".", ",", 0, false};

}  // namespace

const LocaleData *FindLocale(LANGID langId) {
  if (langId == kInvariant.langId) return &kInvariant;
  // A neutral sublanguage stands for the language's main region (Chinese: Simplified).
  if (SUBLANGID(langId) == SUBLANG_NEUTRAL)
    langId = PRIMARYLANGID(langId) == LANG_CHINESE ? LANGID(0x0804) : MAKELANGID(PRIMARYLANGID(langId), SUBLANG_DEFAULT);
  for (const auto &l : kLocales)
    if (l.langId == langId) return &l;
  return nullptr;
}

const LocaleData &InvariantLocale() { return kInvariant; }

}  // namespace winplat::locale
