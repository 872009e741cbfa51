// The blit core: clipping, stretching and flipping, colour translation and the ROP3 per row.
#include <algorithm>
#include <cstring>
#include <optional>

#include "pixel_translate.h"

namespace winplat::gdi {
namespace {

RECT IntersectRects(const RECT &a, const RECT &b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) r = RECT{0, 0, 0, 0};
  return r;
}
bool IsEmpty(const RECT &r) { return r.left >= r.right || r.top >= r.bottom; }

// Which source column (or row) each destination column takes, nearest pixel; -1 outside the
// source surface. Only the destination columns [begin, begin + size) that can show are mapped;
// [first, last) of them hit the source.
struct AxisMap {
  int begin = 0;
  std::vector<int> nearest;
  std::vector<int> boxStart;  // box modes: the source range [boxStart, boxEnd) of each column
  std::vector<int> boxEnd;
  int first = 0;
  int last = 0;
  const int *Nearest(int i) const { return &nearest[static_cast<size_t>(i - begin)]; }
  int BoxStart(int i) const { return boxStart[static_cast<size_t>(i - begin)]; }
  int BoxEnd(int i) const { return boxEnd[static_cast<size_t>(i - begin)]; }
};

AxisMap MapAxis(int destSize, int visibleBegin, int visibleEnd, int srcStart, int srcSize, bool mirror, int srcLimit,
                bool boxes) {
  AxisMap map;
  map.begin = visibleBegin;
  size_t count = static_cast<size_t>(std::max(0, visibleEnd - visibleBegin));
  map.nearest.resize(count);
  if (boxes) {
    map.boxStart.resize(count);
    map.boxEnd.resize(count);
  }
  map.first = visibleEnd;
  map.last = visibleBegin;
  for (int i = visibleBegin; i < visibleEnd; ++i) {
    int64_t m = (int64_t{2} * i + 1) * srcSize / (int64_t{2} * destSize);
    int64_t s = mirror ? int64_t{srcStart} + srcSize - 1 - m : int64_t{srcStart} + m;
    bool inside = s >= 0 && s < srcLimit;
    size_t k = static_cast<size_t>(i - visibleBegin);
    map.nearest[k] = inside ? static_cast<int>(s) : -1;
    if (inside) {
      map.first = std::min(map.first, i);
      map.last = std::max(map.last, i + 1);
    }
    if (boxes) {
      int64_t a = int64_t{i} * srcSize / destSize;
      int64_t b = std::max(a + 1, int64_t{i + 1} * srcSize / destSize);
      int64_t lo = mirror ? int64_t{srcStart} + srcSize - b : int64_t{srcStart} + a;
      int64_t hi = mirror ? int64_t{srcStart} + srcSize - a : int64_t{srcStart} + b;
      map.boxStart[k] = static_cast<int>(std::clamp<int64_t>(lo, 0, srcLimit));
      map.boxEnd[k] = static_cast<int>(std::clamp<int64_t>(hi, 0, srcLimit));
    }
  }
  if (map.first >= map.last) map.first = map.last = visibleBegin;
  return map;
}

// A copy of |rect| of |source| (clipped to it) for copies within one surface; |offset| is where
// the copy's (0,0) was.
std::shared_ptr<Surface> CopyArea(const Surface &source, RECT rect, POINT *offset) {
  rect = IntersectRects(rect, RECT{0, 0, source.width, source.height});
  auto copy = std::make_shared<Surface>();
  copy->palette = source.palette;
  copy->redMask = source.redMask;
  copy->greenMask = source.greenMask;
  copy->blueMask = source.blueMask;
  if (IsEmpty(rect) || !AllocateSurface(copy.get(), rect.right - rect.left, rect.bottom - rect.top, source.bitsPerPixel))
    return nullptr;
  std::vector<uint8_t> work(static_cast<size_t>(copy->width) * WorkBytes(source.bitsPerPixel));
  for (int y = 0; y < copy->height; ++y) {
    UnpackRow(source, rect.top + y, rect.left, copy->width, work.data());
    PackRow(*copy, y, 0, copy->width, work.data());
  }
  *offset = POINT{rect.left, rect.top};
  return copy;
}

void CombineBytes(uint8_t *acc, const uint8_t *in, size_t n, bool andMode) {
  if (andMode)
    for (size_t i = 0; i < n; ++i) acc[i] &= in[i];
  else
    for (size_t i = 0; i < n; ++i) acc[i] |= in[i];
}

// A stretched source row in work format where several source pixels fall on one destination
// pixel: BLACKONWHITE ANDs them, WHITEONBLACK ORs them, HALFTONE averages their colours.
class BoxSampler {
 public:
  BoxSampler(const Surface &source, const Surface &dest, const PixelTranslator &translator, const AxisMap &cols,
             const AxisMap &rows, int mode)
      : source_(source), dest_(dest), translator_(translator), cols_(cols), rows_(rows), mode_(mode),
        wb_(WorkBytes(dest.bitsPerPixel)) {}

  void Row(int destRow, int firstCol, int count, uint8_t *out) {
    int ra = rows_.BoxStart(destRow), rb = rows_.BoxEnd(destRow);
    if (rb <= ra) {
      ra = *rows_.Nearest(destRow);
      rb = ra + 1;
    }
    int lo = cols_.BoxStart(firstCol), hi = lo;
    for (int i = firstCol; i < firstCol + count; ++i) {
      lo = std::min(lo, cols_.BoxStart(i));
      hi = std::max(hi, cols_.BoxEnd(i));
    }
    if (mode_ == HALFTONE) {
      Average(ra, rb, firstCol, count, out);
      return;
    }
    bool andMode = mode_ == BLACKONWHITE;
    line_.resize(static_cast<size_t>(hi - lo) * wb_);
    acc_.resize(static_cast<size_t>(count) * wb_);
    for (int r = ra; r < rb; ++r) {
      translator_.Row(r, lo, nullptr, hi - lo, line_.data());
      for (int i = 0; i < count; ++i) {
        int a = cols_.BoxStart(firstCol + i), b = cols_.BoxEnd(firstCol + i);
        if (b <= a) {
          a = *cols_.Nearest(firstCol + i);
          b = a + 1;
        }
        uint8_t *dst = (r == ra ? out : acc_.data()) + static_cast<size_t>(i) * wb_;
        std::memcpy(dst, line_.data() + static_cast<size_t>(a - lo) * wb_, static_cast<size_t>(wb_));
        for (int c = a + 1; c < b; ++c) CombineBytes(dst, line_.data() + static_cast<size_t>(c - lo) * wb_, static_cast<size_t>(wb_), andMode);
      }
      if (r != ra) CombineBytes(out, acc_.data(), acc_.size(), andMode);
    }
  }

 private:
  void Average(int ra, int rb, int firstCol, int count, uint8_t *out) {
    for (int i = 0; i < count; ++i) {
      int a = cols_.BoxStart(firstCol + i), b = cols_.BoxEnd(firstCol + i);
      if (b <= a) {
        a = *cols_.Nearest(firstCol + i);
        b = a + 1;
      }
      uint64_t sr = 0, sg = 0, sb = 0, n = 0;
      for (int y = ra; y < rb; ++y)
        for (int x = a; x < b; ++x) {
          COLORREF c = PixelToColor(source_, ReadPixel(source_, x, y));
          sr += GetRValue(c);
          sg += GetGValue(c);
          sb += GetBValue(c);
          ++n;
        }
      COLORREF avg = n ? RGB((sr + n / 2) / n, (sg + n / 2) / n, (sb + n / 2) / n) : 0;
      StoreWork(out + static_cast<size_t>(i) * wb_, wb_, WorkValue(dest_.bitsPerPixel, ColorToPixel(dest_, avg)));
    }
  }

  const Surface &source_;
  const Surface &dest_;
  const PixelTranslator &translator_;
  const AxisMap &cols_;
  const AxisMap &rows_;
  int mode_;
  int wb_;
  std::vector<uint8_t> line_, acc_;
};

}  // namespace

bool RasterBlit(const BlitRequest &request) {
  if (!request.dest || !request.dest->bits) return false;
  Surface &dest = *request.dest;
  const uint8_t rop = request.rop;
  const bool useSource = Rop3UsesSource(rop);
  const bool usePattern = Rop3UsesPattern(rop);
  if (useSource && (!request.source || !request.source->bits)) return false;
  if (usePattern && (!request.brush || request.brush->IsNull())) return true;  // a NULL brush paints nothing

  RECT area = IntersectRects(request.destRect, RECT{0, 0, dest.width, dest.height});
  if (IsEmpty(area)) return true;
  const int destWidth = request.destRect.right - request.destRect.left;
  const int destHeight = request.destRect.bottom - request.destRect.top;

  const Surface *source = useSource ? request.source : nullptr;
  RECT sourceRect = request.sourceRect;
  std::shared_ptr<Surface> overlapCopy;
  if (source && source->bits == dest.bits) {
    POINT offset;
    overlapCopy = CopyArea(*source, sourceRect, &offset);
    if (!overlapCopy) return true;
    sourceRect.left -= offset.x;
    sourceRect.right -= offset.x;
    sourceRect.top -= offset.y;
    sourceRect.bottom -= offset.y;
    source = overlapCopy.get();
  }

  AxisMap cols, rows;
  bool stretched = false, boxes = false;
  if (source) {
    int sw = sourceRect.right - sourceRect.left, sh = sourceRect.bottom - sourceRect.top;
    if (sw <= 0 || sh <= 0) return true;
    stretched = sw != destWidth || sh != destHeight;
    boxes = stretched && request.stretchMode != COLORONCOLOR && (sw > destWidth || sh > destHeight) &&
            (request.stretchMode == BLACKONWHITE || request.stretchMode == WHITEONBLACK || request.stretchMode == HALFTONE);
    cols = MapAxis(destWidth, area.left - request.destRect.left, area.right - request.destRect.left, sourceRect.left, sw,
                   request.mirrorX, source->width, boxes);
    rows = MapAxis(destHeight, area.top - request.destRect.top, area.bottom - request.destRect.top, sourceRect.top, sh,
                   request.mirrorY, source->height, boxes);
    area = IntersectRects(area, RECT{request.destRect.left + cols.first, request.destRect.top + rows.first,
                                     request.destRect.left + cols.last, request.destRect.top + rows.last});
    if (IsEmpty(area)) return true;
  }

  std::vector<RECT> pieces;
  if (request.clip) pieces = request.clip->Intersect(area).Rects();
  else pieces.push_back(area);
  if (pieces.empty()) return true;

  const int bpp = dest.bitsPerPixel;
  const int wb = WorkBytes(bpp);
  std::optional<PixelTranslator> translator;
  if (source) translator.emplace(*source, dest, request.colors);
  std::optional<BoxSampler> sampler;
  if (boxes) sampler.emplace(*source, dest, *translator, cols, rows, request.stretchMode);
  const bool rawRows = source && translator->IsRaw() && !stretched && !request.mirrorX && source->bitsPerPixel >= 8;
  const bool patternMask = usePattern && request.brush->HasMask();
  const bool masked = request.colorKey || patternMask;
  uint32_t keyRaw = source && request.colorKey ? ColorToPixel(*source, request.keyColor & 0xFFFFFF) : 0;

  int maxWidth = 0;
  for (const RECT &r : pieces) maxWidth = std::max(maxWidth, static_cast<int>(r.right - r.left));
  std::vector<uint8_t> srcWork(static_cast<size_t>(maxWidth) * wb), patWork(srcWork.size()), dstWork(srcWork.size());
  std::vector<uint8_t> mask(masked ? static_cast<size_t>(maxWidth) : 0), keyMask(mask.size());

  for (const RECT &piece : pieces) {
    const int x = piece.left, n = piece.right - piece.left;
    const int col0 = x - request.destRect.left;
    for (int y = piece.top; y < piece.bottom; ++y) {
      const uint8_t *s = nullptr;
      int sy = 0;
      if (source) {
        sy = *rows.Nearest(y - request.destRect.top);
        const int *xs = cols.Nearest(col0);
        if (boxes) {
          sampler->Row(y - request.destRect.top, col0, n, srcWork.data());
          s = srcWork.data();
        } else if (rawRows) {
          s = source->Row(sy) + static_cast<size_t>(xs[0]) * wb;
        } else {
          translator->Row(sy, xs[0], stretched || request.mirrorX ? xs : nullptr, n, srcWork.data());
          s = srcWork.data();
        }
        if (request.colorKey)
          for (int i = 0; i < n; ++i) keyMask[static_cast<size_t>(i)] = ReadPixel(*source, xs[i], sy) != keyRaw;
      }
      const uint8_t *p = nullptr;
      if (usePattern) {
        request.brush->FillRow(y, x, n, request.brushOrigin, patWork.data(), patternMask ? mask.data() : nullptr);
        p = patWork.data();
      }
      if (masked) {
        if (!patternMask) std::memcpy(mask.data(), keyMask.data(), static_cast<size_t>(n));
        else if (request.colorKey)
          for (int i = 0; i < n; ++i) mask[static_cast<size_t>(i)] = mask[static_cast<size_t>(i)] && keyMask[static_cast<size_t>(i)];
      }
      const size_t bytes = static_cast<size_t>(n) * wb;
      if (bpp >= 8 && !masked) {
        uint8_t *d = dest.Row(y) + static_cast<size_t>(x) * wb;
        if (rop == 0xCC) std::memmove(d, s, bytes);
        else if (rop == 0xF0 && request.brush->IsSolid()) FillWork(d, n, wb, request.brush->SolidValue());
        else if (rop == 0x00) std::memset(d, 0, bytes);
        else if (rop == 0xFF) std::memset(d, 0xFF, bytes);
        else Rop3Bytes(rop, d, s, p, bytes);
        continue;
      }
      UnpackRow(dest, y, x, n, dstWork.data());
      Rop3Bytes(rop, dstWork.data(), s, p, bytes);
      if (masked) PackRowMasked(dest, y, x, n, dstWork.data(), mask.data());
      else PackRow(dest, y, x, n, dstWork.data());
    }
  }
  return true;
}

bool RasterAlphaBlend(Surface &dest, const RECT &destRect, const Surface &source, const RECT &sourceRect,
                      BLENDFUNCTION blend, const Region *clip) {
  if (!dest.bits || !source.bits) return false;
  int dw = destRect.right - destRect.left, dh = destRect.bottom - destRect.top;
  int sw = sourceRect.right - sourceRect.left, sh = sourceRect.bottom - sourceRect.top;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return true;
  RECT area = IntersectRects(destRect, RECT{0, 0, dest.width, dest.height});
  if (IsEmpty(area)) return true;
  AxisMap cols = MapAxis(dw, area.left - destRect.left, area.right - destRect.left, sourceRect.left, sw, false,
                         source.width, false);
  AxisMap rows = MapAxis(dh, area.top - destRect.top, area.bottom - destRect.top, sourceRect.top, sh, false,
                         source.height, false);
  area = IntersectRects(area, RECT{destRect.left + cols.first, destRect.top + rows.first, destRect.left + cols.last,
                                   destRect.top + rows.last});
  if (IsEmpty(area)) return true;
  std::vector<RECT> pieces = clip ? clip->Intersect(area).Rects() : std::vector<RECT>{area};
  const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) && source.bitsPerPixel == 32;
  const uint32_t constant = blend.SourceConstantAlpha;
  for (const RECT &piece : pieces)
    for (int y = piece.top; y < piece.bottom; ++y) {
      int sy = *rows.Nearest(y - destRect.top);
      for (int x = piece.left; x < piece.right; ++x) {
        int sx = *cols.Nearest(x - destRect.left);
        uint32_t raw = ReadPixel(source, sx, sy);
        COLORREF s = PixelToColor(source, raw);
        COLORREF d = PixelToColor(dest, ReadPixel(dest, x, y));
        uint32_t out[3];
        uint32_t sc[3] = {GetRValue(s), GetGValue(s), GetBValue(s)}, dc[3] = {GetRValue(d), GetGValue(d), GetBValue(d)};
        if (perPixel) {
          uint32_t alpha = ((raw >> 24) * constant + 127) / 255;
          for (int i = 0; i < 3; ++i)
            out[i] = std::min<uint32_t>(255, (sc[i] * constant + 127) / 255 + (dc[i] * (255 - alpha) + 127) / 255);
        } else {
          for (int i = 0; i < 3; ++i) out[i] = (sc[i] * constant + dc[i] * (255 - constant) + 127) / 255;
        }
        WritePixel(dest, x, y, ColorToPixel(dest, RGB(out[0], out[1], out[2])));
      }
    }
  return true;
}

void RasterBlendCoverage(Surface &dest, const RECT &box, const uint8_t *coverage, int coverageStride, COLORREF color,
                         const Region *clip) {
  if (!dest.bits || !coverage) return;
  RECT area = IntersectRects(box, RECT{0, 0, dest.width, dest.height});
  if (IsEmpty(area)) return;
  std::vector<RECT> pieces = clip ? clip->Intersect(area).Rects() : std::vector<RECT>{area};
  color &= 0xFFFFFF;
  const uint32_t solid = ColorToPixel(dest, color);
  const uint32_t cr = GetRValue(color), cg = GetGValue(color), cb = GetBValue(color);
  for (const RECT &piece : pieces)
    for (int y = piece.top; y < piece.bottom; ++y) {
      const uint8_t *cov = coverage + static_cast<ptrdiff_t>(y - box.top) * coverageStride - box.left;
      for (int x = piece.left; x < piece.right; ++x) {
        uint32_t a = cov[x];
        if (!a) continue;
        if (a == 255 || dest.bitsPerPixel == 1) {
          if (a >= 128) WritePixel(dest, x, y, solid);
          continue;
        }
        COLORREF d = PixelToColor(dest, ReadPixel(dest, x, y));
        COLORREF out = RGB((cr * a + GetRValue(d) * (255 - a) + 127) / 255, (cg * a + GetGValue(d) * (255 - a) + 127) / 255,
                           (cb * a + GetBValue(d) * (255 - a) + 127) / 255);
        WritePixel(dest, x, y, ColorToPixel(dest, out));
      }
    }
}

}  // namespace winplat::gdi
