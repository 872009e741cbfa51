// Little-endian reading and writing of the shell's binary records (item lists, shortcut files).
#pragma once

#include <cstdint>
#include <vector>

#include "windef.h"
#include "winplat/text.h"

namespace shellbytes {

inline void Put16(std::vector<BYTE> &out, uint32_t v) {
  out.push_back(static_cast<BYTE>(v));
  out.push_back(static_cast<BYTE>(v >> 8));
}
inline void Put32(std::vector<BYTE> &out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
inline void Set16(std::vector<BYTE> &out, size_t at, uint32_t v) {
  out[at] = static_cast<BYTE>(v);
  out[at + 1] = static_cast<BYTE>(v >> 8);
}
inline void Set32(std::vector<BYTE> &out, size_t at, uint32_t v) {
  Set16(out, at, v & 0xFFFF);
  Set16(out, at + 2, v >> 16);
}
inline uint32_t Get16(const BYTE *p) { return p[0] | (uint32_t(p[1]) << 8); }
inline uint32_t Get32(const BYTE *p) { return Get16(p) | (Get16(p + 2) << 16); }

// UTF-16LE characters, with a NUL when |terminate|.
inline void PutWide(std::vector<BYTE> &out, winplat::wstring_view s, bool terminate = true) {
  for (WCHAR c : s) Put16(out, c);
  if (terminate) Put16(out, 0);
}

}  // namespace shellbytes
