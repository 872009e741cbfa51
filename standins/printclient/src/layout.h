// Where a document page goes on the printer's page: fitting, centring, the printable area's offsets.
#pragma once

namespace printclient {

// What the printer DC reports (GetDeviceCaps), in device pixels.
struct DeviceGeometry {
  int dpiX = 0, dpiY = 0;              // LOGPIXELSX/Y
  int printableW = 0, printableH = 0;  // HORZRES/VERTRES
  int paperW = 0, paperH = 0;          // PHYSICALWIDTH/HEIGHT
  int offsetX = 0, offsetY = 0;        // PHYSICALOFFSETX/Y: the printable area's corner on the paper
};

enum class Fit {
  Shrink,  // natural size, made smaller only when it does not fit the printable area
  Fill,    // as large as the printable area allows, keeping the aspect ratio
  Actual,  // natural size, cropped by the printable area (a driver's enlarged pages stay so)
};

struct Area {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};

// A source page: its natural size in inches (PDF points / 72, image pixels / resolution).
struct SourcePage {
  double widthIn = 0, heightIn = 0;
};

// Where to draw, in the DC's coordinates (origin at the printable area's corner), and the
// resolution to rasterise the source at so that it lands there pixel for pixel.
struct Placement {
  bool ok = false;
  int x = 0, y = 0, width = 0, height = 0;
  double rasterDpiX = 0, rasterDpiY = 0;
  Area visible;  // the part inside the printable area (all of it unless Fit::Actual crops)
};

// Centred on the paper; moved inside the printable area when the margins are uneven and it fits.
[[nodiscard]] Placement PlacePage(const DeviceGeometry &device, const SourcePage &page, Fit fit);

}  // namespace printclient
