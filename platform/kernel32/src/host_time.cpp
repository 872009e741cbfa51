// Host clocks through clock_gettime.
#include "host_time.h"

#include <ctime>

namespace winplat::host {
namespace {

uint64_t Read(clockid_t clock) {
  struct timespec ts = {};
  clock_gettime(clock, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

}  // namespace

uint64_t BootClockNanoseconds() { return Read(CLOCK_BOOTTIME); }
uint64_t MonotonicNanoseconds() { return Read(CLOCK_MONOTONIC); }

int64_t UnixTime100ns() {
  struct timespec ts = {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100;
}

}  // namespace winplat::host
