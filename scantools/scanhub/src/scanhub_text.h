// Small text helpers of the push-scan manager's code.
#pragma once

#include "windows.h"

inline size_t TextLength(LPCWSTR s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Exact, case-sensitive equality.
inline bool SameText(LPCWSTR a, LPCWSTR b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}
