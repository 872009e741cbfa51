// FriBidi host calls: bidirectional embedding levels of a paragraph laid out as one line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gdi32::bidi {

// True when |text| holds a strong right-to-left character.
bool HasRightToLeft(const std::vector<uint32_t> &text);
// Embedding level of each code point (even = left to right) with the line rules applied, for a
// paragraph whose base direction is right to left when |rtlBase| is set.
std::vector<uint8_t> ResolveLevels(const std::vector<uint32_t> &text, bool rtlBase);

}  // namespace gdi32::bidi
