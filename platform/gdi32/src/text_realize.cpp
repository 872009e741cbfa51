// Realised fonts: a LOGFONTW at a device scale becomes faces at a pixel size and GDI metrics.
#include <cmath>
#include <cstring>
#include <list>
#include <map>

#include "text_private.h"

namespace gdi32::text {
namespace {

constexpr int kDefaultCellHeight = 16;  // lfHeight 0
constexpr size_t kCachedInstances = 48;
constexpr size_t kGlyphCacheBytes = 2 << 20;
constexpr double kLargestPpem = 3000;
constexpr double kPi = 3.14159265358979323846;

int Round(double v) { return static_cast<int>(std::lround(v)); }

std::unique_ptr<FaceSlot> LoadSlot(FaceFamily family, bool bold, bool italic, double ppemX, double ppemY) {
  FaceFile file;
  if (!LocateFace(family, bold, italic, &file)) return nullptr;
  auto face = ft::Face::Open(file.path, file.index);
  if (!face || !face->SetPixelSize(ppemX, ppemY)) return nullptr;
  auto slot = std::make_unique<FaceSlot>();
  slot->syntheticBold = file.syntheticBold;
  slot->syntheticItalic = file.syntheticItalic;
  if (slot->syntheticBold) slot->emboldenPx = std::max(1, Round(ppemY / 24));
  slot->shaper = std::make_unique<hb::ShapingFont>(face->handle());
  slot->face = std::move(face);
  return slot;
}

void ComputeMetrics(FontInstance *font, const ft::FaceTables &t, double cellHeight) {
  const double sx = font->ppemX / t.unitsPerEm, sy = font->ppemY / t.unitsPerEm;
  TEXTMETRICW &tm = font->tm;
  tm.tmAscent = Round(t.winAscent * sy);
  tm.tmDescent = cellHeight > 0 ? Round(cellHeight) - tm.tmAscent : Round(t.winDescent * sy);
  if (tm.tmDescent < 0) tm.tmDescent = 0;
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max(0, tm.tmHeight - Round(font->ppemY));
  int cellUnits = t.winAscent + t.winDescent;
  int lineUnits = t.hheaAscender - t.hheaDescender + t.hheaLineGap;
  tm.tmExternalLeading = std::max(0, Round((lineUnits - cellUnits) * sy));
  tm.tmAveCharWidth = std::max(1, Round(t.avgCharWidth * sx));
  tm.tmMaxCharWidth = std::max(tm.tmAveCharWidth, Round(t.maxAdvance * sx));
  tm.tmWeight = font->choice.bold ? FW_BOLD : FW_NORMAL;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  WCHAR first = t.firstChar >= 2 ? static_cast<WCHAR>(t.firstChar - 2) : 0;
  tm.tmFirstChar = first;
  tm.tmDefaultChar = static_cast<WCHAR>(first + 1);
  tm.tmBreakChar = 0x20;
  tm.tmLastChar = t.lastChar;
  tm.tmItalic = font->logfont.lfItalic ? 255 : 0;
  tm.tmUnderlined = font->logfont.lfUnderline ? 255 : 0;
  tm.tmStruckOut = font->logfont.lfStrikeOut ? 255 : 0;
  // TMPF_FIXED_PITCH set means a variable-pitch font.
  BYTE pitch = TMPF_TRUETYPE | TMPF_VECTOR | (t.fixedPitch ? 0 : TMPF_FIXED_PITCH);
  tm.tmPitchAndFamily = static_cast<BYTE>((font->choice.pitchAndFamily & 0xF0) | pitch);
  BYTE cs = font->logfont.lfCharSet;
  tm.tmCharSet = (cs == DEFAULT_CHARSET) ? ANSI_CHARSET : cs;

  font->underlineSize = std::max(1, Round(t.underlineThickness * sy));
  font->underlineOffset = std::max(1, Round(-t.underlinePosition * sy - font->underlineSize / 2.0));
  font->strikeoutSize = std::max(1, Round(t.strikeoutSize * sy));
  font->strikeoutOffset = -Round(t.strikeoutPosition * sy);
}

struct CacheKey {
  LOGFONTW lf;
  long x, y;  // scale, in 1/4096
  bool operator<(const CacheKey &o) const {
    if (x != o.x) return x < o.x;
    if (y != o.y) return y < o.y;
    return std::memcmp(&lf, &o.lf, sizeof lf) < 0;
  }
};

}  // namespace

std::recursive_mutex &TextLock() {
  static std::recursive_mutex lock;
  return lock;
}

FaceSlot *FontInstance::Face(size_t index) {
  if (index >= FaceCount()) return nullptr;
  if (slots_.size() < FaceCount()) slots_.resize(FaceCount());
  if (!slots_[index]) {
    if (index == 0) return nullptr;
    slots_[index] = LoadSlot(fallbackFamilies_[index - 1], choice.bold, choice.italic, ppemX, ppemY);
    if (!slots_[index]) {
      fallbackFamilies_.erase(fallbackFamilies_.begin() + static_cast<ptrdiff_t>(index) - 1);
      slots_.erase(slots_.begin() + static_cast<ptrdiff_t>(index));
      return index < FaceCount() ? Face(index) : nullptr;
    }
  }
  return slots_[index].get();
}

size_t FontInstance::FaceFor(uint32_t codePoint) {
  for (size_t i = 0; i < FaceCount(); ++i) {
    FaceSlot *slot = Face(i);
    if (slot && slot->face->GlyphIndex(codePoint) != 0) return i;
  }
  return 0;
}

std::shared_ptr<const ft::GlyphBitmap> FontInstance::CachedGlyph(size_t faceIndex, unsigned glyph, bool antialias) {
  uint64_t key = (static_cast<uint64_t>(faceIndex) << 40) | (static_cast<uint64_t>(antialias) << 32) | glyph;
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  FaceSlot *slot = Face(faceIndex);
  if (!slot) return nullptr;
  ft::GlyphOptions options;
  options.antialias = antialias;
  options.embolden = slot->syntheticBold;
  options.emboldenPx = slot->emboldenPx;
  options.oblique = slot->syntheticItalic;
  auto bitmap = std::make_shared<ft::GlyphBitmap>();
  if (!slot->face->Render(glyph, 0, 0, options, bitmap.get())) *bitmap = ft::GlyphBitmap();
  // Large glyphs (a watermark's) fill the budget at once: the cache starts again.
  size_t bytes = bitmap->coverage.size() + sizeof(ft::GlyphBitmap);
  if (glyphBytes_ + bytes > kGlyphCacheBytes) {
    glyphs_.clear();
    glyphBytes_ = 0;
  }
  glyphBytes_ += bytes;
  glyphs_[key] = bitmap;
  return bitmap;
}

LOGFONTW DefaultLogFont() {
  LOGFONTW lf{};
  lf.lfHeight = 16;
  lf.lfWeight = FW_BOLD;
  std::memcpy(lf.lfFaceName, u"System", sizeof(u"System"));
  return lf;
}

std::shared_ptr<FontInstance> RealizeFont(const LOGFONTW &lf, double scaleX, double scaleY) {
  static std::map<CacheKey, std::shared_ptr<FontInstance>> cache;
  static std::list<CacheKey> order;  // most recent first
  scaleX = std::fabs(scaleX) > 0 ? std::fabs(scaleX) : 1.0;
  scaleY = std::fabs(scaleY) > 0 ? std::fabs(scaleY) : 1.0;
  CacheKey key{};
  std::memcpy(&key.lf, &lf, sizeof lf);
  key.x = std::lround(scaleX * 4096);
  key.y = std::lround(scaleY * 4096);
  auto hit = cache.find(key);
  if (hit != cache.end()) {
    for (auto it = order.begin(); it != order.end(); ++it) {
      if (!(*it < key) && !(key < *it)) {
        order.splice(order.begin(), order, it);
        break;
      }
    }
    return hit->second;
  }

  auto font = std::make_shared<FontInstance>();
  font->logfont = lf;
  font->choice = ChooseFace(lf);
  // The face's size first needs its tables: open it at a nominal size.
  auto slot = LoadSlot(font->choice.family, font->choice.bold, font->choice.italic, 16, 16);
  if (!slot && font->choice.family != FaceFamily::SansCondensed) {
    font->choice.family = FaceFamily::SansCondensed;
    slot = LoadSlot(FaceFamily::SansCondensed, font->choice.bold, font->choice.italic, 16, 16);
  }
  if (!slot) return nullptr;
  const ft::FaceTables &t = slot->face->tables();
  double cellUnits = std::max(1, t.winAscent + t.winDescent);
  double cellHeight = 0;
  if (lf.lfHeight < 0) {
    font->ppemY = std::max(1.0, std::round(-static_cast<double>(lf.lfHeight) * scaleY));
  } else {
    cellHeight = std::max(1.0, std::round((lf.lfHeight ? lf.lfHeight : kDefaultCellHeight) * scaleY));
    font->ppemY = cellHeight * t.unitsPerEm / cellUnits;
  }
  font->ppemX = font->ppemY;
  if (lf.lfWidth != 0) {
    double width = std::max(1.0, std::round(std::fabs(static_cast<double>(lf.lfWidth)) * scaleX));
    font->ppemX = width * t.unitsPerEm / t.avgCharWidth;
  }
  // Sizes past what any page needs are held at a size the glyph bitmaps can afford.
  font->ppemX = std::min(font->ppemX, kLargestPpem);
  font->ppemY = std::min(font->ppemY, kLargestPpem);
  if (cellHeight > kLargestPpem) cellHeight = std::round(kLargestPpem * cellUnits / t.unitsPerEm);
  if (!slot->face->SetPixelSize(font->ppemX, font->ppemY)) return nullptr;
  slot->shaper = std::make_unique<hb::ShapingFont>(slot->face->handle());
  if (slot->syntheticBold) slot->emboldenPx = std::max(1, Round(font->ppemY / 24));
  ComputeMetrics(font.get(), t, cellHeight);
  font->slots_.push_back(std::move(slot));
  // Glyphs the face lacks (Hebrew and Arabic in the serif and mono faces, CJK everywhere) come
  // from the sans face of the same width, then the CJK face.
  const FaceFamily family = font->choice.family;
  const bool narrow = family == FaceFamily::SansCondensed || family == FaceFamily::SerifCondensed ||
                      family == FaceFamily::Cjk;
  const FaceFamily sans = narrow ? FaceFamily::SansCondensed : FaceFamily::Sans;
  if (family != sans) font->fallbackFamilies_.push_back(sans);
  if (family != FaceFamily::Cjk) font->fallbackFamilies_.push_back(FaceFamily::Cjk);
  // In the compatible graphics mode the characters turn with the baseline: escapement rules.
  font->angle = std::fmod(static_cast<double>(lf.lfEscapement), 3600.0) * kPi / 1800.0;

  cache[key] = font;
  order.push_front(key);
  while (order.size() > kCachedInstances) {
    cache.erase(order.back());
    order.pop_back();
  }
  return font;
}

}  // namespace gdi32::text
