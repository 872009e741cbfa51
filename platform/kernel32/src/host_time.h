// Host clocks.
#pragma once

#include <cstdint>

namespace winplat::host {

// Nanoseconds since the host started, counting suspended time; never goes back.
uint64_t BootClockNanoseconds();
// Nanoseconds of a monotonic clock for measuring intervals.
uint64_t MonotonicNanoseconds();
// Wall-clock time in 100-nanosecond units since 1970-01-01 UTC.
int64_t UnixTime100ns();

}  // namespace winplat::host
