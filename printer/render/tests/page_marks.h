// Numbered pages for order tests: page n carries a black block of 32 rows at rows 32n..,
// columns 0..63, found again on the decoded sheet the device sink answers.
#pragma once

#include <windows.h>

#include "zj_sink.h"

namespace rendertest {

inline bool Toner(const devsink::SinkPage &p, LONG x, LONG y) {
  size_t rowBytes = (size_t(p.width) * p.bits + 7) / 8;
  return (p.bitmap[size_t(y) * rowBytes + size_t(x) * p.bits / 8] >> (7 - (x * p.bits) % 8)) & 1;
}

// The page number a decoded sheet carries, negative when it was turned by 180 degrees, 100 + n
// when mirrored, 0 if blank.
inline int MarkOf(const devsink::SinkPage &p) {
  for (LONG n = 1; 32 * n + 32 <= LONG(p.rows); ++n) {
    if (Toner(p, 10, 32 * n + 10)) return int(n);
    if (Toner(p, p.width - 11, p.rows - 1 - (32 * n + 10))) return -int(n);
    if (Toner(p, p.width - 11, 32 * n + 10)) return 100 + int(n);
  }
  return 0;
}

}  // namespace rendertest
