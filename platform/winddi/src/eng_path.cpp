// Path objects: building (EngCreatePath, PATHOBJ_bMoveTo...), enumeration and bounds.
#include <algorithm>
#include <climits>

#include "engine_private.h"

using namespace winddi;

PATHOBJ *APIENTRY EngCreatePath(void) {
  auto *path = new EngPath;
  std::lock_guard lock(EngineLock());
  RegisterPath(path);
  return &path->po;
}

VOID APIENTRY EngDeletePath(PATHOBJ *ppo) {
  std::lock_guard lock(EngineLock());
  EngPath *path = PathOf(ppo);
  if (!path) return;
  UnregisterPath(path);
  delete path;
}

BOOL APIENTRY PATHOBJ_bMoveTo(PATHOBJ *ppo, POINTFIX ptfx) {
  std::lock_guard lock(EngineLock());
  EngPath *path = PathOf(ppo);
  if (!path) return FALSE;
  if (!path->figures.empty() && path->figures.back().points.size() == 1 && !path->figures.back().closed)
    path->figures.pop_back();  // a move after a move replaces it
  path->figures.push_back({{ptfx}, {false}, false});
  return TRUE;
}

static BOOL AddPoints(PATHOBJ *ppo, POINTFIX *pptfx, ULONG cptfx, bool bezier) {
  std::lock_guard lock(EngineLock());
  EngPath *path = PathOf(ppo);
  if (!path || !pptfx || path->figures.empty() || path->figures.back().closed) return FALSE;
  if (bezier && cptfx % 3 != 0) return FALSE;
  auto &figure = path->figures.back();
  for (ULONG i = 0; i < cptfx; ++i) {
    figure.points.push_back(pptfx[i]);
    figure.bezier.push_back(bezier);
  }
  ppo->cCurves += bezier ? cptfx / 3 : cptfx;
  if (bezier) ppo->fl |= PO_BEZIERS;
  return TRUE;
}

BOOL APIENTRY PATHOBJ_bPolyLineTo(PATHOBJ *ppo, POINTFIX *pptfx, ULONG cptfx) {
  return AddPoints(ppo, pptfx, cptfx, false);
}

BOOL APIENTRY PATHOBJ_bPolyBezierTo(PATHOBJ *ppo, POINTFIX *pptfx, ULONG cptfx) {
  return AddPoints(ppo, pptfx, cptfx, true);
}

BOOL APIENTRY PATHOBJ_bCloseFigure(PATHOBJ *ppo) {
  std::lock_guard lock(EngineLock());
  EngPath *path = PathOf(ppo);
  if (!path || path->figures.empty()) return FALSE;
  path->figures.back().closed = true;
  return TRUE;
}

VOID APIENTRY PATHOBJ_vEnumStart(PATHOBJ *ppo) {
  std::lock_guard lock(EngineLock());
  if (EngPath *path = PathOf(ppo)) path->enumFigure = 0;
}

// One record per figure: its points (Bezier control points flagged PD_BEZIERS when the whole
// figure is Bezier), PD_BEGINSUBPATH / PD_ENDSUBPATH / PD_CLOSEFIGURE set.
BOOL APIENTRY PATHOBJ_bEnum(PATHOBJ *ppo, PATHDATA *ppd) {
  std::lock_guard lock(EngineLock());
  EngPath *path = PathOf(ppo);
  if (!path || !ppd) return FALSE;
  if (path->enumFigure >= path->figures.size()) {
    ppd->flags = 0;
    ppd->count = 0;
    ppd->pptfx = nullptr;
    return FALSE;
  }
  const auto &figure = path->figures[path->enumFigure++];
  path->enumBuffer = figure.points;
  ppd->flags = PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_RESETSTYLE | (figure.closed ? PD_CLOSEFIGURE : 0);
  if (figure.bezier.size() > 1 && std::all_of(figure.bezier.begin() + 1, figure.bezier.end(), [](bool b) { return b; }))
    ppd->flags |= PD_BEZIERS;
  ppd->count = static_cast<ULONG>(path->enumBuffer.size());
  ppd->pptfx = path->enumBuffer.data();
  return path->enumFigure < path->figures.size();
}

VOID APIENTRY PATHOBJ_vGetBounds(PATHOBJ *ppo, PRECTFX prectfx) {
  if (!prectfx) return;
  *prectfx = RECTFX{0, 0, 0, 0};
  std::lock_guard lock(EngineLock());
  EngPath *path = PathOf(ppo);
  if (!path) return;
  FIX l = INT_MAX, t = INT_MAX, r = INT_MIN, b = INT_MIN;
  for (const auto &figure : path->figures)
    for (const POINTFIX &p : figure.points) {
      l = std::min(l, p.x);
      t = std::min(t, p.y);
      r = std::max(r, p.x);
      b = std::max(b, p.y);
    }
  if (l <= r) *prectfx = RECTFX{l, t, r, b};
}
