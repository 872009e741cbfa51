// Test helpers for named pipes: the client side and plain reads and writes.
#pragma once

#include <string>

#include "pipe_internal.h"
#include "windows.h"
#include "winplat/handles.h"
#include "winplat/io.h"

namespace pipetest {

// TODO(files): CreateFileW, ReadFile and WriteFile once they are there.
inline HANDLE OpenClient(LPCWSTR name, DWORD access = GENERIC_READ | GENERIC_WRITE, DWORD flags = 0) {
  return winplat::OpenPipeClient(name, access, flags);
}

inline BOOL Read(HANDLE h, void *buffer, DWORD size, DWORD *got, OVERLAPPED *ov = nullptr) {
  auto io = std::dynamic_pointer_cast<winplat::IoObject>(winplat::LookupHandle(h));
  if (!io) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return io->Read(buffer, size, got, ov);
}

inline BOOL Write(HANDLE h, const void *buffer, DWORD size, DWORD *written, OVERLAPPED *ov = nullptr) {
  auto io = std::dynamic_pointer_cast<winplat::IoObject>(winplat::LookupHandle(h));
  if (!io) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return io->Write(buffer, size, written, ov);
}

inline BOOL Flush(HANDLE h) {
  auto io = std::dynamic_pointer_cast<winplat::IoObject>(winplat::LookupHandle(h));
  return io ? io->Flush() : FALSE;
}

inline BOOL WriteText(HANDLE h, const std::string &text) {
  DWORD written = 0;
  return Write(h, text.data(), static_cast<DWORD>(text.size()), &written) && written == text.size();
}

}  // namespace pipetest
