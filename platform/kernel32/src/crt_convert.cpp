// C runtime number conversions over WCHAR: _wtoi, wcstol, wcstod, _itow and their relatives.
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>

#include <locale.h>

#include "wincrt.h"

namespace {

// The value of a digit character in |base|, or -1. Decimal digits of the other scripts count,
// as they do for the Windows C runtime.
int DigitValue(WCHAR c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') {
    v = c - '0';
  } else if (c >= 'a' && c <= 'z') {
    v = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'Z') {
    v = c - 'A' + 10;
  } else {
    static const WCHAR kZeros[] = {0x0660, 0x06F0, 0x0966, 0xFF10};
    for (WCHAR z : kZeros)
      if (c >= z && c <= z + 9) v = c - z;
  }
  return v >= 0 && v < base ? v : -1;
}

struct Parsed {
  ULONGLONG magnitude = 0;  // clamped to the limit of its sign
  bool negative = false;
  bool overflow = false;
};

// Reads an integer as wcstol does. |positiveLimit| and |negativeLimit| bound the magnitude.
Parsed ParseInteger(const WCHAR *s, WCHAR **end, int base, ULONGLONG positiveLimit, ULONGLONG negativeLimit) {
  Parsed r;
  if (end) *end = const_cast<WCHAR *>(s);
  if (!s || base < 0 || base == 1 || base > 36) {
    errno = EINVAL;
    return r;
  }
  const WCHAR *p = s;
  while (iswspace(*p)) ++p;
  if (*p == '-' || *p == '+') r.negative = *p++ == '-';
  if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2], 16) >= 0) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    base = p[0] == '0' ? 8 : 10;
  }
  ULONGLONG limit = r.negative ? negativeLimit : positiveLimit;
  const WCHAR *digits = p;
  for (int d; (d = DigitValue(*p, base)) >= 0; ++p) {
    if (r.overflow) continue;
    if (r.magnitude > (limit - d) / base) {
      r.overflow = true;
      r.magnitude = limit;
    } else {
      r.magnitude = r.magnitude * base + d;
    }
  }
  if (p == digits) return Parsed{};
  if (end) *end = const_cast<WCHAR *>(p);
  if (r.overflow) errno = ERANGE;
  return r;
}

template <typename T>
T ParseSigned(const WCHAR *s, WCHAR **end, int base) {
  constexpr ULONGLONG kMax = static_cast<ULONGLONG>(std::numeric_limits<T>::max());
  Parsed r = ParseInteger(s, end, base, kMax, kMax + 1);
  if (!r.negative) return static_cast<T>(r.magnitude);
  return r.magnitude == kMax + 1 ? std::numeric_limits<T>::min() : -static_cast<T>(r.magnitude);
}

template <typename T>
T ParseUnsigned(const WCHAR *s, WCHAR **end, int base) {
  constexpr ULONGLONG kMax = std::numeric_limits<T>::max();
  Parsed r = ParseInteger(s, end, base, kMax, kMax);
  if (r.overflow) return static_cast<T>(kMax);
  return r.negative ? static_cast<T>(0 - static_cast<T>(r.magnitude)) : static_cast<T>(r.magnitude);
}

locale_t CLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// Digits of |v| (with a '-' when |negative|) into |out|, NUL-terminated; returns the length.
template <typename C>
size_t FormatInteger(ULONGLONG v, bool negative, int radix, C *out) {
  char digits[72];
  size_t n = 0;
  do {
    int d = static_cast<int>(v % radix);
    digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
    v /= radix;
  } while (v);
  size_t len = 0;
  if (negative) out[len++] = '-';
  while (n) out[len++] = digits[--n];
  out[len] = 0;
  return len;
}

template <typename C>
C *ToText(ULONGLONG magnitude, bool negative, C *buf, int radix) {
  if (!buf) return buf;
  if (radix < 2 || radix > 36) {
    errno = EINVAL;
    buf[0] = 0;
    return buf;
  }
  FormatInteger(magnitude, negative, radix, buf);
  return buf;
}

template <typename C>
errno_t ToTextS(ULONGLONG magnitude, bool negative, C *buf, size_t size, int radix) {
  if (!buf || size == 0) return EINVAL;
  if (radix < 2 || radix > 36) {
    buf[0] = 0;
    return EINVAL;
  }
  C tmp[72];
  size_t len = FormatInteger(magnitude, negative, radix, tmp);
  if (len + 1 > size) {
    buf[0] = 0;
    return ERANGE;
  }
  for (size_t i = 0; i <= len; ++i) buf[i] = tmp[i];
  return 0;
}

// Signed values have a sign only in radix 10; in the others their bits are shown unsigned.
template <typename S>
ULONGLONG Magnitude(S value, int radix) {
  using U = std::make_unsigned_t<S>;
  if (radix == 10 && value < 0) return 0 - static_cast<ULONGLONG>(static_cast<LONGLONG>(value));
  return static_cast<U>(value);
}

}  // namespace

int _wtoi(const WCHAR *s) { return ParseSigned<int32_t>(s, nullptr, 10); }
LONG _wtol(const WCHAR *s) { return ParseSigned<int32_t>(s, nullptr, 10); }
LONGLONG _wtoi64(const WCHAR *s) { return ParseSigned<int64_t>(s, nullptr, 10); }
LONG wcstol(const WCHAR *s, WCHAR **end, int base) { return ParseSigned<int32_t>(s, end, base); }
ULONG wcstoul(const WCHAR *s, WCHAR **end, int base) { return ParseUnsigned<uint32_t>(s, end, base); }
LONGLONG _wcstoi64(const WCHAR *s, WCHAR **end, int base) { return ParseSigned<int64_t>(s, end, base); }
ULONGLONG _wcstoui64(const WCHAR *s, WCHAR **end, int base) { return ParseUnsigned<uint64_t>(s, end, base); }

double wcstod(const WCHAR *s, WCHAR **end) {
  if (end) *end = const_cast<WCHAR *>(s);
  if (!s) {
    errno = EINVAL;
    return 0;
  }
  const WCHAR *p = s;
  while (iswspace(*p)) ++p;
  // Only ASCII can be part of a number; the host parses that part one byte per character.
  std::string narrow;
  for (const WCHAR *q = p; *q > 0 && *q < 0x80; ++q) narrow += static_cast<char>(*q);
  char *stop = nullptr;
  double v = strtod_l(narrow.c_str(), &stop, CLocale());
  if (stop == narrow.c_str()) return 0;
  if (end) *end = const_cast<WCHAR *>(p + (stop - narrow.c_str()));
  return v;
}

double _wtof(const WCHAR *s) { return wcstod(s, nullptr); }

WCHAR *_itow(int value, WCHAR *buf, int radix) {
  return ToText(Magnitude<int32_t>(value, radix), radix == 10 && value < 0, buf, radix);
}
WCHAR *_ltow(LONG value, WCHAR *buf, int radix) { return _itow(value, buf, radix); }
WCHAR *_ultow(ULONG value, WCHAR *buf, int radix) { return ToText(value, false, buf, radix); }
WCHAR *_i64tow(LONGLONG value, WCHAR *buf, int radix) {
  return ToText(Magnitude<int64_t>(value, radix), radix == 10 && value < 0, buf, radix);
}
WCHAR *_ui64tow(ULONGLONG value, WCHAR *buf, int radix) { return ToText(value, false, buf, radix); }

errno_t _itow_s(int value, WCHAR *buf, size_t size, int radix) {
  return ToTextS(Magnitude<int32_t>(value, radix), radix == 10 && value < 0, buf, size, radix);
}
errno_t _ltow_s(LONG value, WCHAR *buf, size_t size, int radix) { return _itow_s(value, buf, size, radix); }
errno_t _ultow_s(ULONG value, WCHAR *buf, size_t size, int radix) { return ToTextS(value, false, buf, size, radix); }
errno_t _i64tow_s(LONGLONG value, WCHAR *buf, size_t size, int radix) {
  return ToTextS(Magnitude<int64_t>(value, radix), radix == 10 && value < 0, buf, size, radix);
}
errno_t _ui64tow_s(ULONGLONG value, WCHAR *buf, size_t size, int radix) {
  return ToTextS(value, false, buf, size, radix);
}

char *_itoa(int value, char *buf, int radix) {
  return ToText(Magnitude<int32_t>(value, radix), radix == 10 && value < 0, buf, radix);
}
char *_ltoa(LONG value, char *buf, int radix) { return _itoa(value, buf, radix); }
char *_ultoa(ULONG value, char *buf, int radix) { return ToText(value, false, buf, radix); }
char *_i64toa(LONGLONG value, char *buf, int radix) {
  return ToText(Magnitude<int64_t>(value, radix), radix == 10 && value < 0, buf, radix);
}
errno_t _itoa_s(int value, char *buf, size_t size, int radix) {
  return ToTextS(Magnitude<int32_t>(value, radix), radix == 10 && value < 0, buf, size, radix);
}
