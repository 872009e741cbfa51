// Clocks, system and local time, file-time conversions and the machine's time zone.
#include <cstdio>
#include <cstring>
#include <string>

#include "errhandlingapi.h"
#include "host_time.h"
#include "timezoneapi.h"
#include "winplat/root.h"

namespace {

constexpr int64_t kTicksPerMillisecond = 10000;
constexpr int64_t kTicksPerDay = 864000000000LL;
// 100-ns intervals from 1601-01-01 (the FILETIME epoch) to 1970-01-01.
constexpr int64_t kUnixEpochTicks = 116444736000000000LL;
constexpr int64_t kMaxFileTime = 0x7FFFFFFFFFFFFFFFLL;

// Days since 1601-01-01 of a proleptic Gregorian date, and back (400-year cycles of 146097 days).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t daysFrom0000 = era * 146097 + static_cast<int64_t>(doe);
  return daysFrom0000 - 584694;  // 0000-03-01 based day of 1601-01-01
}

void CivilFromDays(int64_t days, int64_t *y, unsigned *m, unsigned *d) {
  const int64_t z = days + 584694;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(unsigned y, unsigned m) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

uint64_t FromFileTime(const FILETIME &ft) { return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

FILETIME ToFileTime(uint64_t ticks) {
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

int64_t Now() { return winplat::host::UnixTime100ns() + kUnixEpochTicks; }

void TicksToSystemTime(int64_t ticks, SYSTEMTIME *st) {
  const int64_t days = ticks / kTicksPerDay;
  int64_t rest = ticks % kTicksPerDay;
  int64_t year;
  unsigned month, day;
  CivilFromDays(days, &year, &month, &day);
  st->wYear = static_cast<WORD>(year);
  st->wMonth = static_cast<WORD>(month);
  st->wDay = static_cast<WORD>(day);
  st->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  st->wHour = static_cast<WORD>(rest / (3600 * 1000 * kTicksPerMillisecond));
  rest %= 3600 * 1000 * kTicksPerMillisecond;
  st->wMinute = static_cast<WORD>(rest / (60 * 1000 * kTicksPerMillisecond));
  rest %= 60 * 1000 * kTicksPerMillisecond;
  st->wSecond = static_cast<WORD>(rest / (1000 * kTicksPerMillisecond));
  rest %= 1000 * kTicksPerMillisecond;
  st->wMilliseconds = static_cast<WORD>(rest / kTicksPerMillisecond);
}

// The root's time-zone bias in minutes (UTC = local + bias); out-of-range values count as 0.
LONG ZoneBiasMinutes() {
  std::string text = winplat::RootSetting("TimeZoneBias", "0");
  long value = 0;
  char extra = 0;
  if (std::sscanf(text.c_str(), "%ld%c", &value, &extra) != 1 || value < -1440 || value > 1440) return 0;
  return static_cast<LONG>(value);
}

int64_t BiasTicks() { return static_cast<int64_t>(ZoneBiasMinutes()) * 60 * 1000 * kTicksPerMillisecond; }

BOOL ShiftFileTime(const FILETIME *in, FILETIME *out, int64_t shift) {
  if (!in || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int64_t value = static_cast<int64_t>(FromFileTime(*in) & 0x7FFFFFFFFFFFFFFFULL);
  if ((shift < 0 && value < -shift) || (shift > 0 && value > kMaxFileTime - shift)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *out = ToFileTime(static_cast<uint64_t>(value + shift));
  return TRUE;
}

}  // namespace

DWORD WINAPI GetTickCount(void) { return static_cast<DWORD>(GetTickCount64()); }

ULONGLONG WINAPI GetTickCount64(void) { return winplat::host::BootClockNanoseconds() / 1000000u; }

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER *lpPerformanceCount) {
  if (!lpPerformanceCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  lpPerformanceCount->QuadPart = static_cast<LONGLONG>(winplat::host::MonotonicNanoseconds() / 100u);
  return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER *lpFrequency) {
  if (!lpFrequency) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  lpFrequency->QuadPart = 10000000;
  return TRUE;
}

void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) {
  if (lpSystemTime) TicksToSystemTime(Now(), lpSystemTime);
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
  if (lpSystemTimeAsFileTime) *lpSystemTimeAsFileTime = ToFileTime(static_cast<uint64_t>(Now()));
}

void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
  if (lpSystemTime) TicksToSystemTime(Now() - BiasTicks(), lpSystemTime);
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME *st, LPFILETIME lpFileTime) {
  if (!st || !lpFileTime || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
      st->wDay < 1 || st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 ||
      st->wSecond > 59 || st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t ticks = DaysFromCivil(st->wYear, st->wMonth, st->wDay) * kTicksPerDay;
  ticks += ((static_cast<int64_t>(st->wHour) * 60 + st->wMinute) * 60 + st->wSecond) * 1000 * kTicksPerMillisecond;
  ticks += static_cast<int64_t>(st->wMilliseconds) * kTicksPerMillisecond;
  *lpFileTime = ToFileTime(static_cast<uint64_t>(ticks));
  return TRUE;
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME *lpFileTime, LPSYSTEMTIME lpSystemTime) {
  if (!lpFileTime || !lpSystemTime || FromFileTime(*lpFileTime) > static_cast<uint64_t>(kMaxFileTime)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  TicksToSystemTime(static_cast<int64_t>(FromFileTime(*lpFileTime)), lpSystemTime);
  return TRUE;
}

BOOL WINAPI FileTimeToLocalFileTime(const FILETIME *lpFileTime, LPFILETIME lpLocalFileTime) {
  return ShiftFileTime(lpFileTime, lpLocalFileTime, -BiasTicks());
}

BOOL WINAPI LocalFileTimeToFileTime(const FILETIME *lpLocalFileTime, LPFILETIME lpFileTime) {
  return ShiftFileTime(lpLocalFileTime, lpFileTime, BiasTicks());
}

LONG WINAPI CompareFileTime(const FILETIME *lpFileTime1, const FILETIME *lpFileTime2) {
  const uint64_t a = FromFileTime(*lpFileTime1), b = FromFileTime(*lpFileTime2);
  return a < b ? -1 : a > b ? 1 : 0;
}

DWORD WINAPI GetTimeZoneInformation(LPTIME_ZONE_INFORMATION tz) {
  if (!tz) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return TIME_ZONE_ID_INVALID;
  }
  std::memset(tz, 0, sizeof *tz);
  const LONG bias = ZoneBiasMinutes();
  tz->Bias = bias;
  char name[32] = "Coordinated Universal Time";
  if (bias != 0) {
    const LONG east = -bias;  // minutes ahead of UTC
    std::snprintf(name, sizeof name, "UTC%c%02ld:%02ld", east > 0 ? '+' : '-', static_cast<long>((east < 0 ? -east : east) / 60),
                  static_cast<long>((east < 0 ? -east : east) % 60));
  }
  for (size_t i = 0; name[i] && i < 31; ++i) tz->StandardName[i] = tz->DaylightName[i] = static_cast<WCHAR>(name[i]);
  return TIME_ZONE_ID_UNKNOWN;
}
