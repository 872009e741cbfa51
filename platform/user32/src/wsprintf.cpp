// wsprintfW/A and wvsprintfW/A: the printf engine without floating point, bounded to 1024 characters.
#include "winuser.h"
#include "winplat/format.h"

namespace {

constexpr size_t kMaxOutput = 1024;  // including the NUL

template <typename C>
int Print(C *out, const C *format, va_list args) {
  if (!out || !format) return 0;
  long long n = winplat::FormatV(out, kMaxOutput - 1, format, args, winplat::kFormatUser32);
  if (n < 0) n = 0;
  if (n > static_cast<long long>(kMaxOutput - 1)) n = kMaxOutput - 1;
  out[n] = 0;
  return static_cast<int>(n);
}

}  // namespace

int WINAPI wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist) { return Print(lpOut, lpFmt, arglist); }
int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist) { return Print(lpOut, lpFmt, arglist); }

int WINAPIV wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...) {
  va_list args;
  va_start(args, lpFmt);
  int n = Print(lpOut, lpFmt, args);
  va_end(args);
  return n;
}

int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...) {
  va_list args;
  va_start(args, lpFmt);
  int n = Print(lpOut, lpFmt, args);
  va_end(args);
  return n;
}
