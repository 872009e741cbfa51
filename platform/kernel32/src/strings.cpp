// kernel32's string functions: lstrlen, lstrcpy, lstrcpyn, lstrcat, lstrcmp, lstrcmpi.
#include "winnls.h"

namespace {

template <typename C>
int Length(const C *s) {
  if (!s) return 0;
  int n = 0;
  while (s[n]) ++n;
  return n;
}

template <typename C>
C *CopyN(C *dest, const C *src, int max) {
  if (!dest || !src) return nullptr;
  if (max <= 0) return dest;
  int i = 0;
  for (; i + 1 < max && src[i]; ++i) dest[i] = src[i];
  dest[i] = 0;
  return dest;
}

template <typename C>
C *Copy(C *dest, const C *src) {
  if (!dest || !src) return nullptr;
  C *d = dest;
  while ((*d++ = *src++)) {
  }
  return dest;
}

template <typename C>
C *Cat(C *dest, const C *src) {
  if (!dest || !src) return nullptr;
  Copy(dest + Length(dest), src);
  return dest;
}

// A null string sorts before any other, as an empty one would.
template <typename C, typename Compare>
int CompareNullable(const C *a, const C *b, Compare compare) {
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  return compare(a, b) - CSTR_EQUAL;
}

}  // namespace

int WINAPI lstrlenW(LPCWSTR lpString) { return Length(lpString); }
int WINAPI lstrlenA(LPCSTR lpString) { return Length(lpString); }
LPWSTR WINAPI lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2) { return Copy(lpString1, lpString2); }
LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2) { return Copy(lpString1, lpString2); }
LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength) {
  return CopyN(lpString1, lpString2, iMaxLength);
}
LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength) {
  return CopyN(lpString1, lpString2, iMaxLength);
}
LPWSTR WINAPI lstrcatW(LPWSTR lpString1, LPCWSTR lpString2) { return Cat(lpString1, lpString2); }
LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2) { return Cat(lpString1, lpString2); }

int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2) {
  return CompareNullable(lpString1, lpString2, [](LPCWSTR a, LPCWSTR b) {
    return CompareStringW(LOCALE_USER_DEFAULT, 0, a, -1, b, -1);
  });
}
int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2) {
  return CompareNullable(lpString1, lpString2, [](LPCSTR a, LPCSTR b) {
    return CompareStringA(LOCALE_USER_DEFAULT, 0, a, -1, b, -1);
  });
}
int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2) {
  return CompareNullable(lpString1, lpString2, [](LPCWSTR a, LPCWSTR b) {
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, -1, b, -1);
  });
}
int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) {
  return CompareNullable(lpString1, lpString2, [](LPCSTR a, LPCSTR b) {
    return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, -1, b, -1);
  });
}
