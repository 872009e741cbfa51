// FreeType primitives for the text code: font files, faces at a pixel size, glyph rasterisation.
// Not thread-safe: callers hold the text lock (TextLock in text_private.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

typedef struct FT_FaceRec_ *FT_Face;

namespace gdi32::ft {

// What the tables of a face say, in font units.
struct FaceTables {
  int unitsPerEm = 2048;
  int winAscent = 0;
  int winDescent = 0;
  int hheaAscender = 0;
  int hheaDescender = 0;  // negative below the baseline
  int hheaLineGap = 0;
  int avgCharWidth = 0;
  int maxAdvance = 0;
  int underlinePosition = 0;  // top of the underline, negative below the baseline
  int underlineThickness = 0;
  int strikeoutPosition = 0;
  int strikeoutSize = 0;
  int weightClass = 400;
  uint32_t codePageRange1 = 0;
  uint16_t firstChar = 0x20;
  uint16_t lastChar = 0xFFFD;
  bool fixedPitch = false;
  bool italic = false;
  std::string familyName;
};

struct GlyphOptions {
  bool antialias = true;
  bool hinting = true;
  bool embolden = false;  // widen by |emboldenPx| (synthetic bold)
  double emboldenPx = 1.0;
  bool oblique = false;  // synthetic italic
  bool rotate = false;
  double cosA = 1.0, sinA = 0.0;  // counter-clockwise rotation as seen on the screen
};

// An 8-bit coverage image of one glyph; (left, top) is its top-left pixel in device space.
struct GlyphBitmap {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;
};

class Face {
 public:
  // Opens face |index| of the font file at |path|; the file is read once and shared.
  static std::unique_ptr<Face> Open(const std::string &path, int index);
  ~Face();
  Face(const Face &) = delete;
  Face &operator=(const Face &) = delete;

  const FaceTables &tables() const { return tables_; }
  FT_Face handle() const { return face_; }
  bool SetPixelSize(double ppemX, double ppemY);
  unsigned GlyphIndex(uint32_t codePoint) const;
  // Hinted advance width in 26.6 pixels at the current size.
  long Advance26(unsigned glyph);
  // Left bearing and black-box width in 26.6 pixels (hinted).
  bool BlackBox26(unsigned glyph, long *leftBearing, long *width);
  // Renders |glyph| with its origin at device point (x, y) (y grows downwards).
  bool Render(unsigned glyph, double x, double y, const GlyphOptions &options, GlyphBitmap *out);

 private:
  Face() = default;
  std::shared_ptr<std::vector<uint8_t>> data_;
  FT_Face face_ = nullptr;
  FaceTables tables_;
  std::unordered_map<unsigned, long> advances_;
};

}  // namespace gdi32::ft
