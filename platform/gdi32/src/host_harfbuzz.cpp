// HarfBuzz host calls: a shaping font over a FreeType face and run shaping.
#include "host_harfbuzz.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

namespace gdi32::hb {
namespace {

bool NeedsShaping(hb_script_t script) {
  switch (script) {
    case HB_SCRIPT_LATIN:
    case HB_SCRIPT_GREEK:
    case HB_SCRIPT_CYRILLIC:
    case HB_SCRIPT_COMMON:
    case HB_SCRIPT_INHERITED:
    case HB_SCRIPT_UNKNOWN:
    case HB_SCRIPT_HAN:
    case HB_SCRIPT_HIRAGANA:
    case HB_SCRIPT_KATAKANA:
    case HB_SCRIPT_HANGUL:
    case HB_SCRIPT_BOPOMOFO:
      return false;
    default:
      return true;
  }
}

}  // namespace

ShapingFont::ShapingFont(FT_Face face) {
  font_ = hb_ft_font_create_referenced(face);
  hb_ft_font_set_load_flags(font_, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP);
}

ShapingFont::~ShapingFont() { hb_font_destroy(font_); }

std::vector<ShapedGlyph> ShapingFont::Shape(const std::vector<uint32_t> &text, size_t start, size_t length,
                                            bool rtl) const {
  std::vector<ShapedGlyph> out;
  if (length == 0) return out;
  hb_buffer_t *buffer = hb_buffer_create();
  hb_buffer_add_utf32(buffer, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(start),
                      static_cast<int>(length));
  hb_buffer_guess_segment_properties(buffer);
  hb_buffer_set_direction(buffer, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_feature_t plain[2];
  unsigned featureCount = 0;
  if (!NeedsShaping(hb_buffer_get_script(buffer))) {
    hb_feature_from_string("-kern", -1, &plain[0]);
    hb_feature_from_string("-liga", -1, &plain[1]);
    featureCount = 2;
  }
  hb_shape(font_, buffer, plain, featureCount);
  unsigned count = 0;
  const hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buffer, &count);
  out.resize(count);
  for (unsigned i = 0; i < count; ++i) {
    out[i].glyph = info[i].codepoint;
    out[i].cluster = info[i].cluster;
    out[i].xAdvance = pos[i].x_advance;
    out[i].xOffset = pos[i].x_offset;
    out[i].yOffset = pos[i].y_offset;
  }
  hb_buffer_destroy(buffer);
  return out;
}

}  // namespace gdi32::hb
