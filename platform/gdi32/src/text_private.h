// Internals of the font and text code: face choice, realised fonts, layout and glyph coverage.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "host_freetype.h"
#include "host_harfbuzz.h"
#include "winplat/gdi.h"
#include "winplat/text.h"

namespace gdi32::text {

// Every FreeType, HarfBuzz and font-cache call runs under this lock. It is never held while
// calling into the raster core (DC state, object table, blending), so the two never wait on
// each other.
std::recursive_mutex &TextLock();

// The Windows user-interface faces are narrower than DejaVu Sans and Serif: the condensed cuts
// give their widths (8-point "MS Shell Dlg" has the 6 x 13 dialog base units it has on Windows).
enum class FaceFamily { Sans, SansCondensed, Serif, SerifCondensed, Mono, Cjk };

// What a LOGFONTW is matched to: a family, a style, and the face name GetTextFaceW reports.
struct FaceChoice {
  FaceFamily family = FaceFamily::Sans;
  bool bold = false;
  bool italic = false;
  winplat::wstring faceName;
  BYTE pitchAndFamily = 0;  // FF_* | *_PITCH of the face
};
FaceChoice ChooseFace(const LOGFONTW &lf);

// The families EnumFontFamilies lists, by their Windows names.
struct NamedFamily {
  const char16_t *name;
  FaceFamily family;
};
const std::vector<NamedFamily> &EnumeratedFamilies();
// FF_* | *_PITCH of a family.
BYTE PitchAndFamilyOf(FaceFamily family);

// The font file of a family and style; styles the files lack are synthesised.
struct FaceFile {
  std::string path;
  int index = 0;
  bool syntheticBold = false;
  bool syntheticItalic = false;
};
bool LocateFace(FaceFamily family, bool bold, bool italic, FaceFile *file);

// One face of a realised font at its pixel size.
struct FaceSlot {
  std::unique_ptr<ft::Face> face;
  std::unique_ptr<hb::ShapingFont> shaper;
  bool syntheticBold = false;
  bool syntheticItalic = false;
  int emboldenPx = 0;  // extra advance of a synthetic bold glyph
};

// A font realised for a device scale: faces (0 = the chosen face, then fallbacks for glyphs it
// lacks), metrics in device pixels.
class FontInstance {
 public:
  LOGFONTW logfont{};
  FaceChoice choice;
  double ppemX = 0, ppemY = 0;
  TEXTMETRICW tm{};
  int underlineOffset = 0, underlineSize = 1;  // top of the line below the baseline (downwards)
  int strikeoutOffset = 0, strikeoutSize = 1;  // top of the line, negative above the baseline
  double angle = 0;                            // escapement in radians, counter-clockwise
  // Face |index| (0..FaceCount()-1), loaded on first use; nullptr when it cannot be had.
  FaceSlot *Face(size_t index);
  size_t FaceCount() const { return fallbackFamilies_.size() + 1; }
  // The first face that has a glyph for |codePoint| (0 when none has).
  size_t FaceFor(uint32_t codePoint);
  // Unrotated glyph bitmaps with the origin at (0, 0), cached up to a byte budget.
  std::shared_ptr<const ft::GlyphBitmap> CachedGlyph(size_t faceIndex, unsigned glyph, bool antialias);

  std::vector<std::unique_ptr<FaceSlot>> slots_;
  std::vector<FaceFamily> fallbackFamilies_;
  std::unordered_map<uint64_t, std::shared_ptr<const ft::GlyphBitmap>> glyphs_;
  size_t glyphBytes_ = 0;
};

// A font object: the LOGFONTW it was made from.
class FontObject : public winplat::gdi::GdiObject {
 public:
  explicit FontObject(const LOGFONTW &lf) : GdiObject(winplat::gdi::GdiKind::Font), logfont(lf) {}
  int GetObjectInfo(int size, void *out) const override;
  LOGFONTW logfont;
};
// The LOGFONTW of font handle |font|; false when it is no font.
bool LogFontOf(HGDIOBJ font, LOGFONTW *lf);

// What the text calls need of a DC: its text state, scale and realised font.
struct DcText {
  winplat::gdi::TextState state{};
  double scaleX = 1, scaleY = 1;  // device pixels per logical unit
  std::shared_ptr<FontInstance> font;
  int LogicalX(int device) const;
  int LogicalY(int device) const;
};
// False (last error ERROR_INVALID_HANDLE) for a bad DC. Takes the text lock only to realise the font.
bool LoadDcText(HDC dc, DcText *out);

// Realises |lf| for a DC whose transform makes one logical unit |scaleX| x |scaleY| device pixels.
// nullptr when no face can be loaded.
std::shared_ptr<FontInstance> RealizeFont(const LOGFONTW &lf, double scaleX, double scaleY);
// LOGFONTW of the DC's font for a DC; stock SYSTEM_FONT's when it has none.
LOGFONTW DefaultLogFont();

// A glyph placed on a line: x is the pen position from the line's left end, in device pixels.
struct PlacedGlyph {
  uint8_t face = 0;
  unsigned glyph = 0;
  int x = 0;
  int xOffset = 0;
  int yOffset = 0;  // upwards
  int cluster = 0;  // index of the first UTF-16 unit of the glyph's characters
};
struct TextLayout {
  std::vector<PlacedGlyph> glyphs;  // visual order, left to right
  std::vector<int> advances;        // per UTF-16 unit, logical order, device pixels
  int width = 0;
};
// Lays out |count| units of |text| on one line: fallback faces, bidi levels (base right to left
// with |rtlReading|), shaping. |dx| (device pixels per unit, may be null) replaces the advances.
TextLayout LayoutText(FontInstance &font, const WCHAR *text, size_t count, bool rtlReading, const int *dx);

// An 8-bit coverage mask over device rectangle |box|.
struct CoverageMask {
  RECT box{0, 0, 0, 0};
  int stride = 0;
  std::vector<uint8_t> data;
  bool Empty() const { return box.right <= box.left || box.bottom <= box.top; }
};
// Ink of |layout| with the start of its baseline at device (x, y), along the font's angle, with
// underline and strike-out. Only the part inside |limit| is kept.
void RasterizeText(FontInstance &font, const TextLayout &layout, double x, double y, bool antialias,
                   const RECT &limit, CoverageMask *mask);
// A rectangle of the line's own space (u along the baseline from its start, v downwards) turned by
// |angle| about device (x, y), as a 0/255 mask inside |limit|.
void RasterizeBox(double x, double y, double angle, double u0, double v0, double u1, double v1, const RECT &limit,
                  CoverageMask *mask);

}  // namespace gdi32::text
