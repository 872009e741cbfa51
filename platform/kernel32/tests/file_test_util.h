// Small helpers for the file tests, written against the Windows API only.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "windows.h"
#include "winplat/text.h"

namespace filetest {

inline std::string Narrow(LPCWSTR s) { return winplat::ToUtf8(s); }

// Creates or replaces |path| with |content|.
inline void PutFile(LPCWSTR path, const std::string &content) {
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h) << Narrow(path) << " error " << GetLastError();
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr));
  ASSERT_EQ(content.size(), written);
  ASSERT_TRUE(CloseHandle(h));
}

// The whole content of |path|, or "<missing>".
inline std::string GetFile(LPCWSTR path) {
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::string out;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
  CloseHandle(h);
  return out;
}

inline bool Exists(LPCWSTR path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

}  // namespace filetest
