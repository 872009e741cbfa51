// C runtime text functions over WCHAR: wcs*, _wtoi, swprintf and friends.
#pragma once

#include <cstdarg>
#include <cstddef>
// The host's wchar_t declarations come first, so that std:: names the library takes the address
// of (std::wcstol ...) see only the host's forms and not the WCHAR overloads below.
#include <cstdlib>
#include <cwchar>
#include <cwctype>

#include "windef.h"
#include "winerror.h"
#include "winnt.h"

// Names the host C library also declares for wchar_t (wcslen, swprintf, towupper ...) are C++
// overloads taking WCHAR; the Microsoft-only names have C linkage. Text functions behave as the
// Windows C runtime does in its default "C" locale: case mapping (towupper, _wcsicmp, _wcsupr ...)
// touches only A-Z and a-z, and LONG is 32-bit, so wcstol and %ld are 32-bit too. The _s functions
// report bad arguments by their return value (EINVAL, ERANGE) after emptying the destination, as
// Windows does when its invalid-parameter handler returns.
#define WINCRTAPI __attribute__((visibility("default")))

typedef int errno_t;
typedef size_t rsize_t;
#ifndef _TRUNCATE
#define _TRUNCATE ((size_t)-1)
#endif
#ifndef STRUNCATE
#define STRUNCATE 80
#endif
#define _CVTBUFSIZE 349
#define _MAX_ITOSTR_BASE10_COUNT 12
#define _MAX_I64TOSTR_BASE10_COUNT 21

// Length, copy, concatenation.
WINCRTAPI size_t wcslen(const WCHAR *s);
WINCRTAPI size_t wcsnlen(const WCHAR *s, size_t maxCount);
WINCRTAPI WCHAR *wcscpy(WCHAR *dest, const WCHAR *src);
WINCRTAPI WCHAR *wcsncpy(WCHAR *dest, const WCHAR *src, size_t count);
WINCRTAPI WCHAR *wcscat(WCHAR *dest, const WCHAR *src);
WINCRTAPI WCHAR *wcsncat(WCHAR *dest, const WCHAR *src, size_t count);
WINBASEAPI errno_t wcscpy_s(WCHAR *dest, rsize_t size, const WCHAR *src);
WINBASEAPI errno_t wcsncpy_s(WCHAR *dest, rsize_t size, const WCHAR *src, rsize_t count);
WINBASEAPI errno_t wcscat_s(WCHAR *dest, rsize_t size, const WCHAR *src);
WINBASEAPI errno_t wcsncat_s(WCHAR *dest, rsize_t size, const WCHAR *src, rsize_t count);
WINBASEAPI WCHAR *_wcsdup(const WCHAR *s);  // free() it

// Comparison and search.
WINCRTAPI int wcscmp(const WCHAR *a, const WCHAR *b);
WINCRTAPI int wcsncmp(const WCHAR *a, const WCHAR *b, size_t count);
WINBASEAPI int _wcsicmp(const WCHAR *a, const WCHAR *b);
WINBASEAPI int _wcsnicmp(const WCHAR *a, const WCHAR *b, size_t count);
WINCRTAPI const WCHAR *wcschr(const WCHAR *s, WCHAR c);
WINCRTAPI const WCHAR *wcsrchr(const WCHAR *s, WCHAR c);
WINCRTAPI const WCHAR *wcsstr(const WCHAR *s, const WCHAR *sub);
WINCRTAPI const WCHAR *wcspbrk(const WCHAR *s, const WCHAR *set);
inline WCHAR *wcschr(WCHAR *s, WCHAR c) { return const_cast<WCHAR *>(wcschr(static_cast<const WCHAR *>(s), c)); }
inline WCHAR *wcsrchr(WCHAR *s, WCHAR c) { return const_cast<WCHAR *>(wcsrchr(static_cast<const WCHAR *>(s), c)); }
inline WCHAR *wcsstr(WCHAR *s, const WCHAR *sub) {
  return const_cast<WCHAR *>(wcsstr(static_cast<const WCHAR *>(s), sub));
}
inline WCHAR *wcspbrk(WCHAR *s, const WCHAR *set) {
  return const_cast<WCHAR *>(wcspbrk(static_cast<const WCHAR *>(s), set));
}
WINCRTAPI size_t wcsspn(const WCHAR *s, const WCHAR *set);
WINCRTAPI size_t wcscspn(const WCHAR *s, const WCHAR *set);
WINBASEAPI WCHAR *wcstok_s(WCHAR *s, const WCHAR *delims, WCHAR **context);
WINCRTAPI WCHAR *wcstok(WCHAR *s, const WCHAR *delims, WCHAR **context);

// Case. The string forms return their argument.
WINBASEAPI WCHAR *_wcslwr(WCHAR *s);
WINBASEAPI WCHAR *_wcsupr(WCHAR *s);
WINBASEAPI errno_t _wcslwr_s(WCHAR *s, size_t size);
WINBASEAPI errno_t _wcsupr_s(WCHAR *s, size_t size);

// Character classes: ASCII and Latin-1 as the Windows tables give them, and the letters, digits
// and spaces of the common scripts above.
WINCRTAPI WCHAR towupper(WCHAR c);
WINCRTAPI WCHAR towlower(WCHAR c);
WINCRTAPI int iswdigit(WCHAR c);
WINCRTAPI int iswxdigit(WCHAR c);
WINCRTAPI int iswspace(WCHAR c);
WINCRTAPI int iswalpha(WCHAR c);
WINCRTAPI int iswalnum(WCHAR c);
WINCRTAPI int iswupper(WCHAR c);
WINCRTAPI int iswlower(WCHAR c);
WINCRTAPI int iswpunct(WCHAR c);
// int arguments (a promoted character) choose these rather than the host's wint_t forms.
inline int towupper(int c) { return c >= 0 && c <= 0xFFFF ? towupper(static_cast<WCHAR>(c)) : c; }
inline int towlower(int c) { return c >= 0 && c <= 0xFFFF ? towlower(static_cast<WCHAR>(c)) : c; }
#define WINCRT_CLASS_INT_(name) \
  inline int name(int c) { return c >= 0 && c <= 0xFFFF ? name(static_cast<WCHAR>(c)) : 0; }
WINCRT_CLASS_INT_(iswdigit)
WINCRT_CLASS_INT_(iswxdigit)
WINCRT_CLASS_INT_(iswspace)
WINCRT_CLASS_INT_(iswalpha)
WINCRT_CLASS_INT_(iswalnum)
WINCRT_CLASS_INT_(iswupper)
WINCRT_CLASS_INT_(iswlower)
WINCRT_CLASS_INT_(iswpunct)
#undef WINCRT_CLASS_INT_

// Numbers from text. Overflow gives the type's limit and errno ERANGE.
WINBASEAPI int _wtoi(const WCHAR *s);
WINBASEAPI LONG _wtol(const WCHAR *s);
WINBASEAPI LONGLONG _wtoi64(const WCHAR *s);
WINBASEAPI double _wtof(const WCHAR *s);
WINCRTAPI LONG wcstol(const WCHAR *s, WCHAR **end, int base);
WINCRTAPI ULONG wcstoul(const WCHAR *s, WCHAR **end, int base);
WINBASEAPI LONGLONG _wcstoi64(const WCHAR *s, WCHAR **end, int base);
WINBASEAPI ULONGLONG _wcstoui64(const WCHAR *s, WCHAR **end, int base);
WINCRTAPI double wcstod(const WCHAR *s, WCHAR **end);

// Numbers to text. Digits above 9 are lower-case; a negative value has a '-' only in radix 10.
WINBASEAPI WCHAR *_itow(int value, WCHAR *buf, int radix);
WINBASEAPI WCHAR *_ltow(LONG value, WCHAR *buf, int radix);
WINBASEAPI WCHAR *_ultow(ULONG value, WCHAR *buf, int radix);
WINBASEAPI WCHAR *_i64tow(LONGLONG value, WCHAR *buf, int radix);
WINBASEAPI WCHAR *_ui64tow(ULONGLONG value, WCHAR *buf, int radix);
WINBASEAPI errno_t _itow_s(int value, WCHAR *buf, size_t size, int radix);
WINBASEAPI errno_t _ltow_s(LONG value, WCHAR *buf, size_t size, int radix);
WINBASEAPI errno_t _ultow_s(ULONG value, WCHAR *buf, size_t size, int radix);
WINBASEAPI errno_t _i64tow_s(LONGLONG value, WCHAR *buf, size_t size, int radix);
WINBASEAPI errno_t _ui64tow_s(ULONGLONG value, WCHAR *buf, size_t size, int radix);

// Conversion between WCHAR text and the C locale's multibyte text (Latin-1, byte for character):
// (size_t)-1 at a character above U+00FF.
WINCRTAPI size_t wcstombs(char *dest, const WCHAR *src, size_t count);
WINCRTAPI size_t mbstowcs(WCHAR *dest, const char *src, size_t count);

// Narrow Microsoft-only functions.
WINBASEAPI int _stricmp(const char *a, const char *b);
WINBASEAPI int _strnicmp(const char *a, const char *b, size_t count);
WINBASEAPI char *_strdup(const char *s);  // free() it
WINBASEAPI char *_strlwr(char *s);
WINBASEAPI char *_strupr(char *s);
WINBASEAPI errno_t strcpy_s(char *dest, rsize_t size, const char *src);
WINBASEAPI errno_t strncpy_s(char *dest, rsize_t size, const char *src, rsize_t count);
WINBASEAPI errno_t strcat_s(char *dest, rsize_t size, const char *src);
WINBASEAPI char *_itoa(int value, char *buf, int radix);
WINBASEAPI char *_ltoa(LONG value, char *buf, int radix);
WINBASEAPI char *_ultoa(ULONG value, char *buf, int radix);
WINBASEAPI char *_i64toa(LONGLONG value, char *buf, int radix);
WINBASEAPI errno_t _itoa_s(int value, char *buf, size_t size, int radix);

// Formatted output with the Windows conversions. In the wide functions %s and %c take WCHAR text
// and %S and %C narrow text; in the narrow functions the other way round; %hs/%hc are always
// narrow and %ls/%lc/%ws/%wc always wide. Narrow text meets wide text through CP_ACP. Length
// modifiers h, hh, l (32-bit), ll, I32, I64, I (pointer-sized), z, t, j; L is double.
// An invalid format gives -1 with errno EINVAL.
//
// swprintf/vswprintf with a count: at most count - 1 characters and a NUL; -1 when cut.
WINCRTAPI int swprintf(WCHAR *buf, size_t count, const WCHAR *format, ...);
WINCRTAPI int vswprintf(WCHAR *buf, size_t count, const WCHAR *format, va_list args);
// The legacy forms without a count (no bound).
WINCRTAPI int swprintf(WCHAR *buf, const WCHAR *format, ...);
WINBASEAPI int _swprintf(WCHAR *buf, const WCHAR *format, ...);
WINBASEAPI int _vswprintf(WCHAR *buf, const WCHAR *format, va_list args);
// At most count characters; the NUL only when it fits; -1 when cut.
WINBASEAPI int _snwprintf(WCHAR *buf, size_t count, const WCHAR *format, ...);
WINBASEAPI int _vsnwprintf(WCHAR *buf, size_t count, const WCHAR *format, va_list args);
// Output and NUL must fit in size: else buf[0] = 0, -1 and errno ERANGE.
WINBASEAPI int swprintf_s(WCHAR *buf, size_t size, const WCHAR *format, ...);
WINBASEAPI int vswprintf_s(WCHAR *buf, size_t size, const WCHAR *format, va_list args);
// At most count characters (or as many as fit with count == _TRUNCATE) and a NUL; -1 when cut.
WINBASEAPI int _snwprintf_s(WCHAR *buf, size_t size, size_t count, const WCHAR *format, ...);
WINBASEAPI int _vsnwprintf_s(WCHAR *buf, size_t size, size_t count, const WCHAR *format, va_list args);
// The length the output needs, without the NUL.
WINBASEAPI int _scwprintf(const WCHAR *format, ...);
WINBASEAPI int _vscwprintf(const WCHAR *format, va_list args);

// Narrow forms with the same rules. (Plain sprintf/snprintf are the host's: use these.)
WINBASEAPI int sprintf_s(char *buf, size_t size, const char *format, ...);
WINBASEAPI int vsprintf_s(char *buf, size_t size, const char *format, va_list args);
WINBASEAPI int _snprintf(char *buf, size_t count, const char *format, ...);
WINBASEAPI int _vsnprintf(char *buf, size_t count, const char *format, va_list args);
WINBASEAPI int _snprintf_s(char *buf, size_t size, size_t count, const char *format, ...);
WINBASEAPI int _vsnprintf_s(char *buf, size_t size, size_t count, const char *format, va_list args);
WINBASEAPI int _scprintf(const char *format, ...);
WINBASEAPI int _vscprintf(const char *format, va_list args);

// The array forms of the secure functions, which take the size from the array.
template <size_t N>
errno_t wcscpy_s(WCHAR (&dest)[N], const WCHAR *src) {
  return wcscpy_s(dest, N, src);
}
template <size_t N>
errno_t wcsncpy_s(WCHAR (&dest)[N], const WCHAR *src, rsize_t count) {
  return wcsncpy_s(dest, N, src, count);
}
template <size_t N>
errno_t wcscat_s(WCHAR (&dest)[N], const WCHAR *src) {
  return wcscat_s(dest, N, src);
}
template <size_t N>
errno_t _wcslwr_s(WCHAR (&s)[N]) {
  return _wcslwr_s(s, N);
}
template <size_t N>
errno_t _wcsupr_s(WCHAR (&s)[N]) {
  return _wcsupr_s(s, N);
}
template <size_t N>
errno_t _itow_s(int value, WCHAR (&buf)[N], int radix) {
  return _itow_s(value, buf, N, radix);
}
template <size_t N>
errno_t strcpy_s(char (&dest)[N], const char *src) {
  return strcpy_s(dest, N, src);
}
template <size_t N>
errno_t strncpy_s(char (&dest)[N], const char *src, rsize_t count) {
  return strncpy_s(dest, N, src, count);
}
template <size_t N>
errno_t strcat_s(char (&dest)[N], const char *src) {
  return strcat_s(dest, N, src);
}
template <size_t N>
int swprintf_s(WCHAR (&buf)[N], const WCHAR *format, ...) {
  va_list args;
  va_start(args, format);
  int n = vswprintf_s(buf, N, format, args);
  va_end(args);
  return n;
}
template <size_t N>
int _snwprintf_s(WCHAR (&buf)[N], size_t count, const WCHAR *format, ...) {
  va_list args;
  va_start(args, format);
  int n = _vsnwprintf_s(buf, N, count, format, args);
  va_end(args);
  return n;
}
template <size_t N>
int sprintf_s(char (&buf)[N], const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = vsprintf_s(buf, N, format, args);
  va_end(args);
  return n;
}
template <size_t N>
int _snprintf_s(char (&buf)[N], size_t count, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = _vsnprintf_s(buf, N, count, format, args);
  va_end(args);
  return n;
}
