// FormatResString: a small formatter whose "%!" item inserts a language string.
#include "res_format.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace driverui {

void FormatResString(HMODULE language, WCHAR *buffer, DWORD cch, DWORD *needed, LPCWSTR format, ...) {
  std::u16string text;
  va_list args;
  va_start(args, format);
  auto number = [&](const char *spec, unsigned value) {
    char digits[16];
    snprintf(digits, sizeof digits, spec, value);
    for (const char *c = digits; *c; ++c) text += static_cast<WCHAR>(*c);
  };
  for (const WCHAR *f = format; f && *f; ++f) {
    if (*f != u'%') {
      text += *f;
      continue;
    }
    if (!*++f) break;
    switch (*f) {
      case u'!': {
        WCHAR string[256];
        int n = language ? LoadStringW(language, va_arg(args, UINT), string, 256) : (va_arg(args, UINT), 0);
        if (n > 0) text.append(string, static_cast<size_t>(n));
        break;
      }
      case u's': {
        const WCHAR *s = va_arg(args, const WCHAR *);
        text += s ? std::u16string(s) : std::u16string(TEXT(" "));
        break;
      }
      case u'd': {
        char digits[16];
        snprintf(digits, sizeof digits, "%d", va_arg(args, int));
        for (const char *c = digits; *c; ++c) text += static_cast<WCHAR>(*c);
        break;
      }
      case u'u': number("%u", va_arg(args, unsigned)); break;
      case u'x': number("%x", va_arg(args, unsigned)); break;
      case u'X': number("%X", va_arg(args, unsigned)); break;
      case u'c': text += static_cast<WCHAR>(va_arg(args, int)); break;
      default: text += *f; break;
    }
  }
  va_end(args);
  if (needed) *needed = static_cast<DWORD>(text.size() + 1);
  if (!buffer || cch == 0) return;
  size_t n = std::min<size_t>(text.size(), cch - 1);
  text.copy(buffer, n);
  buffer[n] = 0;
}

}  // namespace driverui
