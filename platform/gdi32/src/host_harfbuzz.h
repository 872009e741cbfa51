// HarfBuzz shaping of one run of text with a FreeType face. Callers hold the text lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

typedef struct FT_FaceRec_ *FT_Face;
struct hb_font_t;

namespace gdi32::hb {

// One shaped glyph; positions in 26.6 pixels, y offsets upwards; |cluster| indexes the code points.
struct ShapedGlyph {
  unsigned glyph = 0;
  uint32_t cluster = 0;
  long xAdvance = 0;
  long xOffset = 0;
  long yOffset = 0;
};

class ShapingFont {
 public:
  explicit ShapingFont(FT_Face face);  // the face's size must be set first
  ~ShapingFont();
  ShapingFont(const ShapingFont &) = delete;
  ShapingFont &operator=(const ShapingFont &) = delete;
  // Shapes |text|[start, start + length) with the rest of |text| as context. Glyphs come in
  // visual order (right-to-left runs reversed). Scripts that do not need shaping get GDI's plain
  // layout: no kerning and no optional ligatures.
  std::vector<ShapedGlyph> Shape(const std::vector<uint32_t> &text, size_t start, size_t length, bool rtl) const;

 private:
  hb_font_t *font_ = nullptr;
};

}  // namespace gdi32::hb
