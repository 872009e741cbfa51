// The spooler's answer layout: records, then their strings and DEVMODEs, measured then written.
#include "spl_pack.h"

#include <algorithm>
#include <cstring>

namespace winspool {

BYTE *Packer::Reserve(size_t bytes, size_t alignment) {
  used_ = (used_ + alignment - 1) / alignment * alignment;
  BYTE *at = buffer_ ? buffer_ + used_ : nullptr;
  used_ += bytes;
  return at;
}

LPWSTR Packer::String(wstring_view s) {
  BYTE *at = Reserve((s.size() + 1) * sizeof(WCHAR), alignof(WCHAR));
  if (!at) return nullptr;
  if (!s.empty()) memcpy(at, s.data(), s.size() * sizeof(WCHAR));
  memset(at + s.size() * sizeof(WCHAR), 0, sizeof(WCHAR));
  return reinterpret_cast<LPWSTR>(at);
}

LPWSTR Packer::OptString(wstring_view s) { return s.empty() ? nullptr : String(s); }

LPWSTR Packer::MultiString(const std::vector<wstring> &list) {
  if (list.empty()) return nullptr;
  wstring all;
  for (const wstring &s : list) {
    all += s;
    all.push_back(u'\0');
  }
  // String() adds the list's closing NUL.
  return String(all);
}

LPDEVMODEW Packer::Devmode(const std::vector<BYTE> &devmode) {
  if (devmode.empty()) return nullptr;
  BYTE *at = Reserve(devmode.size(), 8);
  if (!at) return nullptr;
  memcpy(at, devmode.data(), devmode.size());
  return reinterpret_cast<LPDEVMODEW>(at);
}

BOOL PackRecords(BYTE *out, DWORD cbBuf, LPDWORD pcbNeeded, size_t count, size_t recordSize, const RecordFiller &fill) {
  if (!pcbNeeded) {
    SetLastError(RPC_X_NULL_REF_POINTER);
    return FALSE;
  }
  const size_t fixed = count * recordSize;
  std::vector<BYTE> scratch(recordSize);
  Packer measure(nullptr, fixed);
  for (size_t i = 0; i < count; ++i) {
    std::fill(scratch.begin(), scratch.end(), 0);
    fill(measure, scratch.data(), i);
  }
  if (measure.used() > 0xFFFFFFFFu) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  const DWORD needed = static_cast<DWORD>(measure.used());
  *pcbNeeded = needed;
  if (!out && cbBuf) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return FALSE;
  }
  if (cbBuf < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // Records are made in an aligned scratch copy: the caller's buffer need not be aligned.
  Packer writer(out, fixed);
  for (size_t i = 0; i < count; ++i) {
    std::fill(scratch.begin(), scratch.end(), 0);
    fill(writer, scratch.data(), i);
    memcpy(out + i * recordSize, scratch.data(), recordSize);
  }
  return TRUE;
}

}  // namespace winspool
