// Test helper for named pipes: one whole write.
#pragma once

#include <string>

#include "windows.h"

namespace pipetest {

inline BOOL WriteText(HANDLE h, const std::string &text) {
  DWORD written = 0;
  return WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
}

}  // namespace pipetest
