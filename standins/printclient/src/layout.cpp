// Page placement: one scale for both axes, rounded as the rasteriser rounds its page size.
#include "layout.h"

#include <algorithm>
#include <cmath>

namespace printclient {

namespace {

int Centre(int paper, int offset, int printable, int size) {
  int at = paper > 0 ? (paper - size) / 2 - offset : (printable - size) / 2;
  return std::clamp(at, 0, printable - size);
}

}  // namespace

Placement PlacePage(const DeviceGeometry &d, const SourcePage &page, Fit fit) {
  Placement p;
  if (d.dpiX <= 0 || d.dpiY <= 0 || d.printableW <= 0 || d.printableH <= 0) return p;
  if (!(page.widthIn > 0) || !(page.heightIn > 0) || !std::isfinite(page.widthIn) || !std::isfinite(page.heightIn))
    return p;
  const double naturalW = page.widthIn * d.dpiX, naturalH = page.heightIn * d.dpiY;
  double scale = std::min(d.printableW / naturalW, d.printableH / naturalH);
  if (fit == Fit::Shrink) scale = std::min(scale, 1.0);
  p.rasterDpiX = d.dpiX * scale;
  p.rasterDpiY = d.dpiY * scale;
  // A page of w inches at r dpi is floor(w * r + 0.5) pixels wide.
  p.width = std::clamp(int(std::floor(page.widthIn * p.rasterDpiX + 0.5)), 1, d.printableW);
  p.height = std::clamp(int(std::floor(page.heightIn * p.rasterDpiY + 0.5)), 1, d.printableH);
  p.x = Centre(d.paperW, d.offsetX, d.printableW, p.width);
  p.y = Centre(d.paperH, d.offsetY, d.printableH, p.height);
  p.ok = true;
  return p;
}

}  // namespace printclient
