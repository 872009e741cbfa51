// Page placement: one scale for both axes, rounded as the rasteriser rounds its page size.
#include "layout.h"

#include <algorithm>
#include <cmath>

namespace printclient {

namespace {

int Centre(int paper, int offset, int printable, int size) {
  int at = paper > 0 ? (paper - size) / 2 - offset : (printable - size) / 2;
  return size <= printable ? std::clamp(at, 0, printable - size) : at;
}

// Pages beyond this many pixels a side are refused rather than rasterised.
constexpr double kMaxSide = 1e6;

}  // namespace

Placement PlacePage(const DeviceGeometry &d, const SourcePage &page, Fit fit) {
  Placement p;
  if (d.dpiX <= 0 || d.dpiY <= 0 || d.printableW <= 0 || d.printableH <= 0) return p;
  if (!(page.widthIn > 0) || !(page.heightIn > 0) || !std::isfinite(page.widthIn) || !std::isfinite(page.heightIn))
    return p;
  const double naturalW = page.widthIn * d.dpiX, naturalH = page.heightIn * d.dpiY;
  double scale = std::min(d.printableW / naturalW, d.printableH / naturalH);
  if (fit == Fit::Shrink) scale = std::min(scale, 1.0);
  if (fit == Fit::Actual) scale = 1.0;
  p.rasterDpiX = d.dpiX * scale;
  p.rasterDpiY = d.dpiY * scale;
  if (page.widthIn * p.rasterDpiX > kMaxSide || page.heightIn * p.rasterDpiY > kMaxSide) return p;
  // A page of w inches at r dpi is floor(w * r + 0.5) pixels wide.
  const bool crops = fit == Fit::Actual;
  p.width = std::clamp(int(std::floor(page.widthIn * p.rasterDpiX + 0.5)), 1, crops ? int(kMaxSide) : d.printableW);
  p.height = std::clamp(int(std::floor(page.heightIn * p.rasterDpiY + 0.5)), 1, crops ? int(kMaxSide) : d.printableH);
  p.x = Centre(d.paperW, d.offsetX, d.printableW, p.width);
  p.y = Centre(d.paperH, d.offsetY, d.printableH, p.height);
  const int left = std::max(p.x, 0), top = std::max(p.y, 0);
  p.visible = Area{left, top, std::min(p.x + p.width, d.printableW) - left, std::min(p.y + p.height, d.printableH) - top};
  p.ok = true;
  return p;
}

}  // namespace printclient
