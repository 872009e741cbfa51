// C runtime formatted output: swprintf, _snwprintf, swprintf_s, _snwprintf_s and the narrow forms.
#include <cerrno>
#include <climits>

#include "wincrt.h"
#include "winplat/format.h"

namespace {

constexpr size_t kUnbounded = static_cast<size_t>(INT_MAX);

int Invalid() {
  errno = EINVAL;
  return -1;
}

// _snwprintf: at most count units; the NUL only when it fits; -1 when cut.
template <typename C>
int FormatCounted(C *buf, size_t count, const C *format, va_list args) {
  if (!format || (!buf && count)) return Invalid();
  long long n = winplat::FormatV(buf, count, format, args);
  if (n < 0) return Invalid();
  if (!buf) return n <= INT_MAX ? static_cast<int>(n) : -1;  // the length it needs
  if (static_cast<unsigned long long>(n) < count) buf[n] = 0;
  return static_cast<unsigned long long>(n) <= count && n <= INT_MAX ? static_cast<int>(n) : -1;
}

// ISO vswprintf: at most count - 1 units and a NUL; -1 when cut.
template <typename C>
int FormatTerminated(C *buf, size_t count, const C *format, va_list args) {
  if (!buf || count == 0 || !format) return Invalid();
  long long n = winplat::FormatV(buf, count - 1, format, args);
  if (n < 0) {
    buf[0] = 0;
    return Invalid();
  }
  size_t end = static_cast<unsigned long long>(n) < count - 1 ? static_cast<size_t>(n) : count - 1;
  buf[end] = 0;
  return static_cast<unsigned long long>(n) < count && n <= INT_MAX ? static_cast<int>(n) : -1;
}

// swprintf_s: all of it and the NUL, or an empty buffer and ERANGE.
template <typename C>
int FormatSecure(C *buf, size_t size, const C *format, va_list args) {
  if (!buf || size == 0) return Invalid();
  if (!format) {
    buf[0] = 0;
    return Invalid();
  }
  long long n = winplat::FormatV(buf, size - 1, format, args);
  if (n < 0) {
    buf[0] = 0;
    return Invalid();
  }
  if (static_cast<unsigned long long>(n) >= size) {
    buf[0] = 0;
    errno = ERANGE;
    return -1;
  }
  buf[n] = 0;
  return static_cast<int>(n);
}

// _snwprintf_s: at most count units (as many as fit for _TRUNCATE) and a NUL; -1 when cut.
template <typename C>
int FormatSecureCounted(C *buf, size_t size, size_t count, const C *format, va_list args) {
  if (!buf || size == 0) return Invalid();
  if (!format) {
    buf[0] = 0;
    return Invalid();
  }
  bool truncates = count == _TRUNCATE || count < size;
  size_t limit = count < size ? count : size - 1;
  long long n = winplat::FormatV(buf, limit, format, args);
  if (n < 0) {
    buf[0] = 0;
    return Invalid();
  }
  if (static_cast<unsigned long long>(n) <= limit) {
    buf[n] = 0;
    return static_cast<int>(n);
  }
  if (truncates) {
    buf[limit] = 0;
    return -1;
  }
  buf[0] = 0;
  errno = ERANGE;
  return -1;
}

template <typename C>
int FormatLength(const C *format, va_list args) {
  if (!format) return Invalid();
  long long n = winplat::FormatV(static_cast<C *>(nullptr), 0, format, args);
  return n < 0 || n > INT_MAX ? Invalid() : static_cast<int>(n);
}

}  // namespace

#define WINCRT_VARIADIC_(last, call) \
  va_list args;                      \
  va_start(args, last);              \
  int n = call;                      \
  va_end(args);                      \
  return n

int swprintf(WCHAR *buf, size_t count, const WCHAR *format, ...) {
  WINCRT_VARIADIC_(format, FormatTerminated(buf, count, format, args));
}
int vswprintf(WCHAR *buf, size_t count, const WCHAR *format, va_list args) {
  return FormatTerminated(buf, count, format, args);
}
int swprintf(WCHAR *buf, const WCHAR *format, ...) {
  WINCRT_VARIADIC_(format, FormatTerminated(buf, kUnbounded, format, args));
}
int _swprintf(WCHAR *buf, const WCHAR *format, ...) {
  WINCRT_VARIADIC_(format, FormatTerminated(buf, kUnbounded, format, args));
}
int _vswprintf(WCHAR *buf, const WCHAR *format, va_list args) {
  return FormatTerminated(buf, kUnbounded, format, args);
}
int _snwprintf(WCHAR *buf, size_t count, const WCHAR *format, ...) {
  WINCRT_VARIADIC_(format, FormatCounted(buf, count, format, args));
}
int _vsnwprintf(WCHAR *buf, size_t count, const WCHAR *format, va_list args) {
  return FormatCounted(buf, count, format, args);
}
int swprintf_s(WCHAR *buf, size_t size, const WCHAR *format, ...) {
  WINCRT_VARIADIC_(format, FormatSecure(buf, size, format, args));
}
int vswprintf_s(WCHAR *buf, size_t size, const WCHAR *format, va_list args) {
  return FormatSecure(buf, size, format, args);
}
int _snwprintf_s(WCHAR *buf, size_t size, size_t count, const WCHAR *format, ...) {
  WINCRT_VARIADIC_(format, FormatSecureCounted(buf, size, count, format, args));
}
int _vsnwprintf_s(WCHAR *buf, size_t size, size_t count, const WCHAR *format, va_list args) {
  return FormatSecureCounted(buf, size, count, format, args);
}
int _scwprintf(const WCHAR *format, ...) { WINCRT_VARIADIC_(format, FormatLength(format, args)); }
int _vscwprintf(const WCHAR *format, va_list args) { return FormatLength(format, args); }

int sprintf_s(char *buf, size_t size, const char *format, ...) {
  WINCRT_VARIADIC_(format, FormatSecure(buf, size, format, args));
}
int vsprintf_s(char *buf, size_t size, const char *format, va_list args) {
  return FormatSecure(buf, size, format, args);
}
int _snprintf(char *buf, size_t count, const char *format, ...) {
  WINCRT_VARIADIC_(format, FormatCounted(buf, count, format, args));
}
int _vsnprintf(char *buf, size_t count, const char *format, va_list args) {
  return FormatCounted(buf, count, format, args);
}
int _snprintf_s(char *buf, size_t size, size_t count, const char *format, ...) {
  WINCRT_VARIADIC_(format, FormatSecureCounted(buf, size, count, format, args));
}
int _vsnprintf_s(char *buf, size_t size, size_t count, const char *format, va_list args) {
  return FormatSecureCounted(buf, size, count, format, args);
}
int _scprintf(const char *format, ...) { WINCRT_VARIADIC_(format, FormatLength(format, args)); }
int _vscprintf(const char *format, va_list args) { return FormatLength(format, args); }
