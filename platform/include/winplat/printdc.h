// The seam between GDI's printer DCs (gdi32) and the driver engine that runs them (winddi): GDI
// keeps the DC's state and turns drawing into device operations; the printer device behind the DC
// opens the printer, drives the rendering DLL and plays each page's drawing through its hooks.
#pragma once

#include <memory>
#include <string>

#include "../wingdi_raster.h"
#include "raster.h"

namespace winplat::gdi {

// A blit in surface coordinates, as a DC hands it to its device.
struct DeviceBlitParams {
  RECT destRect{};
  const Surface *source = nullptr;
  RECT sourceRect{};
  bool mirrorX = false;
  bool mirrorY = false;
  SourceColors colors;
  const BrushSpec *brush = nullptr;
  uint8_t rop = 0xCC;
  int stretchMode = COLORONCOLOR;
  bool colorKey = false;
  COLORREF keyColor = 0;
};

// A printer behind a DC. Document and page calls answer as the GDI calls of the same names
// (SP_ERROR or 0 with the last error set). The drawing calls copy what they need: they record
// the current page, which EndPage plays to the driver. GDI never holds its lock while calling
// the document, page, escape and reset calls, so the driver may make DCs of its own meanwhile.
class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  virtual int Caps(int index) const = 0;
  virtual SIZE Size() const = 0;  // the device surface in pixels

  virtual int StartDoc(const DOCINFOW &doc) = 0;
  virtual int StartPage() = 0;
  virtual int EndPage() = 0;
  virtual int EndDoc() = 0;
  virtual int AbortDoc() = 0;
  virtual int Escape(int escape, int inSize, const void *in, int outSize, void *out) = 0;
  // A new PDEV on |devmode| (nullptr: the printer's default); false keeps the current one.
  virtual bool Reset(const DEVMODEW *devmode) = 0;

  // |clip| is the DC's clip in surface coordinates; |colors| and |brushOrigin| the DC's.
  virtual bool Blit(const DeviceBlitParams &params, const DrawColors &colors, POINT brushOrigin, const Region &clip) = 0;
  virtual bool Paint(const Region &area, const BrushSpec &brush, const DrawColors &colors, POINT brushOrigin,
                     uint8_t rop) = 0;
  virtual bool AlphaBlend(const RECT &destRect, const Surface &source, const RECT &sourceRect, BLENDFUNCTION blend,
                          const Region &clip) = 0;
  virtual void BlendCoverage(const RECT &box, const uint8_t *coverage, int stride, COLORREF color,
                             const Region &clip) = 0;
};

// Opens |printer| with |devmode| (nullptr: the printer's default DEVMODE); |infoOnly| for an
// information context. nullptr with the error in *error.
using PrinterDeviceFactory = std::unique_ptr<PrinterDevice> (*)(const std::u16string &printer, const DEVMODEW *devmode,
                                                                bool infoOnly, DWORD *error);
// The driver engine registers its factory when it is loaded.
void SetPrinterDeviceFactory(PrinterDeviceFactory factory);

}  // namespace winplat::gdi
