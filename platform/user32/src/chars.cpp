// user32 character functions: case mapping, stepping and classes.
#include "wincrt.h"
#include "winuser.h"
#include "winplat/text.h"

namespace {

template <WCHAR (*Map)(WCHAR)>
LPWSTR MapString(LPWSTR s) {
  if (IS_INTRESOURCE(s)) return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(Map(LOWORD(s))));
  for (LPWSTR p = s; *p; ++p) *p = Map(*p);
  return s;
}

template <WCHAR (*Map)(WCHAR)>
DWORD MapBuffer(LPWSTR s, DWORD n) {
  if (!s) return 0;
  for (DWORD i = 0; i < n; ++i) s[i] = Map(s[i]);
  return n;
}

}  // namespace

LPWSTR WINAPI CharUpperW(LPWSTR lpsz) { return MapString<winplat::UpcaseChar>(lpsz); }
LPWSTR WINAPI CharLowerW(LPWSTR lpsz) { return MapString<winplat::DowncaseChar>(lpsz); }
DWORD WINAPI CharUpperBuffW(LPWSTR lpsz, DWORD cchLength) { return MapBuffer<winplat::UpcaseChar>(lpsz, cchLength); }
DWORD WINAPI CharLowerBuffW(LPWSTR lpsz, DWORD cchLength) { return MapBuffer<winplat::DowncaseChar>(lpsz, cchLength); }

LPWSTR WINAPI CharNextW(LPCWSTR lpsz) {
  if (lpsz && *lpsz) ++lpsz;
  return const_cast<LPWSTR>(lpsz);
}

LPWSTR WINAPI CharPrevW(LPCWSTR lpszStart, LPCWSTR lpszCurrent) {
  return const_cast<LPWSTR>(lpszCurrent > lpszStart ? lpszCurrent - 1 : lpszStart);
}

BOOL WINAPI IsCharAlphaW(WCHAR ch) { return iswalpha(ch) ? TRUE : FALSE; }
BOOL WINAPI IsCharAlphaNumericW(WCHAR ch) { return iswalnum(ch) ? TRUE : FALSE; }
BOOL WINAPI IsCharUpperW(WCHAR ch) { return iswupper(ch) ? TRUE : FALSE; }
BOOL WINAPI IsCharLowerW(WCHAR ch) { return iswlower(ch) ? TRUE : FALSE; }
