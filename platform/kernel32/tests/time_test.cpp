// Clocks, system and local time, file-time conversions and the machine root's time zone.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <string>

#include "windows.h"
#include "wintest/test_root.h"

namespace {

ULONGLONG Ticks(const FILETIME &ft) { return (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }
FILETIME FromTicks(ULONGLONG t) { return FILETIME{DWORD(t), DWORD(t >> 32)}; }

class TimeTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

TEST_F(TimeTest, SystemTimeAndFileTimeConvertBothWays) {
  static const struct {
    SYSTEMTIME st;  // year, month, day of week, day, hour, minute, second, ms
    ULONGLONG ticks;
  } cases[] = {
      {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
      {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull},
      {{2000, 2, 2, 29, 12, 34, 56, 789}, 125963012967890000ull},
      {{2024, 12, 2, 31, 23, 59, 59, 999}, 133801631999990000ull},
      {{30828, 9, 4, 14, 2, 48, 5, 477}, 0x7FFFFFFFFFFFFFFFull / 10000 * 10000},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.st.wYear << "-" << c.st.wMonth << "-" << c.st.wDay);
    SYSTEMTIME in = c.st;
    in.wDayOfWeek = 6;  // ignored
    FILETIME ft = {};
    if (c.st.wYear <= 30827) {
      ASSERT_TRUE(SystemTimeToFileTime(&in, &ft));
      EXPECT_EQ(c.ticks, Ticks(ft));
    }
    SYSTEMTIME out = {};
    const ULONGLONG below = std::min<ULONGLONG>(9999, 0x7FFFFFFFFFFFFFFFull - c.ticks);
    ft = FromTicks(c.ticks + below);  // below a millisecond is dropped
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &out));
    EXPECT_EQ(0, memcmp(&c.st, &out, sizeof out)) << out.wYear << "-" << out.wMonth << "-" << out.wDay << " "
                                                   << out.wHour << ":" << out.wMinute << ":" << out.wSecond << "."
                                                   << out.wMilliseconds << " dow " << out.wDayOfWeek;
  }
}

TEST_F(TimeTest, InvalidTimesAreRefused) {
  static const struct {
    const char *name;
    SYSTEMTIME st;
  } cases[] = {
      {"month 0", {2020, 0, 0, 1, 0, 0, 0, 0}},        {"month 13", {2020, 13, 0, 1, 0, 0, 0, 0}},
      {"day 0", {2020, 1, 0, 0, 0, 0, 0, 0}},          {"29 February 1900", {1900, 2, 0, 29, 0, 0, 0, 0}},
      {"30 February 2000", {2000, 2, 0, 30, 0, 0, 0, 0}}, {"31 April", {2021, 4, 0, 31, 0, 0, 0, 0}},
      {"hour 24", {2020, 1, 0, 1, 24, 0, 0, 0}},       {"minute 60", {2020, 1, 0, 1, 0, 60, 0, 0}},
      {"second 60", {2020, 1, 0, 1, 0, 0, 60, 0}},     {"1000 ms", {2020, 1, 0, 1, 0, 0, 0, 1000}},
      {"year 1600", {1600, 12, 0, 31, 0, 0, 0, 0}},    {"year 30828", {30828, 1, 0, 1, 0, 0, 0, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    FILETIME ft = {1, 2};
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(SystemTimeToFileTime(&c.st, &ft));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  }
  FILETIME tooLate = FromTicks(0x8000000000000000ull);
  SYSTEMTIME st;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(FileTimeToSystemTime(&tooLate, &st));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST_F(TimeTest, SystemTimeFollowsTheHostClock) {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  const long long unixSeconds = static_cast<long long>(Ticks(ft) / 10000000ull) - 11644473600LL;
  EXPECT_LE(std::llabs(unixSeconds - static_cast<long long>(std::time(nullptr))), 2);
  SYSTEMTIME st;
  GetSystemTime(&st);
  FILETIME fromSt;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &fromSt));
  EXPECT_LT(std::llabs(static_cast<long long>(Ticks(fromSt) - Ticks(ft))), 20000000LL);
}

TEST_F(TimeTest, DefaultZoneIsUtc) {
  TIME_ZONE_INFORMATION tz;
  EXPECT_EQ(static_cast<DWORD>(TIME_ZONE_ID_UNKNOWN), GetTimeZoneInformation(&tz));
  EXPECT_EQ(0, tz.Bias);
  EXPECT_EQ(std::u16string(u"Coordinated Universal Time"), std::u16string(tz.StandardName));
  FILETIME utc = FromTicks(125963012967890000ull), local;
  ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
  EXPECT_EQ(Ticks(utc), Ticks(local));
}

TEST(TimeZoneTest, LocalTimeUsesTheRootsBias) {
  wintest::TestRoot root(std::map<std::string, std::string>{{"TimeZoneBias", "-120"}});  // 2 h east of UTC
  TIME_ZONE_INFORMATION tz;
  EXPECT_EQ(static_cast<DWORD>(TIME_ZONE_ID_UNKNOWN), GetTimeZoneInformation(&tz));
  EXPECT_EQ(-120, tz.Bias);
  EXPECT_EQ(std::u16string(u"UTC+02:00"), std::u16string(tz.StandardName));

  const ULONGLONG twoHours = 2ull * 3600 * 10000000;
  FILETIME utc = FromTicks(125963012967890000ull), local, back;
  ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
  EXPECT_EQ(Ticks(utc) + twoHours, Ticks(local));
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
  EXPECT_EQ(Ticks(utc), Ticks(back));
  FILETIME early = FromTicks(0);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(LocalFileTimeToFileTime(&early, &back));  // before 1601 in UTC
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());

  SYSTEMTIME st, lt;
  GetSystemTime(&st);
  GetLocalTime(&lt);
  FILETIME sft, lft;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &sft));
  ASSERT_TRUE(SystemTimeToFileTime(&lt, &lft));
  const long long diff = static_cast<long long>(Ticks(lft) - Ticks(sft)) - static_cast<long long>(twoHours);
  EXPECT_LT(std::llabs(diff), 20000000LL);
}

TEST_F(TimeTest, CompareFileTime) {
  static const struct {
    ULONGLONG a, b;
    LONG result;
  } cases[] = {{1, 2, -1}, {2, 1, 1}, {5, 5, 0}, {0x100000000ull, 0xFFFFFFFFull, 1}, {0x7FFFFFFFFFFFFFFFull, 0, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
    FILETIME a = FromTicks(c.a), b = FromTicks(c.b);
    EXPECT_EQ(c.result, CompareFileTime(&a, &b));
  }
}

TEST_F(TimeTest, TickCountAndPerformanceCounterMoveForward) {
  LARGE_INTEGER frequency, before, after;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(10000000, frequency.QuadPart);
  ULONGLONG tickBefore = GetTickCount64();
  ASSERT_TRUE(QueryPerformanceCounter(&before));
  Sleep(20);
  ASSERT_TRUE(QueryPerformanceCounter(&after));
  ULONGLONG tickAfter = GetTickCount64();
  EXPECT_GE(after.QuadPart - before.QuadPart, 150000);  // at least 15 ms
  EXPECT_GE(tickAfter - tickBefore, 15u);
  // GetTickCount is the low 32 bits of GetTickCount64, read between two readings of it.
  ULONGLONG low = GetTickCount64();
  DWORD tick = GetTickCount();
  ULONGLONG high = GetTickCount64();
  EXPECT_LE(static_cast<DWORD>(tick - static_cast<DWORD>(low)), static_cast<DWORD>(high - low));
}

}  // namespace
