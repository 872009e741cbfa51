// Test charts and their sampling at a scan's resolution, colour mode and area.
#include <algorithm>
#include <cstring>

#include "simscan/simscan.h"

namespace simscan {
namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

// The order is fixed, because ChartPixel picks a patch by its index in this table.
constexpr Rgb kPatchColors[24] = {
    {255, 0, 0},     {0, 255, 0},     {0, 0, 255},     {0, 255, 255},   {255, 0, 255},   {255, 255, 0},
    {0, 0, 0},       {255, 255, 255}, {128, 128, 128}, {192, 64, 32},   {32, 96, 192},   {64, 192, 96},
    {255, 128, 0},   {128, 0, 255},   {0, 128, 128},   {200, 200, 40},  {40, 40, 40},    {220, 220, 220},
    {100, 50, 0},    {0, 50, 100},    {250, 180, 200}, {180, 250, 200}, {90, 0, 0},      {0, 0, 90}};

// The label strip: 16 cells of 60 x 120 at (60, 60).
constexpr int kLabelLeft = 60, kLabelTop = 60, kLabelCell = 60, kLabelHeight = 120;
// Text: lines every 200 from 600 down, glyphs of 5 x 7 dots of 20 in cells 120 wide.
constexpr int kMargin = 600, kLinePitch = 200, kDot = 20, kCellPitch = 120;
// The right margin comes from a glass width of 10205, so text stops before x = 9605.
constexpr int kTextRight = 10205 - kMargin;  // the width of the glass

// Hashes three numbers into 32 bits with wrapping unsigned arithmetic. The same label, line and
// cell give the same glyph at any resolution, which is what makes the text chart reproducible.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

bool InLabel(int x, int y) {
  return y >= kLabelTop && y < kLabelTop + kLabelHeight && x >= kLabelLeft && x < kLabelLeft + 16 * kLabelCell;
}

// Needs an x inside the strip, which InLabel checks first. Label 5 is binary 101, so cells 1 and 3
// are black along with cell 0, which is black for any label.
Rgb LabelPixel(int label, int x) {
  int cell = (x - kLabelLeft) / kLabelCell;
  bool black = cell == 0 || ((label >> (cell - 1)) & 1);
  return black ? kBlack : kWhite;
}

// Works out the text line and character cell of a point, then the dot within the cell, and reads
// that dot from a hash of label, line and cell. No glyph table is needed.
Rgb TextPixel(int label, int x, int y) {
  if (x < kMargin || y < kMargin || x >= kTextRight) return kWhite;
  int line = (y - kMargin) / kLinePitch, inLine = (y - kMargin) % kLinePitch;
  int cell = (x - kMargin) / kCellPitch, inCell = (x - kMargin) % kCellPitch;
  // Glyph dots cover 140 of the 200 units of line pitch and 100 of the 120 units of cell pitch.
  // The remainder is the white gap between lines and characters.
  if (inLine >= 7 * kDot || inCell >= 5 * kDot) return kWhite;
  uint32_t word = Mix(static_cast<uint32_t>(label), static_cast<uint32_t>(line), static_cast<uint32_t>(cell));
  if (word % 6 == 0) return kWhite;  // a space between words
  uint64_t dots = static_cast<uint64_t>(word) << 32 | Mix(static_cast<uint32_t>(cell), word, 0x55u);
  // The dot index runs from 0 to 34 in rows of five. The shift by 8 below reads bits 8 to 42 of
  // the 64, so a glyph draws on both hash words.
  int bit = (inLine / kDot) * 5 + inCell / kDot;
  return (dots >> (bit + 8)) & 1 ? kBlack : kWhite;
}

}  // namespace

// The label strip takes precedence over the chart's own pattern, except on the white chart, which
// stays blank. Points left of or above the origin are white.
Rgb ChartPixel(Chart chart, int label, int x, int y) {
  if (x < 0 || y < 0) return kWhite;
  if (chart != Chart::White && InLabel(x, y)) return LabelPixel(label, x);
  switch (chart) {
    case Chart::White:
      return kWhite;
    case Chart::GrayRamp: {
      int step = (x / 600) % 16;
      // Step 3 starts at x = 1800 and gives 255 - 51 = 204 in even bands and 51 in odd ones. The
      // step wraps after 16, so x = 9600 starts again at step 0.
      auto g = static_cast<uint8_t>((y / 1200) % 2 == 0 ? 255 - step * 17 : step * 17);
      return {g, g, g};
    }
    case Chart::Text:
      return TextPixel(label, x, y);
    case Chart::Color:
      // The factor 3 shifts the patches from one inch-high band to the next. The point (2500,
      // 1300) gives 2 + 3 = 5, the yellow patch.
      return kPatchColors[(x / 1200 + (y / 1200) * 3) % 24];
  }
  return kWhite;
}

// Must tell apart any two rows that ChartPixel draws differently, so a change to a chart's
// vertical layout has to be matched here. The page label is not part of the key, so keys compare
// only within one page source.
uint64_t ChartRowKey(Chart chart, int y) {
  if (y < 0) return 0;
  // A high bit marks rows that cross the label strip, since they differ from other rows of the
  // same band.
  uint64_t label = (y >= kLabelTop && y < kLabelTop + kLabelHeight) ? 1ull << 62 : 0;
  switch (chart) {
    case Chart::White:
      return 0;
    case Chart::GrayRamp:
      return label | static_cast<uint64_t>((y / 1200) % 2);
    case Chart::Text: {
      if (y < kMargin) return label;
      int line = (y - kMargin) / kLinePitch, inLine = (y - kMargin) % kLinePitch;
      if (inLine >= 7 * kDot) return label;
      // The added 1 keeps glyph rows apart from blank ones, whose key is 0. For y = 840 the line
      // is 1 and the dot row 2, so the key is (8 | 2) + 1 = 11.
      return label | ((static_cast<uint64_t>(line) << 3 | static_cast<uint64_t>(inLine / kDot)) + 1);
    }
    case Chart::Color:
      return label | static_cast<uint64_t>(y / 1200);
  }
  return 0;
}

bool ParsePageSource(const std::string &text, PageSource *source, std::string *path) {
  static const std::pair<const char *, Chart> charts[] = {
      {"chart:white", Chart::White}, {"chart:gray", Chart::GrayRamp}, {"chart:text", Chart::Text},
      {"chart:color", Chart::Color}};
  for (const auto &[name, chart] : charts)
    if (text == name) {
      source->chart = chart;
      source->picture.reset();
      if (path) path->clear();
      return true;
    }
  // A bare "file:" without a path is refused. For a file the source stays as it was; only the path
  // is handed back.
  if (text.rfind("file:", 0) == 0 && text.size() > 5) {
    if (path) *path = text.substr(5);
    return true;
  }
  return false;
}

int Geometry::PixelsPerLine() const {
  if (xres <= 0 || right <= left) return 0;
  // The product is formed in 64 bits and the division rounds down: a width of 10208 at 300 dpi
  // gives 2552 pixels.
  int64_t pixels = static_cast<int64_t>(right - left) * xres / 1200;
  if (maxPixels > 0 && pixels > maxPixels) pixels = maxPixels;
  return static_cast<int>(pixels);
}

int Geometry::Lines() const {
  if (yres <= 0 || bottom <= top) return 0;
  return static_cast<int>(static_cast<int64_t>(bottom - top) * yres / 1200);
}

PageRenderer::PageRenderer(PageSource source, const Geometry &geometry)
    : source_(std::move(source)), geometry_(geometry) {
  int width = geometry_.PixelsPerLine();
  xs_.resize(width);
  // Multiplying before dividing keeps rounding errors from adding up along the line. At 1000 dpi
  // pixel 5 lies at 6 units, not 5. A zero xres gives a width of 0, so the loop never divides by
  // it.
  for (int i = 0; i < width; ++i) xs_[i] = geometry_.left + static_cast<int64_t>(i) * 1200 / geometry_.xres;
}

bool PageRenderer::Draws(const PageSource &source, const Geometry &geometry) const {
  // Pictures are compared by pointer, not by pixels, so the same file decoded a second time does
  // not match.
  return source.chart == source_.chart && source.picture == source_.picture && source.label == source_.label &&
         source.turned == source_.turned && geometry == geometry_;
}

Rgb PageRenderer::GlassAt(int64_t x, int64_t y) const {
  if (source_.picture) {
    const Picture &p = *source_.picture;
    // Converts 1/1200 inch to picture pixels: at 300 dpi, x = 1203 falls on pixel 300. Anything
    // beyond the picture's edge is white glass.
    int64_t px = x * p.dpi / 1200, py = y * p.dpi / 1200;
    if (px < 0 || py < 0 || px >= p.width || py >= p.height) return kWhite;
    return p.At(static_cast<int>(px), static_cast<int>(py));
  }
  return ChartPixel(source_.chart, source_.label, static_cast<int>(x), static_cast<int>(y));
}

uint64_t PageRenderer::KeyOf(int64_t y) const {
  if (source_.picture) {
    int64_t py = y * source_.picture->dpi / 1200;
    // Picture rows count from 1, so that key 0 can stand for every white row below the picture.
    return py < source_.picture->height ? static_cast<uint64_t>(py) + 1 : 0;
  }
  return ChartRowKey(source_.chart, static_cast<int>(y));
}

Rgb PageRenderer::PixelColor(int i, int j) const {
  int w = geometry_.PixelsPerLine(), h = geometry_.Lines();
  // A half turn mirrors both axes, so the last pixel of the last line comes first.
  if (source_.turned) {
    i = w - 1 - i;
    j = h - 1 - j;
  }
  return GlassAt(xs_[i], geometry_.top + static_cast<int64_t>(j) * 1200 / geometry_.yres);
}

void PageRenderer::RenderUnturned(int j, uint8_t *out) const {
  int64_t y = geometry_.top + static_cast<int64_t>(j) * 1200 / geometry_.yres;
  int width = static_cast<int>(xs_.size());
  switch (geometry_.BitsPerPixel()) {
    case 1:
      // Pixels are only ORed in as white bits, so the line must start out black. This also leaves
      // the padding bits of the last byte at 0.
      std::memset(out, 0, geometry_.LineBytes());
      for (int i = 0; i < width; ++i)
        if (GrayOf(GlassAt(xs_[i], y)) >= geometry_.threshold) out[i >> 3] |= static_cast<uint8_t>(0x80 >> (i & 7));
      break;
    case 8:
      for (int i = 0; i < width; ++i) out[i] = GrayOf(GlassAt(xs_[i], y));
      break;
    default:
      for (int i = 0; i < width; ++i) {
        Rgb c = GlassAt(xs_[i], y);
        out[3 * i] = c.r;
        out[3 * i + 1] = c.g;
        out[3 * i + 2] = c.b;
      }
  }
}

// Draws a row only when no row with its key is stored. Rows are kept unturned, so Line does the
// mirroring. The returned reference holds until a later call empties the cache.
const std::vector<uint8_t> &PageRenderer::Cached(int j) {
  uint64_t key = KeyOf(geometry_.top + static_cast<int64_t>(j) * 1200 / geometry_.yres);
  auto it = cache_.find(key);
  if (it != cache_.end()) return it->second;
  // Bounds the memory of pages with many distinct rows; dropping everything costs only redrawing.
  if (cache_.size() > 4096) cache_.clear();
  std::vector<uint8_t> row(geometry_.LineBytes());
  RenderUnturned(j, row.data());
  return cache_.emplace(key, std::move(row)).first->second;
}

void PageRenderer::Line(int j, uint8_t *out) {
  int width = geometry_.PixelsPerLine(), lines = geometry_.Lines();
  size_t bytes = geometry_.LineBytes();
  if (!source_.turned) {
    std::memcpy(out, Cached(j).data(), bytes);
    return;
  }
  const std::vector<uint8_t> &row = Cached(lines - 1 - j);
  switch (geometry_.BitsPerPixel()) {
    case 1:
      std::memset(out, 0, bytes);
      // Bits are moved one by one because the padding sits at the end of the row. With 10 pixels,
      // output pixel 0 comes from source pixel 9, bit 0x40 of byte 1.
      for (int i = 0; i < width; ++i) {
        int src = width - 1 - i;
        if (row[src >> 3] & (0x80 >> (src & 7))) out[i >> 3] |= static_cast<uint8_t>(0x80 >> (i & 7));
      }
      break;
    case 8:
      std::reverse_copy(row.begin(), row.begin() + width, out);
      break;
    default:
      // Pixels change places as whole triples, so red, green and blue keep their order.
      for (int i = 0; i < width; ++i) std::memcpy(out + 3 * i, row.data() + 3 * (width - 1 - i), 3);
  }
}

std::vector<uint8_t> RenderPage(const PageSource &source, const Geometry &geometry) {
  PageRenderer renderer(source, geometry);
  size_t bytes = geometry.LineBytes();
  std::vector<uint8_t> page(bytes * geometry.Lines());
  for (int j = 0; j < geometry.Lines(); ++j) renderer.Line(j, page.data() + bytes * j);
  return page;
}

}  // namespace simscan
