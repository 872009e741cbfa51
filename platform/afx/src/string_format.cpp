// CStringT: formatting with the C runtime's conversions and strings from resources.
#include <cstdarg>
#include <string>

#include "afx.h"
#include "string_private.h"
#include "winplat/format.h"

template <typename T>
void CStringT<T>::FormatInto(bool append, PCXSTR pszFormat, va_list args) {
  if (Overlaps(pszFormat)) {  // the format is (part of) this string
    CStringT format;
    format.SetString(pszFormat, StringLength(pszFormat));
    FormatInto(append, format.GetString(), args);
    return;
  }
  if (!append) Empty();
  if (!pszFormat) return;
  va_list measure;
  va_copy(measure, args);
  long long need = winplat::FormatV(static_cast<T *>(nullptr), 0, pszFormat, measure);
  va_end(measure);
  if (need < 0) {
    OutputDebugStringW(u"CString::Format: invalid format\n");
    if (!append) Empty();
    return;
  }
  int old = GetLength();
  if (need > 0x3FFFFFFF - old) throw std::bad_alloc();
  int n = static_cast<int>(need);
  T *buf = GetBuffer(old + n);
  winplat::FormatV(buf + old, static_cast<size_t>(n), pszFormat, args);
  ReleaseBuffer(old + n);
}

template <typename T>
void CStringT<T>::FormatV(PCXSTR pszFormat, va_list args) {
  FormatInto(false, pszFormat, args);
}

template <typename T>
void CStringT<T>::AppendFormatV(PCXSTR pszFormat, va_list args) {
  FormatInto(true, pszFormat, args);
}

template <typename T>
void CStringT<T>::Format(PCXSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  FormatInto(false, pszFormat, args);
  va_end(args);
}

template <typename T>
void CStringT<T>::Format(UINT nFormatID, ...) {
  CStringT format;
  format.LoadString(nFormatID);
  va_list args;
  va_start(args, nFormatID);
  FormatInto(false, format, args);
  va_end(args);
}

template <typename T>
void CStringT<T>::AppendFormat(PCXSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  FormatInto(true, pszFormat, args);
  va_end(args);
}

template <typename T>
void CStringT<T>::AppendFormat(UINT nFormatID, ...) {
  CStringT format;
  format.LoadString(nFormatID);
  va_list args;
  va_start(args, nFormatID);
  FormatInto(true, format, args);
  va_end(args);
}

template <typename T>
BOOL CStringT<T>::LoadString(UINT nID) {
  return LoadString(AfxGetResourceHandle(), nID);
}

namespace {

bool LoadWide(HINSTANCE hInstance, UINT nID, CStringW *out) {
  LPWSTR text = nullptr;
  int n = LoadStringW(hInstance, nID, reinterpret_cast<LPWSTR>(&text), 0);
  if (n <= 0 || !text) return false;
  out->SetString(text, n);
  return true;
}

}  // namespace

template <typename T>
BOOL CStringT<T>::LoadString(HINSTANCE hInstance, UINT nID) {
  CStringW wide;
  if (!LoadWide(hInstance, nID, &wide)) return FALSE;
  *this = wide;
  return TRUE;
}

#define AFX_INSTANTIATE_FORMAT(T)                                           \
  template void CStringT<T>::FormatInto(bool, const T *, va_list);          \
  template void CStringT<T>::FormatV(const T *, va_list);                   \
  template void CStringT<T>::AppendFormatV(const T *, va_list);             \
  template void CStringT<T>::Format(const T *, ...);                        \
  template void CStringT<T>::Format(UINT, ...);                             \
  template void CStringT<T>::AppendFormat(const T *, ...);                  \
  template void CStringT<T>::AppendFormat(UINT, ...);                       \
  template BOOL CStringT<T>::LoadString(UINT);                              \
  template BOOL CStringT<T>::LoadString(HINSTANCE, UINT);
AFX_INSTANTIATE_FORMAT(WCHAR)
AFX_INSTANTIATE_FORMAT(char)
