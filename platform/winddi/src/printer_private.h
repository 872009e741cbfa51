// The printer device behind a printer DC: its PDEV and job, and the page's recorded drawing.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "windows.h"
#include "winplat/ddi.h"
#include "winplat/printdc.h"

namespace winddi {

// Where a recorded operation draws: the PDEV's surface and the hooks it asked for.
struct PlayTarget {
  winplat::ddi::Pdev *pdev = nullptr;
  SURFOBJ *so = nullptr;
  FLONG hooks = 0;
  // The driver's entry when the surface hooks |flag|, else nullptr (the engine draws).
  template <class F>
  F Hooked(FLONG flag, ULONG index) const {
    return (hooks & flag) ? pdev->Hook<F>(index) : nullptr;
  }
};
using RecordedOperation = std::function<bool(const PlayTarget &target, const winplat::ddi::Pdev::Band &band)>;

// Turns a DC's device calls into operations that own copies of what they draw. On an 8-bit
// gray halftone device sources become gray values (HalftoneGray) as they are recorded. What the
// surface does not hook is drawn through DrvBitBlt: stretched sources are stretched first, text
// goes as a glyph mask.
class PageRecorder {
 public:
  void SetDevice(bool gray, FLONG hooks) {
    gray_ = gray;
    hooks_ = hooks;
  }
  bool Blit(const winplat::gdi::DeviceBlitParams &params, const winplat::gdi::DrawColors &colors, POINT brushOrigin,
            const winplat::gdi::Region &clip);
  bool Paint(const winplat::gdi::Region &area, const winplat::gdi::BrushSpec &brush,
             const winplat::gdi::DrawColors &colors, POINT brushOrigin, uint8_t rop);
  bool AlphaBlend(const RECT &destRect, const winplat::gdi::Surface &source, const RECT &sourceRect,
                  BLENDFUNCTION blend, const winplat::gdi::Region &clip);
  void BlendCoverage(const RECT &box, const uint8_t *coverage, int stride, COLORREF color,
                     const winplat::gdi::Region &clip);
  // The page so far, leaving the recorder empty.
  std::vector<RecordedOperation> Take();
  void Clear() { Take(); }

 private:
  void Add(RecordedOperation op);
  std::mutex lock_;
  bool gray_ = false;
  FLONG hooks_ = 0;
  std::vector<RecordedOperation> ops_;
};

// GetDeviceCaps of a driver's GDIINFO.
int CapsOfGdiInfo(const GDIINFO &info, int index);

// Registers the printer device factory with GDI.
void RegisterPrinterDevices();

}  // namespace winddi
