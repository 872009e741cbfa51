// The simulated scanner's pages: test charts and pictures sampled at a scan's resolution, colour
// mode and area, row by row, exactly as the driver delivers them. Tests link this to compute the
// pixels a scan must produce.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace simscan {

// Charts are defined on the glass in 1/1200 inch, so any resolution and area samples them.
enum class Chart {
  White,
  GrayRamp,  // 16 gray steps of 1/2 inch across; every other inch-high band runs the other way
  Text,      // lines of dot-matrix glyphs, 6 lines per inch, within 1/2 inch margins
  Color,     // one-inch patches of 24 colours
};

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb &) const = default;
};

// A decoded picture placed at the top left corner of the glass or sheet.
struct Picture {
  int width = 0, height = 0;
  int dpi = 300;
  std::vector<uint8_t> rgb;  // width x height x 3, top row first
  Rgb At(int x, int y) const {
    const uint8_t *p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

// What lies on the glass for one page. Every chart carries a page label: a row of 16 cells at
// (60..1020, 60..180): cell 0 black, cell b black when bit b-1 of the label is set.
struct PageSource {
  Chart chart = Chart::Color;
  std::shared_ptr<const Picture> picture;  // when set, the page shows it instead of a chart
  int label = 1;
  bool turned = false;  // the page comes out turned by 180 degrees (a back side of manual duplex)
};

// Parses "chart:white|gray|text|color"; "file:<path>" sets *path and leaves the picture to the
// caller. False for anything else.
bool ParsePageSource(const std::string &text, PageSource *source, std::string *path);

Rgb ChartPixel(Chart chart, int label, int x, int y);
// Rows of one chart with the same key are identical.
uint64_t ChartRowKey(Chart chart, int y);

// Gray of a colour: (77 R + 150 G + 29 B + 128) / 256.
inline uint8_t GrayOf(Rgb c) { return static_cast<uint8_t>((77 * c.r + 150 * c.g + 29 * c.b + 128) >> 8); }

// A scan's sampling: pixel i of line j shows the glass at x = left + i x 1200 / xres,
// y = top + j x 1200 / yres.
struct Geometry {
  int xres = 300, yres = 300;
  int mode = 2;  // 0 black and white (1 bit, MSB first, 1 = white), 1 gray, 2 and 3 colour (RGB)
  int left = 0, top = 0, right = 0, bottom = 0;  // 1/1200 inch
  int threshold = 128;  // mode 0: a gray at or above it is white
  int maxPixels = 0;    // the device's widest line (0: no limit)

  bool operator==(const Geometry &) const = default;
  int PixelsPerLine() const;
  int Lines() const;
  int BitsPerPixel() const { return mode == 0 ? 1 : mode == 1 ? 8 : 24; }
  int LineBytes() const { return static_cast<int>((static_cast<int64_t>(PixelsPerLine()) * BitsPerPixel() + 7) / 8); }
  int64_t PageBytes() const { return static_cast<int64_t>(LineBytes()) * Lines(); }
};

// Renders the lines of one page in the device's format. Identical rows are rendered once.
class PageRenderer {
 public:
  PageRenderer(PageSource source, const Geometry &geometry);
  const Geometry &geometry() const { return geometry_; }
  // Whether this renderer draws exactly these lines (its drawn rows can be used again).
  bool Draws(const PageSource &source, const Geometry &geometry) const;
  // Writes line j (0 <= j < Lines()), LineBytes() bytes.
  void Line(int j, uint8_t *out);
  // The colour on the glass behind pixel (i, j), before the colour mode is applied.
  Rgb PixelColor(int i, int j) const;

 private:
  Rgb GlassAt(int64_t x, int64_t y) const;
  uint64_t KeyOf(int64_t y) const;
  void RenderUnturned(int j, uint8_t *out) const;
  const std::vector<uint8_t> &Cached(int j);

  PageSource source_;
  Geometry geometry_;
  std::vector<int64_t> xs_;
  std::unordered_map<uint64_t, std::vector<uint8_t>> cache_;
};

// The whole page, line after line.
std::vector<uint8_t> RenderPage(const PageSource &source, const Geometry &geometry);

// PNG pictures (any PNG colour type becomes RGB).
bool DecodePng(const void *data, size_t size, Picture *out, std::string *error);
std::vector<uint8_t> EncodePng(const Picture &picture);

// The simulated scanner's configuration: "key = value" lines, '#' starts a comment.
class Config {
 public:
  static Config Parse(const std::string &text);
  std::string Get(const std::string &key, const std::string &fallback = std::string()) const;
  long long GetInt(const std::string &key, long long fallback) const;
  bool Has(const std::string &key) const { return values_.count(key) != 0; }
  const std::map<std::string, std::string> &values() const { return values_; }

 private:
  std::map<std::string, std::string> values_;
};

// The configuration file's name inside the machine root. The driver reads it again when it changed,
// at every call but the per-row reads and the status polls (a job keeps the settings it started with).
// Keys (defaults in brackets):
//   usb [1]                 a scanner is connected by USB ("\\.\Usbscan" opens, CheckConnect(1) answers 0)
//   net.hosts []            host names or addresses (blank or comma separated) of network scanners
//   net.broadcast [net.hosts]  the names a broadcast search finds
//   flatbed [chart:color]   what lies on the glass: chart:white|gray|text|color, or file:<Windows path of a PNG>
//   feeder.sheets [0]       sheets in the feeder
//   feeder.front [chart:text], feeder.front.<n>   front of every sheet / of sheet n (1-based)
//   feeder.back [chart:gray], feeder.back.<n>     back of every sheet / of sheet n
//   image.dpi [300]         resolution of the PNG pictures
//   device.max_pixels [0]   the widest line the device delivers (0: as wide as asked)
//   timing.scan_ms [0]      time the device takes to scan a page (status 15, line counting up)
//   timing.transfer_ms [0]  time the driver then takes to receive it (status 15, line 0)
//   timing.turn_ms [50]     time the user takes to turn the stack in manual duplex
//   timing.push_ms [0]      push multi scan (source 4): time the next sheet takes to reach the
//                           scanner after a page (GetNextPushStatus answers 13 meanwhile)
//   log [1]                 append the calls to the call log in the machine root
//   cache.rows [1]          the rows drawn for a page serve the next page of the same source and
//                           area, in this job or the next (0: every page is drawn afresh)
// Faults; <page> counts the pages of a job from 1, fronts and backs alike, <line> from 0:
//   fault.busy = 1          open answers 3 (the device is in use by another host)
//   fault.coveropen = 1     start answers 8
//   fault.feederempty = 1   the feeder reports no paper whatever it holds
//   fault.jam = <page>[:<line>]         paper jam: that read and the rest of the job answer 6
//   fault.shortread = <page>:<line>     that read delivers half the bytes (status 0) and the page ends
//   fault.eof = <page>:<line>           the page's data ends before that line (status 5, nothing read)
//   fault.stall = <page>:<line>         that read blocks until the job is cancelled, aborted or closed
//   fault.disconnect = <page>:<line>    the connection is lost: 12 for that read and the rest of the job
//   fault.crash = <Export>[@<n>]        ScanDrv_<Export> crashes (a null-pointer write) at every call,
//                                       or at its n-th call since the configuration last changed
//   fault.status.<Export> = <s>[@<n>]   ScanDrv_<Export> answers s without doing anything, at every
//                                       call or at its n-th call
// Pages of a job: the flatbed page has label 1; sheet n's front label n, its back 100 + n. The
// feeder (source 1) delivers the fronts; manual duplex (2) the fronts, then, after the stack was
// turned, the backs in sheet order, each turned by 180 degrees; duplex (3) front, back, front...
// Devices opened with ScanDrv_Open_C also take the push sources: multi scan (4) delivers the
// fronts like the feeder, single scan (8) the first front when the feeder holds paper, else the
// flatbed page; after either, GetNextPushStatus answers 2 (the stack is done).
constexpr const char *kConfigFileName = "simscanner.conf";
inline std::string ConfigPathIn(const std::string &rootDir) { return rootDir + "/" + kConfigFileName; }
// The call log the driver appends to in the machine root (one line per export call, reads and
// status polls left out), unless the configuration says "log = 0".
constexpr const char *kCallLogFileName = "simscanner-calls.log";

}  // namespace simscan
