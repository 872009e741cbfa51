// Glyph coverage: a laid-out line becomes one 8-bit mask in device space, turned by its angle.
#include <algorithm>
#include <cmath>

#include "text_private.h"

namespace gdi32::text {
namespace {

struct Box {
  double x, y, angle, u0, v0, u1, v1;
};

RECT Intersect(const RECT &a, const RECT &b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

void Include(RECT *bounds, bool *any, LONG left, LONG top, LONG right, LONG bottom) {
  if (right <= left || bottom <= top) return;
  if (!*any) {
    *bounds = RECT{left, top, right, bottom};
    *any = true;
    return;
  }
  bounds->left = std::min(bounds->left, left);
  bounds->top = std::min(bounds->top, top);
  bounds->right = std::max(bounds->right, right);
  bounds->bottom = std::max(bounds->bottom, bottom);
}

RECT BoxBounds(const Box &b) {
  double c = std::cos(b.angle), s = std::sin(b.angle);
  double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
  for (double u : {b.u0, b.u1}) {
    for (double v : {b.v0, b.v1}) {
      double px = b.x + u * c + v * s, py = b.y - u * s + v * c;
      minX = std::min(minX, px), maxX = std::max(maxX, px);
      minY = std::min(minY, py), maxY = std::max(maxY, py);
    }
  }
  return RECT{static_cast<LONG>(std::floor(minX)), static_cast<LONG>(std::floor(minY)),
              static_cast<LONG>(std::ceil(maxX)), static_cast<LONG>(std::ceil(maxY))};
}

// Pixels whose centres lie inside the turned rectangle.
void FillBox(const Box &b, CoverageMask *mask) {
  RECT area = Intersect(BoxBounds(b), mask->box);
  double c = std::cos(b.angle), s = std::sin(b.angle);
  for (LONG py = area.top; py < area.bottom; ++py) {
    for (LONG px = area.left; px < area.right; ++px) {
      double dx = px + 0.5 - b.x, dy = py + 0.5 - b.y;
      double u = dx * c - dy * s, v = dx * s + dy * c;
      if (u >= b.u0 && u < b.u1 && v >= b.v0 && v < b.v1) {
        mask->data[static_cast<size_t>(py - mask->box.top) * mask->stride + (px - mask->box.left)] = 255;
      }
    }
  }
}

void Allocate(const RECT &box, CoverageMask *mask) {
  mask->box = box;
  mask->stride = std::max<LONG>(0, box.right - box.left);
  mask->data.assign(static_cast<size_t>(mask->stride) * std::max<LONG>(0, box.bottom - box.top), 0);
}

}  // namespace

void RasterizeText(FontInstance &font, const TextLayout &layout, double x, double y, bool antialias,
                   const RECT &limit, CoverageMask *mask) {
  *mask = CoverageMask();
  const double c = std::cos(font.angle), s = std::sin(font.angle);
  const bool turned = std::fabs(s) > 1e-9 || c < 0;
  struct Piece {
    std::shared_ptr<const ft::GlyphBitmap> bitmap;
    int dx, dy;
  };
  std::vector<Piece> pieces;
  RECT bounds{0, 0, 0, 0};
  bool any = false;
  for (const PlacedGlyph &g : layout.glyphs) {
    double along = g.x + g.xOffset, up = g.yOffset;
    double px = x + along * c - up * s, py = y - along * s - up * c;
    if (!turned) {
      auto bm = font.CachedGlyph(g.face, g.glyph, antialias);
      if (!bm || bm->width == 0) continue;
      int ix = static_cast<int>(std::lround(px)), iy = static_cast<int>(std::lround(py));
      pieces.push_back({bm, ix, iy});
      Include(&bounds, &any, ix + bm->left, iy + bm->top, ix + bm->left + bm->width, iy + bm->top + bm->height);
      continue;
    }
    FaceSlot *slot = font.Face(g.face);
    if (!slot) continue;
    ft::GlyphOptions options;
    options.antialias = antialias;
    options.embolden = slot->syntheticBold;
    options.emboldenPx = slot->emboldenPx;
    options.oblique = slot->syntheticItalic;
    options.rotate = true;
    options.cosA = c;
    options.sinA = s;
    auto bm = std::make_shared<ft::GlyphBitmap>();
    if (!slot->face->Render(g.glyph, px, py, options, bm.get()) || bm->width == 0) continue;
    Include(&bounds, &any, bm->left, bm->top, bm->left + bm->width, bm->top + bm->height);
    pieces.push_back({std::move(bm), 0, 0});
  }
  std::vector<Box> boxes;
  double bx = turned ? x : std::lround(x), by = turned ? y : std::lround(y);
  if (font.logfont.lfUnderline && layout.width > 0) {
    boxes.push_back({bx, by, font.angle, 0, static_cast<double>(font.underlineOffset), static_cast<double>(layout.width),
                     static_cast<double>(font.underlineOffset + font.underlineSize)});
  }
  if (font.logfont.lfStrikeOut && layout.width > 0) {
    boxes.push_back({bx, by, font.angle, 0, static_cast<double>(font.strikeoutOffset), static_cast<double>(layout.width),
                     static_cast<double>(font.strikeoutOffset + font.strikeoutSize)});
  }
  for (const Box &b : boxes) {
    RECT r = BoxBounds(b);
    Include(&bounds, &any, r.left, r.top, r.right, r.bottom);
  }
  if (!any) return;
  RECT box = Intersect(bounds, limit);
  if (box.right <= box.left || box.bottom <= box.top) return;
  Allocate(box, mask);
  for (const Piece &p : pieces) {
    const ft::GlyphBitmap &bm = *p.bitmap;
    int left = p.dx + bm.left, top = p.dy + bm.top;
    int y0 = std::max<int>(top, box.top), y1 = std::min<int>(top + bm.height, box.bottom);
    int x0 = std::max<int>(left, box.left), x1 = std::min<int>(left + bm.width, box.right);
    for (int yy = y0; yy < y1; ++yy) {
      const uint8_t *src = bm.coverage.data() + static_cast<size_t>(yy - top) * bm.width;
      uint8_t *dst = mask->data.data() + static_cast<size_t>(yy - box.top) * mask->stride;
      for (int xx = x0; xx < x1; ++xx) dst[xx - box.left] = std::max(dst[xx - box.left], src[xx - left]);
    }
  }
  for (const Box &b : boxes) FillBox(b, mask);
}

void RasterizeBox(double x, double y, double angle, double u0, double v0, double u1, double v1, const RECT &limit,
                  CoverageMask *mask) {
  *mask = CoverageMask();
  Box b{x, y, angle, u0, v0, u1, v1};
  RECT box = Intersect(BoxBounds(b), limit);
  if (box.right <= box.left || box.bottom <= box.top) return;
  Allocate(box, mask);
  FillBox(b, mask);
}

}  // namespace gdi32::text
