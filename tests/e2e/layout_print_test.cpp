// Pages per sheet, posters and watermarks end to end: numbered pages drawn on printer DCs of the
// installed driver, printed to a file port and decoded by the device sink.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "bmp_file.h"
#include "driver_install.h"
#include "drvdevmode.h"
#include "windows.h"
#include "winspool.h"
#include "wintest/test_root.h"
#include "zj_sink.h"

namespace {

namespace fs = std::filesystem;
// Checks how pages are arranged on sheets by printing through the installed driver and examining
// the decoded sheets bit by bit. The fixture gives each test a TestRoot of its own, holding the
// driver and one printer on the FILE: port. SmallPaper supplies settings for a test to alter, and
// Print draws the document and parses the file the port wrote. Numbered pages carry a bar whose
// height on the page tells their number, which lets CellPage read back what landed in a cell. The
// driver has to be installed before the printer that names it.
LPCWSTR C(const char16_t *s) { return reinterpret_cast<LPCWSTR>(s); }

constexpr const char16_t *kPrinter = u"Laser";

// Rows are packed at width / 8 bytes, leftmost pixel in the high bit: x = 10 is byte 1, shifted
// right by 5. There is no range check, so x and y must lie on the page.
bool Toner(const devsink::SinkPage &p, LONG x, LONG y) {
  return (p.bitmap[size_t(y) * (p.width / 8) + size_t(x / 8)] >> (7 - x % 8)) & 1;
}

// Page k's bar, in the page's own coordinates.
void DrawNumber(HDC dc, int k) { EXPECT_TRUE(PatBlt(dc, 24, 24 + 24 * k, 64, 16, BLACKNESS)); }

class LayoutPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_.HostPath("Output"));
    ASSERT_TRUE(e2e::InstallDriver(root_)) << GetLastError();
    ASSERT_TRUE(e2e::AddDriverPrinter(kPrinter, u"FILE:")) << GetLastError();
  }

  // The default DEVMODE on 75 x 148 mm paper (a 1536 x 3264 sheet).
  DRVDEVMODE SmallPaper() {
    DRVDEVMODE dm{};
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
    EXPECT_TRUE(OpenPrinterW(e2e::W(kPrinter), &h, &use));
    // The buffer passed as dmPublic is the start of the whole DRVDEVMODE, so the driver's private
    // block is filled by the same call.
    EXPECT_EQ(DocumentPropertiesW(nullptr, h, e2e::W(kPrinter), &dm.dmPublic, nullptr, DM_OUT_BUFFER), IDOK);
    ClosePrinter(h);
    // 256 is the user-defined paper size, which makes the width and length below count; both are
    // in tenths of a millimetre.
    dm.dmPublic.dmPaperSize = 256;
    dm.dmPublic.dmPaperWidth = 750;
    dm.dmPublic.dmPaperLength = 1480;
    return dm;
  }

  // Draws the pages 0 to pages - 1 and returns the decoded job, or an empty one when no DC could
  // be made. With pageSize given it also reports the drawing area the DC offers, which depends on
  // the layout settings.
  devsink::SinkJob Print(const DRVDEVMODE &dm, int pages, const std::function<void(HDC, int)> &draw,
                         SIZE *pageSize = nullptr) {
    HDC dc = CreateDCW(C(u"WINSPOOL"), C(kPrinter), nullptr, &dm.dmPublic);
    EXPECT_NE(dc, nullptr) << GetLastError();
    if (!dc) return {};
    if (pageSize) *pageSize = SIZE{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
    DOCINFOW doc{sizeof(DOCINFOW), C(u"Layout"), C(u"C:\\Output\\job.prn"), nullptr, 0};
    EXPECT_GT(StartDocW(dc, &doc), 0) << GetLastError();
    for (int k = 0; k < pages; ++k) {
      EXPECT_GT(StartPage(dc), 0);
      draw(dc, k);
      EXPECT_GT(EndPage(dc), 0);
    }
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    // EndDoc has finished the document by now, so the file is read whole.
    std::ifstream in(root_.HostPath("Output/job.prn"), std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    return devsink::ParseJob(bytes.data(), bytes.size());
  }

  void WriteFile(const char *name, const std::vector<BYTE> &data) {
    std::ofstream(root_.HostPath(name), std::ios::binary).write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size()));
  }

  wintest::TestRoot root_;
};

// The page whose bar shows in the cell at (x0, y0) of a sheet; a turned page (landscape 4-up,
// portrait 2-up) of width w shows its bar turned counter-clockwise.
int CellPage(const devsink::SinkPage &p, LONG x0, LONG y0, bool turned, LONG w) {
  // The probe point is 8 rows into bar k, and bars start 24 rows apart but are 16 high, so it
  // cannot hit a neighbour's bar: k = 2 fills rows 72 to 87 and is probed at row 80. Twelve tries
  // cover the ten pages of the 9-up case. An empty cell gives -1.
  for (int k = 0; k < 12; ++k) {
    LONG x = 50, y = 32 + 24 * k;
    // Counter-clockwise, the page point (x, y) moves to (y, w - 1 - x); for page 0 that is (32, w
    // - 51). The width w matters in this case alone.
    if (turned) {
      LONG t = x;
      x = y;
      y = w - 1 - t;
    }
    if (Toner(p, x0 + x, y0 + y)) return k;
  }
  return -1;
}

TEST_F(LayoutPrintTest, PagesPerSheetPlaceNumberedPagesInOrder) {
  // The 9-up cells show the arithmetic: columns are 504 pixels apart and rows 1080, starting at
  // (12, 12). The cell at (1020, 1092) is therefore column 2 of row 1 and holds page 1 * 3 + 2 =
  // 5.
  static const struct {
    const char *name;
    WORD up, order;
    bool landscape;
    // Sheet 0's cells (x, y) and the page each must show; then sheet 1's first cell.
    std::vector<std::vector<LONG>> cells;
    bool turned;
  } cases[] = {
      {"4-up down then across", 4, 3, false, {{8, 8, 0}, {768, 8, 2}, {8, 1632, 1}, {768, 1632, 3}}, false},
      {"4-up landscape", 4, 2, true, {{8, 8, 1}, {768, 8, 3}, {8, 1632, 0}, {768, 1632, 2}}, true},
      {"9-up", 9, 2, false, {{12, 12, 0}, {516, 12, 1}, {1020, 1092, 5}, {1020, 2172, 8}}, false},
      {"2-up", 2, 0, false, {{4, 456, 1}, {4, 1632 + 456, 0}}, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    DRVDEVMODE dm = SmallPaper();
    dm.dmPublic.dmOrientation = c.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    dm.dmPrivate.MultipleUp = c.up;
    dm.dmPrivate.PageOrder = c.order;
    SIZE page{};
    // One page more than a sheet holds forces a second sheet.
    devsink::SinkJob job = Print(dm, c.up + 1, DrawNumber, &page);
    ASSERT_TRUE(job.ok) << job.error;
    ASSERT_EQ(2u, job.pages.size());
    for (const auto &cell : c.cells)
      EXPECT_EQ(cell[2], CellPage(job.pages[0], cell[0], cell[1], c.turned, page.cx)) << cell[0] << "," << cell[1];
    // The last page alone on the second sheet, in the cell of the first page.
    const auto &first = *std::find_if(c.cells.begin(), c.cells.end(), [](const auto &v) { return v[2] == 0; });
    // Pages count from 0, so the extra page has the number c.up: 4-up prints pages 0 to 4 and page
    // 4 must open the second sheet.
    EXPECT_EQ(c.up, CellPage(job.pages[1], first[0], first[1], c.turned, page.cx));
  }
}

// ResetDCW between pages: the same sheet settings keep collecting on the pending sheet; other
// pages per sheet send the pending sheet first.
TEST_F(LayoutPrintTest, ResetBetweenPagesKeepsOrFlushesThePendingSheet) {
  for (WORD after : {4, 9}) {
    SCOPED_TRACE(after);
    DRVDEVMODE dm = SmallPaper(), next = SmallPaper();
    dm.dmPrivate.MultipleUp = 4;
    dm.dmPrivate.PageOrder = 2;
    next.dmPrivate.MultipleUp = after;
    next.dmPrivate.PageOrder = 2;
    next.dmPublic.dmCopies = 2;  // not collated: no spooling change
    HDC dc = CreateDCW(C(u"WINSPOOL"), C(kPrinter), nullptr, &dm.dmPublic);
    ASSERT_NE(dc, nullptr);
    DOCINFOW doc{sizeof(DOCINFOW), C(u"Reset"), C(u"C:\\Output\\job.prn"), nullptr, 0};
    ASSERT_GT(StartDocW(dc, &doc), 0);
    for (int k = 0; k < 4; ++k) {
      // Two pages are waiting on the unfinished sheet when the settings change.
      if (k == 2) {
        ASSERT_EQ(ResetDCW(dc, &next.dmPublic), dc) << GetLastError();
      }
      ASSERT_GT(StartPage(dc), 0);
      DrawNumber(dc, k);
      ASSERT_GT(EndPage(dc), 0);
    }
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    std::ifstream in(root_.HostPath("Output/job.prn"), std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    devsink::SinkJob job = devsink::ParseJob(bytes.data(), bytes.size());
    ASSERT_TRUE(job.ok) << job.error;
    if (after == 4) {
      ASSERT_EQ(1u, job.pages.size());
      EXPECT_EQ(0, CellPage(job.pages[0], 8, 8, false, 0));
      EXPECT_EQ(1, CellPage(job.pages[0], 768, 8, false, 0));
      EXPECT_EQ(2, CellPage(job.pages[0], 8, 1632, false, 0));
      EXPECT_EQ(3, CellPage(job.pages[0], 768, 1632, false, 0));
    } else {
      ASSERT_EQ(2u, job.pages.size());
      EXPECT_EQ(0, CellPage(job.pages[0], 8, 8, false, 0));
      EXPECT_EQ(1, CellPage(job.pages[0], 768, 8, false, 0));
      // The third 4-up cell must stay empty, since page 2 already belongs to the new 9-up sheet.
      EXPECT_EQ(-1, CellPage(job.pages[0], 8, 1632, false, 0));
      EXPECT_EQ(2, CellPage(job.pages[1], 12, 12, false, 0));
      EXPECT_EQ(3, CellPage(job.pages[1], 516, 12, false, 0));
      // The sheet begun after the reset carries the new copy count.
      EXPECT_EQ(2u, job.pages[1].copies);
    }
  }
  // Runs after both rounds, so a leftover spool file from either one is found.
  std::error_code ec;
  for (const auto &e : fs::recursive_directory_iterator(root_.dir(), ec))
    EXPECT_FALSE(e.path().filename().string().rfind("pn", 0) == 0) << e.path();
}

TEST_F(LayoutPrintTest, PosterPrintsEachQuarterOnItsOwnSheet) {
  DRVDEVMODE dm = SmallPaper();
  dm.dmPrivate.MultipleUp = 22;
  SIZE page{};
  // One block in each quarter of the enlarged page, at a height telling the quarter.
  devsink::SinkJob job = Print(dm, 1, [](HDC dc, int) {
    const LONG w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
    // (q & 1) selects the right half and (q & 2) the lower one, as 2 * h / 4 is h / 2. Quarter 3
    // starts its block at (1636, 3514) of the 3072 x 6528 page, which is (100, 250) on its own
    // sheet.
    for (int q = 0; q < 4; ++q) EXPECT_TRUE(PatBlt(dc, (q & 1) * w / 2 + 100, (q & 2) * h / 4 + 100 + 50 * q, 64, 32, BLACKNESS));
  }, &page);
  EXPECT_EQ(3072, page.cx);
  EXPECT_EQ(6528, page.cy);
  ASSERT_TRUE(job.ok) << job.error;
  ASSERT_EQ(4u, job.pages.size());
  for (int q = 0; q < 4; ++q) {
    SCOPED_TRACE(q);
    // Blocks are 32 rows high and 50 rows apart, so the probe rows 110, 160, 210 and 260 each meet
    // one quarter's block. A sheet must show its own and none of the others.
    for (int other = 0; other < 4; ++other) EXPECT_EQ(q == other, Toner(job.pages[size_t(q)], 120, 110 + 50 * other));
  }
}

TEST_F(LayoutPrintTest, BitmapWatermarkCoversThePageExactly) {
  WriteFile("mark.bmp", rendertest::Bmp2x2({{0, 0, 0}, {255, 255, 255}, {255, 255, 255}, {0, 0, 0}}));
  DRVDEVMODE dm = SmallPaper();
  dm.dmPrivate.WatermarkData.type = 2;
  std::u16string path = u"C:\\mark.bmp";
  // copy adds no terminator; the path ends where bitmapPath already holds a zero.
  path.copy(reinterpret_cast<char16_t *>(dm.dmPrivate.WatermarkData.bitmapPath), 259);
  dm.dmPrivate.FirstPageOnly = 1;
  devsink::SinkJob job = Print(dm, 2, [](HDC, int) {});
  ASSERT_TRUE(job.ok) << job.error;
  ASSERT_EQ(2u, job.pages.size());
  // A row takes 1536 / 8 = 192 bytes. The colour changes at column 768, a byte boundary, so whole
  // bytes are either 0xFF or 0: toner in the upper left and lower right quarters.
  std::vector<BYTE> want(1536 / 8 * 3264, 0);
  for (LONG y = 0; y < 3264; ++y)
    for (LONG x = 0; x < 1536; x += 8)
      if ((x < 768) == (y < 1632)) want[size_t(y) * 192 + size_t(x / 8)] = 0xFF;
  EXPECT_TRUE(want == job.pages[0].bitmap);
  // FirstPageOnly keeps the mark off the second page, which stays blank.
  EXPECT_TRUE(std::all_of(job.pages[1].bitmap.begin(), job.pages[1].bitmap.end(), [](BYTE v) { return v == 0; }));
}

TEST_F(LayoutPrintTest, TextWatermarkInkStaysInItsTurnedBox) {
  DRVDEVMODE dm = SmallPaper();
  WATERMARKDATA &w = dm.dmPrivate.WatermarkData;
  w.type = 1;
  std::u16string text = u"SAMPLE", face = u"Arial";
  text.copy(reinterpret_cast<char16_t *>(w.text), 64);
  face.copy(reinterpret_cast<char16_t *>(w.typeface), 32);
  w.size = 72;
  w.bold = 1;
  w.angle = 30;
  w.density = 4;  // 90 %: dark enough to screen every ink pixel
  w.position = 5;
  devsink::SinkJob job = Print(dm, 1, [](HDC, int) {});
  ASSERT_TRUE(job.ok) << job.error;
  ASSERT_EQ(1u, job.pages.size());
  // A 72-point face at 600 dpi is 576 pixels high; its box centred on the sheet, turned 30 degrees.
  LOGFONTW lf{};
  lf.lfHeight = -576;
  lf.lfWeight = FW_BOLD;
  face.copy(reinterpret_cast<char16_t *>(lf.lfFaceName), 31);
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE extent{};
  ASSERT_TRUE(GetTextExtentPoint32W(dc, C(text.c_str()), LONG(text.size()), &extent));
  // The font must be out of the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  const auto &p = job.pages[0];
  const double t = 30 * 3.14159 / 180.0;
  size_t ink = 0, outside = 0, left = 0;
  for (LONG y = 0; y < LONG(p.rows); ++y)
    for (LONG x = 0; x < LONG(p.width); ++x) {
      if (!Toner(p, x, y)) continue;
      ++ink;
      const double dx = x - 768, dy = y - 1632;
      // Turns the pixel's offset from the sheet centre back by 30 degrees, with y running down: u
      // lies along the text line, v across it. An offset of (86.6, -50) gives u = 100 and v = 0, a
      // point on a line rising to the right.
      const double u = dx * std::cos(t) - dy * std::sin(t), v = dx * std::sin(t) + dy * std::cos(t);
      // Three pixels of slack allow for rounding at the edges of the turned box.
      if (std::fabs(u) > extent.cx / 2.0 + 3 || std::fabs(v) > extent.cy / 2.0 + 3) ++outside;
      left += u < 0;
    }
  // Without a minimum of ink, a blank sheet would pass the check for pixels outside the box.
  EXPECT_GT(ink, 20000u);
  EXPECT_EQ(0u, outside);
  // Each half of the text line must hold between a quarter and three quarters of the ink, which
  // catches cut-off or badly shifted text.
  EXPECT_GT(left, ink / 4);
  EXPECT_LT(left, ink * 3 / 4);
}

}  // namespace
