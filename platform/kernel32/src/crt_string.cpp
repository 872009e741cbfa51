// C runtime string functions over WCHAR and the narrow Microsoft-only ones: copy, compare, search, case.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "wincrt.h"

namespace {

constexpr rsize_t kNoCount = _TRUNCATE - 1;  // concatenate all of src, never truncating
constexpr int kNlsCompareError = 0x7FFFFFFF;  // _NLSCMPERROR

// The "C" locale folds only ASCII letters.
template <typename C>
C AsciiLower(C c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<C>(c + ('a' - 'A')) : c;
}
template <typename C>
C AsciiUpper(C c) {
  return (c >= 'a' && c <= 'z') ? static_cast<C>(c - ('a' - 'A')) : c;
}

template <typename C>
size_t Length(const C *s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Bounded length: |size| when no NUL is found within it.
template <typename C>
size_t BoundedLength(const C *s, size_t size) {
  size_t n = 0;
  while (n < size && s[n]) ++n;
  return n;
}

template <typename C>
int CompareNoCase(const C *a, const C *b, size_t count) {
  using U = std::make_unsigned_t<C>;
  if (!a || !b) {
    errno = EINVAL;
    return kNlsCompareError;
  }
  for (size_t i = 0; i < count; ++i) {
    U x = static_cast<U>(AsciiLower(a[i])), y = static_cast<U>(AsciiLower(b[i]));
    if (x != y) return x < y ? -1 : 1;
    if (!x) break;
  }
  return 0;
}

template <typename C>
errno_t CopyS(C *dest, rsize_t size, const C *src) {
  if (!dest || size == 0) return EINVAL;
  if (!src) {
    dest[0] = 0;
    return EINVAL;
  }
  size_t n = BoundedLength(src, size);
  if (n == size) {
    dest[0] = 0;
    return ERANGE;
  }
  std::memmove(dest, src, (n + 1) * sizeof(C));
  return 0;
}

template <typename C>
errno_t CopyNS(C *dest, rsize_t size, const C *src, rsize_t count) {
  if (!dest && size == 0 && count == 0) return 0;
  if (!dest || size == 0) return EINVAL;
  if (count == 0) {
    dest[0] = 0;
    return 0;
  }
  if (!src) {
    dest[0] = 0;
    return EINVAL;
  }
  size_t n = BoundedLength(src, count == _TRUNCATE ? size : count);
  if (count == _TRUNCATE && n == size) {
    std::memmove(dest, src, (size - 1) * sizeof(C));
    dest[size - 1] = 0;
    return STRUNCATE;
  }
  if (n >= size) {
    dest[0] = 0;
    return ERANGE;
  }
  std::memmove(dest, src, n * sizeof(C));
  dest[n] = 0;
  return 0;
}

template <typename C>
errno_t CatNS(C *dest, rsize_t size, const C *src, rsize_t count) {
  if (!dest || size == 0) return EINVAL;
  size_t have = BoundedLength(dest, size);
  if (have == size) {  // not terminated within its size
    dest[0] = 0;
    return EINVAL;
  }
  if (!src) {
    dest[0] = 0;
    return EINVAL;
  }
  size_t room = size - have;  // including the NUL
  size_t n = BoundedLength(src, count == _TRUNCATE ? room : count);
  if (count == _TRUNCATE && n == room) {
    std::memmove(dest + have, src, (room - 1) * sizeof(C));
    dest[size - 1] = 0;
    return STRUNCATE;
  }
  if (n >= room) {
    dest[0] = 0;
    return ERANGE;
  }
  std::memmove(dest + have, src, n * sizeof(C));
  dest[have + n] = 0;
  return 0;
}

template <typename C, C (*Map)(C)>
errno_t MapS(C *s, size_t size) {
  if (!s) return EINVAL;
  size_t n = BoundedLength(s, size);
  if (n == size) {
    if (size) s[0] = 0;
    return EINVAL;
  }
  for (size_t i = 0; i < n; ++i) s[i] = Map(s[i]);
  return 0;
}

template <typename C>
C *Duplicate(const C *s) {
  if (!s) return nullptr;
  size_t n = Length(s) + 1;
  C *copy = static_cast<C *>(std::malloc(n * sizeof(C)));
  if (copy) std::memcpy(copy, s, n * sizeof(C));
  return copy;
}

bool InSet(WCHAR c, const WCHAR *set) {
  for (; *set; ++set)
    if (*set == c) return true;
  return false;
}

}  // namespace

size_t wcslen(const WCHAR *s) { return Length(s); }
size_t wcsnlen(const WCHAR *s, size_t maxCount) { return BoundedLength(s, maxCount); }

WCHAR *wcscpy(WCHAR *dest, const WCHAR *src) {
  WCHAR *d = dest;
  while ((*d++ = *src++)) {
  }
  return dest;
}

WCHAR *wcsncpy(WCHAR *dest, const WCHAR *src, size_t count) {
  size_t i = 0;
  for (; i < count && src[i]; ++i) dest[i] = src[i];
  for (; i < count; ++i) dest[i] = 0;
  return dest;
}

WCHAR *wcscat(WCHAR *dest, const WCHAR *src) {
  wcscpy(dest + Length(dest), src);
  return dest;
}

WCHAR *wcsncat(WCHAR *dest, const WCHAR *src, size_t count) {
  WCHAR *d = dest + Length(dest);
  size_t i = 0;
  for (; i < count && src[i]; ++i) d[i] = src[i];
  d[i] = 0;
  return dest;
}

errno_t wcscpy_s(WCHAR *dest, rsize_t size, const WCHAR *src) { return CopyS(dest, size, src); }
errno_t wcsncpy_s(WCHAR *dest, rsize_t size, const WCHAR *src, rsize_t count) {
  return CopyNS(dest, size, src, count);
}
errno_t wcscat_s(WCHAR *dest, rsize_t size, const WCHAR *src) { return CatNS(dest, size, src, kNoCount); }
errno_t wcsncat_s(WCHAR *dest, rsize_t size, const WCHAR *src, rsize_t count) {
  return CatNS(dest, size, src, count);
}
WCHAR *_wcsdup(const WCHAR *s) { return Duplicate(s); }

int wcscmp(const WCHAR *a, const WCHAR *b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b ? 0 : (*a < *b ? -1 : 1);
}

int wcsncmp(const WCHAR *a, const WCHAR *b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (!a[i]) break;
  }
  return 0;
}

int _wcsicmp(const WCHAR *a, const WCHAR *b) { return CompareNoCase(a, b, static_cast<size_t>(-1)); }
int _wcsnicmp(const WCHAR *a, const WCHAR *b, size_t count) { return CompareNoCase(a, b, count); }

const WCHAR *wcschr(const WCHAR *s, WCHAR c) {
  for (;; ++s) {
    if (*s == c) return s;
    if (!*s) return nullptr;
  }
}

const WCHAR *wcsrchr(const WCHAR *s, WCHAR c) {
  const WCHAR *found = nullptr;
  for (;; ++s) {
    if (*s == c) found = s;
    if (!*s) return found;
  }
}

const WCHAR *wcsstr(const WCHAR *s, const WCHAR *sub) {
  size_t n = Length(sub);
  if (!n) return s;
  for (; *s; ++s)
    if (*s == *sub && wcsncmp(s, sub, n) == 0) return s;
  return nullptr;
}

const WCHAR *wcspbrk(const WCHAR *s, const WCHAR *set) {
  for (; *s; ++s)
    if (InSet(*s, set)) return s;
  return nullptr;
}

size_t wcsspn(const WCHAR *s, const WCHAR *set) {
  size_t n = 0;
  while (s[n] && InSet(s[n], set)) ++n;
  return n;
}

size_t wcscspn(const WCHAR *s, const WCHAR *set) {
  size_t n = 0;
  while (s[n] && !InSet(s[n], set)) ++n;
  return n;
}

WCHAR *wcstok_s(WCHAR *s, const WCHAR *delims, WCHAR **context) {
  if (!context || !delims || (!s && !*context)) {
    errno = EINVAL;
    return nullptr;
  }
  WCHAR *p = s ? s : *context;
  p += wcsspn(p, delims);
  if (!*p) {
    *context = p;
    return nullptr;
  }
  WCHAR *end = p + wcscspn(p, delims);
  if (*end) *end++ = 0;
  *context = end;
  return p;
}

WCHAR *wcstok(WCHAR *s, const WCHAR *delims, WCHAR **context) { return wcstok_s(s, delims, context); }

WCHAR *_wcslwr(WCHAR *s) {
  for (WCHAR *p = s; p && *p; ++p) *p = AsciiLower(*p);
  return s;
}

WCHAR *_wcsupr(WCHAR *s) {
  for (WCHAR *p = s; p && *p; ++p) *p = AsciiUpper(*p);
  return s;
}

errno_t _wcslwr_s(WCHAR *s, size_t size) { return MapS<WCHAR, AsciiLower<WCHAR>>(s, size); }
errno_t _wcsupr_s(WCHAR *s, size_t size) { return MapS<WCHAR, AsciiUpper<WCHAR>>(s, size); }

size_t wcstombs(char *dest, const WCHAR *src, size_t count) {
  size_t n = 0;
  for (; src[n]; ++n) {
    if (src[n] > 0xFF) {
      errno = EILSEQ;
      return static_cast<size_t>(-1);
    }
    if (dest) {
      if (n == count) return n;
      dest[n] = static_cast<char>(src[n]);
    }
  }
  if (dest && n < count) dest[n] = 0;
  return n;
}

size_t mbstowcs(WCHAR *dest, const char *src, size_t count) {
  size_t n = 0;
  for (; src[n]; ++n) {
    if (dest) {
      if (n == count) return n;
      dest[n] = static_cast<unsigned char>(src[n]);
    }
  }
  if (dest && n < count) dest[n] = 0;
  return n;
}

int _stricmp(const char *a, const char *b) { return CompareNoCase(a, b, static_cast<size_t>(-1)); }
int _strnicmp(const char *a, const char *b, size_t count) { return CompareNoCase(a, b, count); }
char *_strdup(const char *s) { return Duplicate(s); }

char *_strlwr(char *s) {
  for (char *p = s; p && *p; ++p) *p = AsciiLower(*p);
  return s;
}

char *_strupr(char *s) {
  for (char *p = s; p && *p; ++p) *p = AsciiUpper(*p);
  return s;
}

errno_t strcpy_s(char *dest, rsize_t size, const char *src) { return CopyS(dest, size, src); }
errno_t strncpy_s(char *dest, rsize_t size, const char *src, rsize_t count) { return CopyNS(dest, size, src, count); }
errno_t strcat_s(char *dest, rsize_t size, const char *src) { return CatNS(dest, size, src, kNoCount); }
