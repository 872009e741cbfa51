// Placeholders for the raster core's DC interfaces until it is merged (weak: the core's win).
#include "winplat/gdi.h"

namespace winplat::gdi {
__attribute__((weak)) HGDIOBJ InsertGdiObject(std::shared_ptr<GdiObject>) { return nullptr; }
__attribute__((weak)) std::shared_ptr<GdiObject> LookupGdiObject(HGDIOBJ) { return nullptr; }
__attribute__((weak)) std::shared_ptr<Surface> SurfaceOfDC(HDC) { return nullptr; }
__attribute__((weak)) bool GetTextState(HDC, TextState *) { return false; }
__attribute__((weak)) void SetCurrentPositionDevice(HDC, POINT) {}
__attribute__((weak)) bool LogicalToDevice(HDC, POINT *, int) { return false; }
__attribute__((weak)) bool LogicalScale(HDC, double *, double *) { return false; }
__attribute__((weak)) void BlendCoverage(HDC, const RECT &, const uint8_t *, int, COLORREF) {}
__attribute__((weak)) void FillDeviceRect(HDC, const RECT &, COLORREF) {}
}  // namespace winplat::gdi
