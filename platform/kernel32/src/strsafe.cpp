// strsafe.h: StringCch* and StringCb* copy, concatenation, length and formatting.
#include "strsafe.h"

#include "winplat/format.h"

namespace {

template <typename C>
HRESULT ValidateDest(C *dest, size_t cch) {
  if (!dest || cch == 0 || cch > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
  return S_OK;
}

// Copies at most |maxCopy| units of src into dest's |cch| units, always NUL-terminated.
template <typename C>
HRESULT CopyWorker(C *dest, size_t cch, const C *src, size_t maxCopy) {
  if (!src) {
    dest[0] = 0;
    return STRSAFE_E_INVALID_PARAMETER;
  }
  size_t i = 0;
  while (i + 1 < cch && i < maxCopy && src[i]) {
    dest[i] = src[i];
    ++i;
  }
  dest[i] = 0;
  return (i + 1 == cch && i < maxCopy && src[i]) ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
}

template <typename C>
HRESULT Copy(C *dest, size_t cch, const C *src, size_t maxCopy) {
  HRESULT hr = ValidateDest(dest, cch);
  if (FAILED(hr)) {
    if (dest && cch) dest[0] = 0;
    return hr;
  }
  if (maxCopy > STRSAFE_MAX_CCH) {
    dest[0] = 0;
    return STRSAFE_E_INVALID_PARAMETER;
  }
  return CopyWorker(dest, cch, src, maxCopy);
}

template <typename C>
HRESULT Length(const C *s, size_t cchMax, size_t *length) {
  size_t n = 0;
  HRESULT hr = S_OK;
  if (!s || cchMax > STRSAFE_MAX_CCH) {
    hr = STRSAFE_E_INVALID_PARAMETER;
  } else {
    while (n < cchMax && s[n]) ++n;
    if (n == cchMax) hr = STRSAFE_E_INVALID_PARAMETER;
  }
  if (length) *length = SUCCEEDED(hr) ? n : 0;
  return hr;
}

template <typename C>
HRESULT Cat(C *dest, size_t cch, const C *src) {
  size_t have;
  if (FAILED(ValidateDest(dest, cch)) || FAILED(Length(dest, cch, &have))) return STRSAFE_E_INVALID_PARAMETER;
  return CopyWorker(dest + have, cch - have, src, STRSAFE_MAX_LENGTH);
}

// A format the C runtime refuses leaves an empty destination.
template <typename C>
HRESULT Print(C *dest, size_t cch, const C *format, va_list args) {
  HRESULT hr = ValidateDest(dest, cch);
  if (FAILED(hr) || !format) {
    if (dest && cch) dest[0] = 0;
    return STRSAFE_E_INVALID_PARAMETER;
  }
  size_t max = cch - 1;
  long long n = winplat::FormatV(dest, max, format, args);
  if (n < 0) {
    dest[0] = 0;
    return STRSAFE_E_INVALID_PARAMETER;
  }
  if (static_cast<unsigned long long>(n) > max) {
    dest[max] = 0;
    return STRSAFE_E_INSUFFICIENT_BUFFER;
  }
  dest[n] = 0;
  return S_OK;
}

// A byte size beyond the limit stays beyond it in characters.
size_t CchOfCb(size_t cb) {
  constexpr size_t kMax = STRSAFE_MAX_CCH;
  return cb > kMax * sizeof(WCHAR) ? kMax + 1 : cb / sizeof(WCHAR);
}

}  // namespace

#define STRSAFE_VARIADIC_(last, call) \
  va_list args;                       \
  va_start(args, last);               \
  HRESULT hr = call;                  \
  va_end(args);                       \
  return hr

HRESULT WINAPI StringCchPrintfW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, ...) {
  STRSAFE_VARIADIC_(pszFormat, Print(pszDest, cchDest, pszFormat, args));
}
HRESULT WINAPI StringCchPrintfA(LPSTR pszDest, size_t cchDest, LPCSTR pszFormat, ...) {
  STRSAFE_VARIADIC_(pszFormat, Print(pszDest, cchDest, pszFormat, args));
}
HRESULT WINAPI StringCchVPrintfW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, va_list argList) {
  return Print(pszDest, cchDest, pszFormat, argList);
}
HRESULT WINAPI StringCchVPrintfA(LPSTR pszDest, size_t cchDest, LPCSTR pszFormat, va_list argList) {
  return Print(pszDest, cchDest, pszFormat, argList);
}
HRESULT WINAPI StringCbPrintfW(LPWSTR pszDest, size_t cbDest, LPCWSTR pszFormat, ...) {
  STRSAFE_VARIADIC_(pszFormat, Print(pszDest, CchOfCb(cbDest), pszFormat, args));
}
HRESULT WINAPI StringCbPrintfA(LPSTR pszDest, size_t cbDest, LPCSTR pszFormat, ...) {
  STRSAFE_VARIADIC_(pszFormat, Print(pszDest, cbDest, pszFormat, args));
}

HRESULT WINAPI StringCchCopyW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc) {
  return Copy(pszDest, cchDest, pszSrc, STRSAFE_MAX_LENGTH);
}
HRESULT WINAPI StringCchCopyA(LPSTR pszDest, size_t cchDest, LPCSTR pszSrc) {
  return Copy(pszDest, cchDest, pszSrc, STRSAFE_MAX_LENGTH);
}
HRESULT WINAPI StringCchCopyNW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc, size_t cchToCopy) {
  return Copy(pszDest, cchDest, pszSrc, cchToCopy);
}
HRESULT WINAPI StringCbCopyW(LPWSTR pszDest, size_t cbDest, LPCWSTR pszSrc) {
  return Copy(pszDest, CchOfCb(cbDest), pszSrc, STRSAFE_MAX_LENGTH);
}

HRESULT WINAPI StringCchCatW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc) { return Cat(pszDest, cchDest, pszSrc); }
HRESULT WINAPI StringCchCatA(LPSTR pszDest, size_t cchDest, LPCSTR pszSrc) { return Cat(pszDest, cchDest, pszSrc); }
HRESULT WINAPI StringCbCatW(LPWSTR pszDest, size_t cbDest, LPCWSTR pszSrc) {
  return Cat(pszDest, CchOfCb(cbDest), pszSrc);
}

HRESULT WINAPI StringCchLengthW(LPCWSTR psz, size_t cchMax, size_t *pcchLength) {
  return Length(psz, cchMax, pcchLength);
}
HRESULT WINAPI StringCchLengthA(LPCSTR psz, size_t cchMax, size_t *pcchLength) {
  return Length(psz, cchMax, pcchLength);
}
HRESULT WINAPI StringCbLengthW(LPCWSTR psz, size_t cbMax, size_t *pcbLength) {
  size_t cch = 0;
  HRESULT hr = Length(psz, CchOfCb(cbMax), &cch);
  if (pcbLength) *pcbLength = cch * sizeof(WCHAR);
  return hr;
}
