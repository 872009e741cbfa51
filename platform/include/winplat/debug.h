// Platform-internal control of the debug-output sink.
#pragma once

#include <functional>
#include <string>

namespace winplat {

// Receives every OutputDebugString text as UTF-8; nullptr restores the environment's routing.
void SetDebugOutputCapture(std::function<void(const std::string &)> sink);

}  // namespace winplat
