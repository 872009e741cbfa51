// FriBidi host calls: character types, paragraph levels and the line rules.
#include "host_fribidi.h"

#include <fribidi.h>

namespace gdi32::bidi {

bool HasRightToLeft(const std::vector<uint32_t> &text) {
  for (uint32_t c : text) {
    if (c < 0x0590) continue;
    FriBidiCharType type = fribidi_get_bidi_type(c);
    if (FRIBIDI_IS_RTL(type) && FRIBIDI_IS_STRONG(type)) return true;
  }
  return false;
}

std::vector<uint8_t> ResolveLevels(const std::vector<uint32_t> &text, bool rtlBase) {
  const auto len = static_cast<FriBidiStrIndex>(text.size());
  std::vector<uint8_t> result(text.size(), rtlBase ? 1 : 0);
  if (len == 0) return result;
  std::vector<FriBidiCharType> types(text.size());
  std::vector<FriBidiBracketType> brackets(text.size());
  std::vector<FriBidiLevel> levels(text.size());
  fribidi_get_bidi_types(text.data(), len, types.data());
  fribidi_get_bracket_types(text.data(), len, types.data(), brackets.data());
  FriBidiParType base = rtlBase ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &base, levels.data())) return result;
  (void)!fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, types.data(), len, 0, base, levels.data(), nullptr, nullptr);
  for (size_t i = 0; i < text.size(); ++i) result[i] = static_cast<uint8_t>(levels[i]);
  return result;
}

}  // namespace gdi32::bidi
