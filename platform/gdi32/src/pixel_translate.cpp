// Source-to-destination pixel translation: raw copies, colour tables, colour to monochrome.
#include <cstring>

#include "pixel_translate.h"

namespace winplat::gdi {
namespace {

constexpr size_t kCacheSize = 4096;

bool SamePalette(const std::vector<RGBQUAD> &a, const std::vector<RGBQUAD> &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].rgbRed != b[i].rgbRed || a[i].rgbGreen != b[i].rgbGreen || a[i].rgbBlue != b[i].rgbBlue) return false;
  return true;
}

bool SameMasks(const Surface &a, const Surface &b) {
  uint32_t ma[3], mb[3];
  SurfaceMasks(a, ma);
  SurfaceMasks(b, mb);
  return ma[0] == mb[0] && ma[1] == mb[1] && ma[2] == mb[2];
}

}  // namespace

PixelTranslator::PixelTranslator(const Surface &source, const Surface &dest, const SourceColors &colors,
                                 bool nearestMono)
    : source_(source), dest_(dest), workBytes_(WorkBytes(dest.bitsPerPixel)) {
  int sbpp = source.bitsPerPixel, dbpp = dest.bitsPerPixel;
  destIndexed_ = dbpp <= 8;
  if (sbpp == dbpp) {
    bool raw = false;
    if (sbpp <= 8) raw = SamePalette(source.palette, dest.palette) || (colors.monochromeSource && dbpp == 1);
    else raw = sbpp == 24 || SameMasks(source, dest);
    if (raw) {
      mode_ = Mode::kRaw;
      return;
    }
  }
  if (sbpp <= 8) {
    mode_ = Mode::kTable;
    size_t n = size_t{1} << sbpp;
    table_.resize(n);
    int backgroundIndex = NearestPaletteIndex(source.palette, colors.sourceBackground & 0xFFFFFF);
    for (size_t i = 0; i < n; ++i) {
      COLORREF c;
      if (colors.monochromeSource && sbpp == 1) c = i ? colors.background : colors.foreground;
      else if (i < source.palette.size()) c = RGB(source.palette[i].rgbRed, source.palette[i].rgbGreen, source.palette[i].rgbBlue);
      else c = 0;
      uint32_t raw;
      if (dbpp == 1 && !colors.monochromeSource && !nearestMono) raw = (static_cast<int>(i) == backgroundIndex) ? 1 : 0;
      else raw = ColorToPixel(dest, c & 0xFFFFFF);
      table_[i] = WorkValue(dbpp, raw);
    }
    return;
  }
  if (sbpp != 24) sourceLayout_ = LayoutOf(source);
  if (dbpp != 24 && dbpp > 8) destLayout_ = LayoutOf(dest);
  if (dbpp == 1 && !nearestMono) {
    mode_ = Mode::kToMono;
    backgroundRaw_ = ColorToPixel(source, colors.sourceBackground & 0xFFFFFF);
    return;
  }
  mode_ = Mode::kPacked;
  if (destIndexed_) {
    cacheKey_.assign(kCacheSize, 0xFFFFFFFFu);
    cacheValue_.assign(kCacheSize, 0);
  }
}

uint32_t PixelTranslator::Translate(uint32_t raw) const {
  switch (mode_) {
    case Mode::kRaw: return WorkValue(dest_.bitsPerPixel, raw);
    case Mode::kTable: return raw < table_.size() ? table_[raw] : 0;
    case Mode::kToMono: return raw == backgroundRaw_ ? 0xFF : 0x00;
    case Mode::kPacked: break;
  }
  COLORREF c = source_.bitsPerPixel == 24 ? RGB((raw >> 16) & 0xFF, (raw >> 8) & 0xFF, raw & 0xFF)
                                          : DecodePacked(sourceLayout_, raw);
  if (destIndexed_) {
    size_t slot = (c ^ (c >> 11) ^ (c >> 17)) & (kCacheSize - 1);
    if (cacheKey_[slot] == c) return cacheValue_[slot];
    uint32_t v = WorkValue(dest_.bitsPerPixel, static_cast<uint32_t>(NearestPaletteIndex(dest_.palette, c)));
    cacheKey_[slot] = c;
    cacheValue_[slot] = v;
    return v;
  }
  if (dest_.bitsPerPixel == 24) return static_cast<uint32_t>(GetBValue(c) | (GetGValue(c) << 8) | (GetRValue(c) << 16));
  return EncodePacked(destLayout_, c);
}

void PixelTranslator::Row(int y, int x0, const int *xs, int count, uint8_t *work) const {
  int sbpp = source_.bitsPerPixel;
  if (mode_ == Mode::kRaw && !xs) {
    UnpackRow(source_, y, x0, count, work);
    return;
  }
  const uint8_t *row = source_.Row(y);
  if (mode_ == Mode::kRaw && sbpp == 8) {
    for (int i = 0; i < count; ++i) work[i] = row[xs[i]];
    return;
  }
  if (mode_ == Mode::kRaw && sbpp == 32) {
    for (int i = 0; i < count; ++i) std::memcpy(work + static_cast<size_t>(i) * 4, row + static_cast<size_t>(xs[i]) * 4, 4);
    return;
  }
  if (mode_ == Mode::kRaw && sbpp >= 8) {
    int bytes = sbpp / 8;
    for (int i = 0; i < count; ++i) std::memcpy(work + static_cast<size_t>(i) * bytes, row + static_cast<size_t>(xs[i]) * bytes, bytes);
    return;
  }
  if (mode_ == Mode::kTable && sbpp == 8 && workBytes_ == 1) {
    for (int i = 0; i < count; ++i) work[i] = static_cast<uint8_t>(table_[row[xs ? xs[i] : x0 + i]]);
    return;
  }
  for (int i = 0; i < count; ++i) {
    int x = xs ? xs[i] : x0 + i;
    StoreWork(work + static_cast<size_t>(i) * workBytes_, workBytes_, Translate(ReadPixel(source_, x, y)));
  }
}

}  // namespace winplat::gdi
