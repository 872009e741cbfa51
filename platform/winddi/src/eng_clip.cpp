// Clip objects: EngCreateClip/EngDeleteClip and the enumeration of their rectangles.
#include <algorithm>
#include <unordered_set>

#include "engine_private.h"

namespace winddi {
namespace {

std::unordered_set<EngClip *> &Clips() {
  static auto *table = new std::unordered_set<EngClip *>;
  return *table;
}

RECT ToRect(const RECTL &r) { return RECT{r.left, r.top, r.right, r.bottom}; }

}  // namespace

EngClip *ClipOf(CLIPOBJ *pco) {
  auto *clip = reinterpret_cast<EngClip *>(pco);
  return Clips().count(clip) ? clip : nullptr;
}

gdi::Region ClipRegion(CLIPOBJ *pco, const RECT &bounds) {
  if (!pco || pco->iDComplexity == DC_TRIVIAL) return gdi::Region(bounds);
  std::lock_guard lock(EngineLock());
  EngClip *clip = ClipOf(pco);
  if (pco->iDComplexity != DC_RECT && clip && clip->hasRegion) return clip->region.Intersect(bounds);
  RECT r = ToRect(pco->rclBounds);
  RECT both{std::max(r.left, bounds.left), std::max(r.top, bounds.top), std::min(r.right, bounds.right),
            std::min(r.bottom, bounds.bottom)};
  if (both.left >= both.right || both.top >= both.bottom) return gdi::Region();
  return gdi::Region(both);
}

}  // namespace winddi

using namespace winddi;

namespace winplat::ddi {
CLIPOBJ *CreateRegionClip(const gdi::Region &region) {
  auto *clip = new EngClip;
  clip->region = region;
  clip->hasRegion = true;
  RECT b = region.IsEmpty() ? RECT{0, 0, 0, 0} : region.Bounds();
  clip->co.rclBounds = RECTL{b.left, b.top, b.right, b.bottom};
  size_t n = region.Rects().size();
  clip->co.iDComplexity = n <= 1 ? DC_RECT : DC_COMPLEX;
  clip->co.iFComplexity = n <= 1 ? FC_RECT : (n <= 4 ? FC_RECT4 : FC_COMPLEX);
  clip->co.iMode = TC_RECTANGLES;
  std::lock_guard lock(EngineLock());
  Clips().insert(clip);
  return &clip->co;
}
}  // namespace winplat::ddi

CLIPOBJ *APIENTRY EngCreateClip(void) {
  auto *clip = new EngClip;
  clip->co.iDComplexity = DC_TRIVIAL;
  clip->co.iFComplexity = FC_RECT;
  clip->co.iMode = TC_RECTANGLES;
  std::lock_guard lock(EngineLock());
  Clips().insert(clip);
  return &clip->co;
}

VOID APIENTRY EngDeleteClip(CLIPOBJ *pco) {
  std::lock_guard lock(EngineLock());
  EngClip *clip = ClipOf(pco);
  if (!clip) return;
  Clips().erase(clip);
  delete clip;
}

ULONG APIENTRY CLIPOBJ_cEnumStart(CLIPOBJ *pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit) {
  std::lock_guard lock(EngineLock());
  EngClip *clip = ClipOf(pco);
  if (!clip || iType != CT_RECTANGLES) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0xFFFFFFFF;
  }
  clip->order.clear();
  if (pco->iDComplexity == DC_COMPLEX && clip->hasRegion) {
    clip->order = clip->region.Rects();
  } else if (pco->rclBounds.left < pco->rclBounds.right && pco->rclBounds.top < pco->rclBounds.bottom) {
    clip->order.push_back(RECT{pco->rclBounds.left, pco->rclBounds.top, pco->rclBounds.right, pco->rclBounds.bottom});
  }
  bool leftwards = iDirection == CD_LEFTDOWN || iDirection == CD_LEFTUP;
  bool upwards = iDirection == CD_RIGHTUP || iDirection == CD_LEFTUP;
  std::stable_sort(clip->order.begin(), clip->order.end(), [&](const RECT &a, const RECT &b) {
    if (a.top != b.top) return upwards ? a.top > b.top : a.top < b.top;
    return leftwards ? a.left > b.left : a.left < b.left;
  });
  clip->next = 0;
  clip->limit = cLimit;
  ULONG n = static_cast<ULONG>(clip->order.size());
  return (cLimit != 0 && n > cLimit) ? 0xFFFFFFFF : n;
}

BOOL APIENTRY CLIPOBJ_bEnum(CLIPOBJ *pco, ULONG cj, ULONG *pul) {
  std::lock_guard lock(EngineLock());
  EngClip *clip = ClipOf(pco);
  auto *out = reinterpret_cast<ENUMRECTS *>(pul);
  if (!clip || !out || cj < sizeof(ULONG)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size_t room = (cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
  if (cj < offsetof(ENUMRECTS, arcl)) room = 0;
  size_t n = std::min(room, clip->order.size() - clip->next);
  RECTL *dst = out->arcl;
  for (size_t i = 0; i < n; ++i) {
    const RECT &r = clip->order[clip->next + i];
    dst[i] = RECTL{r.left, r.top, r.right, r.bottom};
  }
  out->c = static_cast<ULONG>(n);
  clip->next += n;
  return clip->next < clip->order.size();
}

PATHOBJ *APIENTRY CLIPOBJ_ppoGetPath(CLIPOBJ *pco) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return nullptr;
}
