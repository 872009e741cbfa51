// How the spooler's Get*/Enum* calls lay out their answers: the fixed records first, then the
// strings and DEVMODEs they point at, in the caller's one buffer.
#pragma once

#include <functional>
#include <vector>

#include "winplat/text.h"
#include "errhandlingapi.h"
#include "winspool.h"

namespace winspool {

using winplat::wstring;
using winplat::wstring_view;

// Hands out the variable data after the fixed records. While measuring (no buffer) it only
// counts; the pointers it returns are then null.
class Packer {
 public:
  Packer(BYTE *buffer, size_t start) : buffer_(buffer), used_(start) {}
  LPWSTR String(wstring_view s);       // also an empty string
  LPWSTR OptString(wstring_view s);    // NULL for an empty one
  LPWSTR MultiString(const std::vector<wstring> &list);  // NULL for an empty list
  LPDEVMODEW Devmode(const std::vector<BYTE> &devmode);  // NULL when empty
  size_t used() const { return used_; }

 private:
  BYTE *Reserve(size_t bytes, size_t alignment);
  BYTE *buffer_;
  size_t used_;
};

// Fills |count| records of |recordSize| bytes: fill(packer, record, index) writes the record
// (zeroed before) and takes its variable data from the packer. It runs twice, first to measure.
// *pcbNeeded gets the size; ERROR_INSUFFICIENT_BUFFER when cbBuf is smaller, ERROR_INVALID_USER_BUFFER
// for a null buffer with a size, RPC_X_NULL_REF_POINTER for a null pcbNeeded.
using RecordFiller = std::function<void(Packer &packer, BYTE *record, size_t index)>;
BOOL PackRecords(BYTE *out, DWORD cbBuf, LPDWORD pcbNeeded, size_t count, size_t recordSize, const RecordFiller &fill);

}  // namespace winspool
