// Platform-internal printf engine shared by the C runtime, strsafe and wsprintf.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "../windef.h"

namespace winplat {

enum FormatOptions : unsigned {
  kFormatDefault = 0,
  // wsprintf: no floating-point conversions, and an unknown conversion is copied as it stands.
  kFormatUser32 = 1,
};

// Formats with the Windows C runtime's rules (see wincrt.h) into |buf|, writing at most |cap|
// units and no terminator (|buf| may be null when |cap| is 0). Returns the length the whole
// output needs, or -1 for an invalid format.
long long FormatV(WCHAR *buf, size_t cap, const WCHAR *format, va_list args, unsigned options = kFormatDefault);
long long FormatV(char *buf, size_t cap, const char *format, va_list args, unsigned options = kFormatDefault);

}  // namespace winplat
