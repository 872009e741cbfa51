// FreeType host calls: reading font files, face tables, sizes, hinted advances and glyph bitmaps.
#include "host_freetype.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

namespace gdi32::ft {
namespace {

FT_Library Library() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return static_cast<FT_Library>(nullptr);
    return lib;
  }();
  return library;
}

std::shared_ptr<std::vector<uint8_t>> ReadFontFile(const std::string &path) {
  static std::map<std::string, std::shared_ptr<std::vector<uint8_t>>> files;
  auto it = files.find(path);
  if (it != files.end()) return it->second;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  auto data = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                     std::istreambuf_iterator<char>());
  if (data->empty()) return nullptr;
  files[path] = data;
  return data;
}

void ReadTables(FT_Face face, FaceTables *t) {
  t->unitsPerEm = face->units_per_EM ? face->units_per_EM : 2048;
  t->hheaAscender = face->ascender;
  t->hheaDescender = face->descender;
  t->hheaLineGap = face->height - (face->ascender - face->descender);
  t->maxAdvance = face->max_advance_width;
  t->underlinePosition = face->underline_position;
  t->underlineThickness = face->underline_thickness;
  t->fixedPitch = FT_IS_FIXED_WIDTH(face);
  t->italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  t->familyName = face->family_name ? face->family_name : "";
  auto *hhea = static_cast<TT_HoriHeader *>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  if (hhea) t->hheaLineGap = hhea->Line_Gap;
  auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFF) {
    t->winAscent = os2->usWinAscent;
    t->winDescent = os2->usWinDescent;
    t->avgCharWidth = os2->xAvgCharWidth;
    t->strikeoutPosition = os2->yStrikeoutPosition;
    t->strikeoutSize = os2->yStrikeoutSize;
    t->weightClass = os2->usWeightClass;
    t->codePageRange1 = os2->ulCodePageRange1;
    t->firstChar = os2->usFirstCharIndex;
    t->lastChar = os2->usLastCharIndex;
  }
  if (t->winAscent + t->winDescent <= 0) {
    t->winAscent = face->ascender;
    t->winDescent = -face->descender;
  }
  if (t->avgCharWidth <= 0) t->avgCharWidth = t->unitsPerEm / 2;
  if (t->strikeoutSize <= 0) {
    t->strikeoutSize = t->underlineThickness > 0 ? t->underlineThickness : t->unitsPerEm / 20;
    t->strikeoutPosition = t->winAscent / 3;
  }
  if (t->underlineThickness <= 0) t->underlineThickness = t->unitsPerEm / 20;
}

FT_Int32 LoadFlags(const GlyphOptions &o) {
  FT_Int32 flags = FT_LOAD_NO_BITMAP;
  if (!o.hinting) return flags | FT_LOAD_NO_HINTING;
  return flags | (o.antialias ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
}

}  // namespace

std::unique_ptr<Face> Face::Open(const std::string &path, int index) {
  FT_Library lib = Library();
  if (!lib) return nullptr;
  auto data = ReadFontFile(path);
  if (!data) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(lib, data->data(), static_cast<FT_Long>(data->size()), index, &face) != 0) return nullptr;
  if (!FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    return nullptr;
  }
  std::unique_ptr<Face> result(new Face());
  result->data_ = std::move(data);
  result->face_ = face;
  ReadTables(face, &result->tables_);
  return result;
}

Face::~Face() {
  if (face_) FT_Done_Face(face_);
}

bool Face::SetPixelSize(double ppemX, double ppemY) {
  advances_.clear();
  auto x = static_cast<FT_F26Dot6>(std::lround(ppemX * 64));
  auto y = static_cast<FT_F26Dot6>(std::lround(ppemY * 64));
  if (x < 64) x = 64;
  if (y < 64) y = 64;
  return FT_Set_Char_Size(face_, x, y, 72, 72) == 0;
}

unsigned Face::GlyphIndex(uint32_t codePoint) const { return FT_Get_Char_Index(face_, codePoint); }

long Face::Advance26(unsigned glyph) {
  auto it = advances_.find(glyph);
  if (it != advances_.end()) return it->second;
  long advance = 0;
  if (FT_Load_Glyph(face_, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) advance = face_->glyph->advance.x;
  advances_[glyph] = advance;
  return advance;
}

bool Face::BlackBox26(unsigned glyph, long *leftBearing, long *width) {
  if (FT_Load_Glyph(face_, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return false;
  *leftBearing = face_->glyph->metrics.horiBearingX;
  *width = face_->glyph->metrics.width;
  return true;
}

bool Face::Render(unsigned glyph, double x, double y, const GlyphOptions &options, GlyphBitmap *out) {
  GlyphOptions o = options;
  if (o.rotate) o.hinting = false;
  if (FT_Load_Glyph(face_, glyph, LoadFlags(o)) != 0) return false;
  FT_GlyphSlot slot = face_->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  FT_Outline *outline = &slot->outline;
  if (o.embolden) {
    auto strength = static_cast<FT_Pos>(std::lround(o.emboldenPx * 64));
    FT_Outline_EmboldenXY(outline, strength, strength / 2);
    FT_Outline_Translate(outline, strength / 2, 0);  // grow to the right, into the extra advance
  }
  if (o.oblique) {
    FT_Matrix shear = {0x10000, 0x0366A, 0, 0x10000};
    FT_Outline_Transform(outline, &shear);
  }
  if (o.rotate) {
    FT_Matrix rot = {static_cast<FT_Fixed>(std::lround(o.cosA * 65536)),
                     static_cast<FT_Fixed>(std::lround(-o.sinA * 65536)),
                     static_cast<FT_Fixed>(std::lround(o.sinA * 65536)),
                     static_cast<FT_Fixed>(std::lround(o.cosA * 65536))};
    FT_Outline_Transform(outline, &rot);
  }
  double ix = std::floor(x), iy = std::floor(y);
  FT_Outline_Translate(outline, static_cast<FT_Pos>(std::lround((x - ix) * 64)),
                       -static_cast<FT_Pos>(std::lround((y - iy) * 64)));
  if (FT_Render_Glyph(slot, o.antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return false;
  const FT_Bitmap &bm = slot->bitmap;
  out->left = static_cast<int>(ix) + slot->bitmap_left;
  out->top = static_cast<int>(iy) - slot->bitmap_top;
  out->width = static_cast<int>(bm.width);
  out->height = static_cast<int>(bm.rows);
  out->coverage.assign(static_cast<size_t>(out->width) * out->height, 0);
  for (int row = 0; row < out->height; ++row) {
    const unsigned char *src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
    uint8_t *dst = out->coverage.data() + static_cast<size_t>(row) * out->width;
    if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
      for (int col = 0; col < out->width; ++col) dst[col] = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
    } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
      int levels = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
      for (int col = 0; col < out->width; ++col) dst[col] = static_cast<uint8_t>(src[col] * 255 / levels);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace gdi32::ft
