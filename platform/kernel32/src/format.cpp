// The printf engine: Windows conversions for wide and narrow output.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include <locale.h>

#include "winplat/format.h"
#include "winplat/text.h"

namespace winplat {
namespace {

constexpr int kMaxField = 1 << 24;  // larger widths and precisions make the format invalid

template <typename C>
struct Sink {
  C *buf;
  size_t cap;
  size_t len = 0;
  void Put(C c) {
    if (len < cap) buf[len] = c;
    ++len;
  }
  template <typename S>
  void PutAll(const S *s, size_t n) {
    for (size_t i = 0; i < n; ++i) Put(static_cast<C>(s[i]));
  }
  void Pad(C c, int n) {
    for (int i = 0; i < n; ++i) Put(c);
  }
};

enum class Size { kDefault, kChar, kShort, kLong32, kLong64 };
enum class Width { kNatural, kNarrow, kWide };

struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  int precision = -1;
  Size size = Size::kDefault;
  Width text = Width::kNatural;
};

// Reads a decimal field; false when it is too large.
template <typename C>
bool ReadNumber(const C *&f, int &value) {
  value = 0;
  while (*f >= '0' && *f <= '9') {
    value = value * 10 + (*f++ - '0');
    if (value > kMaxField) return false;
  }
  return true;
}

// Writes |body| (already converted to C) padded as the conversion's flags and width ask.
template <typename C>
void PutPadded(Sink<C> &out, const Spec &spec, const C *body, size_t n) {
  int pad = spec.width > static_cast<int>(n) ? spec.width - static_cast<int>(n) : 0;
  if (!spec.left) out.Pad(spec.zero ? '0' : ' ', pad);
  out.PutAll(body, n);
  if (spec.left) out.Pad(' ', pad);
}

template <typename C>
void PutInteger(Sink<C> &out, const Spec &spec, ULONGLONG magnitude, bool negative, bool isSigned, int base,
                bool upper) {
  char digits[72];
  int n = 0;
  const char *set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  for (ULONGLONG v = magnitude; v; v /= base) digits[n++] = set[v % base];
  int precision = spec.precision < 0 ? 1 : spec.precision;
  int zeros = precision > n ? precision - n : 0;
  if (base == 8 && spec.alt && zeros == 0 && (n == 0 || digits[n - 1] != '0')) zeros = 1;
  char prefix[3] = {};
  int prefixLen = 0;
  if (isSigned) {
    if (negative)
      prefix[prefixLen++] = '-';
    else if (spec.plus)
      prefix[prefixLen++] = '+';
    else if (spec.space)
      prefix[prefixLen++] = ' ';
  }
  if (base == 16 && spec.alt && magnitude) {
    prefix[prefixLen++] = '0';
    prefix[prefixLen++] = upper ? 'X' : 'x';
  }
  int body = prefixLen + zeros + n;
  int pad = spec.width > body ? spec.width - body : 0;
  // '0' pads after the sign and prefix, and only when neither '-' nor a precision is given.
  bool zeroPad = spec.zero && !spec.left && spec.precision < 0;
  if (!spec.left && !zeroPad) out.Pad(' ', pad);
  out.PutAll(prefix, prefixLen);
  if (zeroPad) out.Pad('0', pad);
  out.Pad('0', zeros);
  while (n) out.Put(static_cast<C>(digits[--n]));
  if (spec.left) out.Pad(' ', pad);
}

locale_t CLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// The Windows spellings of infinities and NaNs.
std::string NonFinite(double v, const Spec &spec, bool upper) {
  std::string s;
  if (std::signbit(v))
    s = "-";
  else if (spec.plus)
    s = "+";
  else if (spec.space)
    s = " ";
  if (std::isinf(v)) {
    s += "inf";
  } else {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    bool quiet = (bits >> 51) & 1;
    uint64_t payload = bits & ((uint64_t(1) << 51) - 1);
    if (!quiet)
      s += "nan(snan)";
    else if (std::signbit(v) && payload == 0)
      s += "nan(ind)";
    else
      s += "nan";
  }
  if (upper)
    for (auto &c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
  return s;
}

template <typename C>
void PutFloat(Sink<C> &out, Spec spec, double v, char conv) {
  bool upper = conv == 'E' || conv == 'F' || conv == 'G' || conv == 'A';
  std::string text;
  if (!std::isfinite(v)) {
    text = NonFinite(v, spec, upper);
    spec.zero = false;
  } else {
    // The host formats the digits in the C locale; Windows shows %a with all 13 hex digits.
    int precision = spec.precision;
    if (precision < 0 && (conv == 'a' || conv == 'A')) precision = 13;
    std::string fmt = "%";
    if (spec.plus) fmt += '+';
    if (spec.space) fmt += ' ';
    if (spec.alt) fmt += '#';
    if (precision >= 0) fmt += ".*";
    fmt += conv;
    locale_t previous = uselocale(CLocale());
    char small[64];
    int n = precision >= 0 ? std::snprintf(small, sizeof small, fmt.c_str(), precision, v)
                           : std::snprintf(small, sizeof small, fmt.c_str(), v);
    if (n >= static_cast<int>(sizeof small)) {
      text.resize(n + 1);
      if (precision >= 0)
        std::snprintf(text.data(), text.size(), fmt.c_str(), precision, v);
      else
        std::snprintf(text.data(), text.size(), fmt.c_str(), v);
      text.resize(n);
    } else if (n > 0) {
      text.assign(small, n);
    }
    uselocale(previous);
  }
  int pad = spec.width > static_cast<int>(text.size()) ? spec.width - static_cast<int>(text.size()) : 0;
  if (spec.zero && !spec.left && pad) {
    // Zeros go after the sign (and after a 0x of %a).
    size_t at = (!text.empty() && (text[0] == '-' || text[0] == '+' || text[0] == ' ')) ? 1 : 0;
    if (text.size() > at + 1 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) at += 2;
    text.insert(at, pad, '0');
    pad = 0;
  }
  if (!spec.left) out.Pad(' ', pad);
  out.PutAll(text.data(), text.size());
  if (spec.left) out.Pad(' ', pad);
}

template <typename S>
size_t BoundedLength(const S *s, int precision) {
  size_t n = 0;
  while ((precision < 0 || n < static_cast<size_t>(precision)) && s[n]) ++n;
  return n;
}

// A string argument, narrow or wide, written to C output.
template <typename C>
void PutText(Sink<C> &out, const Spec &spec, const void *arg, bool argWide) {
  static const char kNull[] = "(null)";
  if (!arg) {
    size_t n = BoundedLength(kNull, spec.precision);
    std::basic_string<C> s(kNull, kNull + n);
    PutPadded(out, spec, s.data(), s.size());
    return;
  }
  constexpr bool kWideOut = std::is_same_v<C, WCHAR>;
  if (argWide) {
    const WCHAR *s = static_cast<const WCHAR *>(arg);
    size_t n = BoundedLength(s, spec.precision);
    if constexpr (kWideOut) {
      PutPadded(out, spec, s, n);
    } else {
      std::string a = ToAnsi(wstring_view(s, n));
      if (spec.precision >= 0 && a.size() > static_cast<size_t>(spec.precision)) a.resize(spec.precision);
      PutPadded(out, spec, a.data(), a.size());
    }
  } else {
    const char *s = static_cast<const char *>(arg);
    size_t n = BoundedLength(s, spec.precision);
    if constexpr (kWideOut) {
      wstring w = FromAnsi(std::string_view(s, n));
      PutPadded(out, spec, w.data(), w.size());
    } else {
      PutPadded(out, spec, s, n);
    }
  }
}

template <typename C>
void PutChar(Sink<C> &out, const Spec &spec, int value, bool argWide) {
  constexpr bool kWideOut = std::is_same_v<C, WCHAR>;
  if (argWide == kWideOut) {
    C c = static_cast<C>(value);
    PutPadded(out, spec, &c, 1);
  } else if constexpr (kWideOut) {
    char a = static_cast<char>(value);
    wstring w = FromAnsi(std::string_view(&a, 1));
    PutPadded(out, spec, w.data(), w.size());
  } else {
    WCHAR w = static_cast<WCHAR>(value);
    std::string a = ToAnsi(wstring_view(&w, 1));
    PutPadded(out, spec, a.data(), a.size());
  }
}

template <typename C>
long long Format(C *buf, size_t cap, const C *f, va_list args, unsigned options) {
  constexpr bool kWideOut = std::is_same_v<C, WCHAR>;
  const bool user32 = options & kFormatUser32;
  Sink<C> out{buf, cap};
  if (!f) return -1;
  while (*f) {
    if (*f != '%') {
      out.Put(*f++);
      continue;
    }
    ++f;
    if (*f == '%') {
      out.Put(*f++);
      continue;
    }
    Spec spec;
    for (;; ++f) {
      if (*f == '-')
        spec.left = true;
      else if (*f == '+')
        spec.plus = true;
      else if (*f == ' ')
        spec.space = true;
      else if (*f == '#')
        spec.alt = true;
      else if (*f == '0')
        spec.zero = true;
      else
        break;
    }
    if (*f == '*') {
      ++f;
      spec.width = va_arg(args, int);
      if (spec.width < 0) {
        spec.left = true;
        spec.width = spec.width == INT32_MIN ? kMaxField + 1 : -spec.width;
      }
      if (spec.width > kMaxField) return -1;
    } else if (!ReadNumber(f, spec.width)) {
      return -1;
    }
    if (*f == '.') {
      ++f;
      if (*f == '*') {
        ++f;
        spec.precision = va_arg(args, int);
        if (spec.precision < 0) spec.precision = -1;
        if (spec.precision > kMaxField) return -1;
      } else if (!ReadNumber(f, spec.precision)) {
        return -1;
      }
    }
    switch (*f) {
      case 'h':
        ++f;
        spec.text = Width::kNarrow;
        spec.size = Size::kShort;
        if (*f == 'h') {
          ++f;
          spec.size = Size::kChar;
        }
        break;
      case 'l':
        ++f;
        spec.text = Width::kWide;
        spec.size = Size::kLong32;
        if (*f == 'l') {
          ++f;
          spec.size = Size::kLong64;
        }
        break;
      case 'w':
        ++f;
        spec.text = Width::kWide;
        break;
      case 'L':
        ++f;
        break;
      case 'I':
        ++f;
        if (f[0] == '6' && f[1] == '4') {
          f += 2;
          spec.size = Size::kLong64;
        } else if (f[0] == '3' && f[1] == '2') {
          f += 2;
          spec.size = Size::kLong32;
        } else {
          spec.size = sizeof(void *) == 8 ? Size::kLong64 : Size::kLong32;
        }
        break;
      case 'z':
      case 't':
      case 'j':
        ++f;
        spec.size = Size::kLong64;
        break;
      default:
        break;
    }
    C conv = *f;
    if (!conv) return user32 ? static_cast<long long>(out.len) : -1;
    ++f;
    switch (conv) {
      case 'd':
      case 'i': {
        LONGLONG v;
        switch (spec.size) {
          case Size::kChar: v = static_cast<signed char>(va_arg(args, int)); break;
          case Size::kShort: v = static_cast<short>(va_arg(args, int)); break;
          case Size::kLong64: v = va_arg(args, long long); break;
          default: v = va_arg(args, int); break;
        }
        ULONGLONG m = v < 0 ? 0 - static_cast<ULONGLONG>(v) : static_cast<ULONGLONG>(v);
        PutInteger(out, spec, m, v < 0, true, 10, false);
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        ULONGLONG v;
        switch (spec.size) {
          case Size::kChar: v = static_cast<unsigned char>(va_arg(args, unsigned)); break;
          case Size::kShort: v = static_cast<unsigned short>(va_arg(args, unsigned)); break;
          case Size::kLong64: v = va_arg(args, unsigned long long); break;
          default: v = va_arg(args, unsigned); break;
        }
        int base = conv == 'u' ? 10 : conv == 'o' ? 8 : 16;
        PutInteger(out, spec, v, false, false, base, conv == 'X');
        break;
      }
      case 'p': {
        Spec p = spec;
        p.precision = 2 * sizeof(void *);
        p.alt = false;
        PutInteger(out, p, reinterpret_cast<uintptr_t>(va_arg(args, void *)), false, false, 16, true);
        break;
      }
      case 'c':
      case 'C': {
        bool wide = spec.text == Width::kNatural ? ((conv == 'c') == kWideOut) : spec.text == Width::kWide;
        PutChar(out, spec, va_arg(args, int), wide);
        break;
      }
      case 's':
      case 'S': {
        bool wide = spec.text == Width::kNatural ? ((conv == 's') == kWideOut) : spec.text == Width::kWide;
        PutText(out, spec, va_arg(args, const void *), wide);
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        if (user32) {
          out.Put(conv);
          break;
        }
        PutFloat(out, spec, va_arg(args, double), static_cast<char>(conv));
        break;
      default:
        if (!user32) return -1;
        out.Put(conv);
        break;
    }
  }
  return static_cast<long long>(out.len);
}

}  // namespace

long long FormatV(WCHAR *buf, size_t cap, const WCHAR *format, va_list args, unsigned options) {
  va_list copy;
  va_copy(copy, args);
  long long n = Format(buf, cap, format, copy, options);
  va_end(copy);
  return n;
}

long long FormatV(char *buf, size_t cap, const char *format, va_list args, unsigned options) {
  va_list copy;
  va_copy(copy, args);
  long long n = Format(buf, cap, format, copy, options);
  va_end(copy);
  return n;
}

}  // namespace winplat
