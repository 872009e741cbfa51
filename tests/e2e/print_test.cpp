// Printing end to end: the driver (rendering and user-interface DLLs) and its printers installed
// through the spooler calls in a fresh machine root, pages drawn with GDI on printer DCs, the jobs
// delivered to a file port and to the simulated device on loopback, and the decoded pages held
// against the screened page a memory DC draws of the same content.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "driver_install.h"
#include "drvdevmode.h"
#include "host_tcp.h"
#include "page_marks.h"
#include "raster.h"
#include "windows.h"
#include "winplat/ddi.h"
#include "winspool.h"
#include "wintest/test_root.h"
#include "zj_sink.h"

namespace {

namespace fs = std::filesystem;
using rendertest::MarkOf;
using rendertest::Toner;
using winplat::ddi::HalftoneGray;

using e2e::W;
// Prints GDI pages through the installed driver and compares the decoded job with what was asked
// for, in pixels, page order, stream fields and files left behind. The fixture sets up a printer
// on a file port and another on a TCP/IP port that leads to a loopback listener; Print sends a
// document to either and returns the bytes that arrived. Content pages are checked against
// ExpectedScreen, which runs the same drawing code on memory DCs, while simpler pages carry
// numbered marks that Marks reads back. The listener has to exist before the network port is
// added, because the port needs its number.
LPCWSTR C(const char16_t *s) { return reinterpret_cast<LPCWSTR>(s); }

constexpr const char16_t *kFilePrinter = u"Laser";
// Print recognises the network printer by comparing this pointer, not the text, so callers must
// pass this very constant.
constexpr const char16_t *kNetPrinter = u"Laser Network";

// What a page draws. The printer gets the colours; the expected page is drawn in two layers on
// memory DCs: everything but text in the colours' grays (HalftoneGray) on an 8-bit gray page,
// and the text alone on a 1-bit page (printers draw glyph pixels of half coverage or more).
enum class Layer { kPrinter, kGray, kText };

// On the gray layer a colour becomes three equal channels, which match an entry of the gray page's
// palette exactly: gray g is stored as index g. The other layers keep the colour.
COLORREF Ink(COLORREF c, Layer layer) {
  if (layer != Layer::kGray) return c;
  BYTE g = HalftoneGray(c);
  return RGB(g, g, g);
}

// Rectangles, shapes, lines, a stretched colour ramp and text.
void DrawContent(HDC dc, Layer layer) {
  // This mode repeats source pixels when enlarging and mixes none, so the stretched images bring
  // in no colours between those of the source.
  SetStretchBltMode(dc, COLORONCOLOR);
  // The printer layer runs this block and the text block below, in that order, so text lies on
  // top. The expected page gets the same result by merging its two layers.
  if (layer != Layer::kText) {
    HBRUSH red = CreateSolidBrush(Ink(RGB(255, 0, 0), layer));
    HGDIOBJ oldBrush = SelectObject(dc, red);
    EXPECT_TRUE(PatBlt(dc, 100, 100, 600, 300, PATCOPY));
    HPEN pen = CreatePen(PS_SOLID, 5, Ink(RGB(0, 0, 128), layer));
    HBRUSH gray = CreateSolidBrush(Ink(RGB(160, 160, 160), layer));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    SelectObject(dc, gray);
    EXPECT_TRUE(Rectangle(dc, 800, 100, 1400, 500));
    EXPECT_TRUE(Ellipse(dc, 200, 600, 900, 1000));
    POINT tri[3] = {{1000, 600}, {1450, 1000}, {950, 1050}};
    EXPECT_TRUE(Polygon(dc, tri, 3));
    EXPECT_TRUE(MoveToEx(dc, 100, 1100, nullptr));
    EXPECT_TRUE(LineTo(dc, 1400, 1250));
    // The original pen and brush go back first, because GDI objects cannot be deleted while a DC
    // has them selected.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(gray);
    DeleteObject(red);
    // A 256 x 1 colour ramp stretched to 1280 x 400: on the gray page as the ramp's grays.
    struct {
      // BITMAPINFO declares room for a single palette entry, so the header is followed here by
      // space for 256.
      BITMAPINFOHEADER h;
      RGBQUAD colors[256];
    } info{};
    std::vector<BYTE> bits;
    // The negative height makes the image top-down. A row of 256 pixels is 768 bytes at 24 bits
    // and 256 bytes at 8 bits, both multiples of four, so neither form needs padding.
    info.h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 256, -1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    for (int i = 0; i < 256; ++i) {
      COLORREF c = RGB(i, 255 - i, i / 2);
      if (layer == Layer::kGray) {
        // The colour is reduced to gray before stretching, one byte a pixel. For i = 100 the
        // colour is (100, 155, 50), and its gray is stored in place of three bytes.
        bits.push_back(HalftoneGray(c));
      } else {
        // DIB pixels are stored blue first.
        bits.insert(bits.end(), {GetBValue(c), GetGValue(c), GetRValue(c)});
      }
    }
    if (layer == Layer::kGray) {
      info.h.biBitCount = 8;
      // Entry i is gray i, so the bytes pushed above serve as palette indexes unchanged.
      for (int i = 0; i < 256; ++i) info.colors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    }
    // The result counts source scan lines, not the 400 rows drawn, hence 1.
    EXPECT_EQ(StretchDIBits(dc, 100, 1400, 1280, 400, 0, 0, 256, 1, bits.data(), reinterpret_cast<BITMAPINFO *>(&info),
                            DIB_RGB_COLORS, SRCCOPY),
              1);
    // A 4 x 2 palette DIB set one to one, its colours on the gray page as their grays.
    const COLORREF entries[4] = {RGB(255, 255, 0), RGB(0, 128, 255), RGB(40, 40, 40), RGB(200, 0, 100)};
    // The height is positive here, so the rows run bottom-up. Four pixels at 8 bits fill a row
    // without padding, and the palette is limited to four entries.
    info.h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, 2, 1, 8, BI_RGB, 0, 0, 0, 4, 0};
    for (int i = 0; i < 4; ++i) {
      COLORREF c = Ink(entries[i], layer);
      info.colors[i] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
    }
    // The first four indexes are the lower row: the page shows 3, 2, 1, 0 above 0, 1, 2, 3.
    const BYTE indexes[8] = {0, 1, 2, 3, 3, 2, 1, 0};
    EXPECT_EQ(SetDIBitsToDevice(dc, 200, 2400, 4, 2, 0, 0, 0, 2, indexes, reinterpret_cast<BITMAPINFO *>(&info),
                                DIB_RGB_COLORS),
              2);
    // A monochrome bitmap from a memory DC: its 0 bits take the text colour, its 1 bits the
    // background colour, stretched by 8.
    const BYTE rows[8] = {0x55, 0, 0xAA, 0, 0x0F, 0, 0xF0, 0};  // word-aligned rows
    HBITMAP mono = CreateBitmap(8, 4, 1, 1, rows);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ oldBitmap = SelectObject(memory, mono);
    // The colours belong to the destination DC and must be set before the two copies. In the first
    // row, 0x55 is 01010101, so its pixels alternate between text and background colour, starting
    // with text.
    SetTextColor(dc, Ink(RGB(0, 160, 0), layer));
    SetBkColor(dc, Ink(RGB(255, 230, 200), layer));
    EXPECT_TRUE(StretchBlt(dc, 400, 2400, 64, 32, memory, 0, 0, 8, 4, SRCCOPY));
    // The same bitmap again at its own size, so both the stretching and the plain copy have to
    // convert the colours.
    EXPECT_TRUE(BitBlt(dc, 500, 2400, 8, 4, memory, 0, 0, SRCCOPY));
    SelectObject(memory, oldBitmap);
    DeleteObject(mono);
    // A premultiplied 32-bit ramp of alpha blended over a gray bar, stretched by 4; on the gray
    // page its colours are the grays the printer DC makes of them.
    HBRUSH bar = CreateSolidBrush(Ink(RGB(90, 90, 90), layer));
    HGDIOBJ oldBar = SelectObject(dc, bar);
    EXPECT_TRUE(PatBlt(dc, 600, 2600, 512, 40, PATCOPY));
    SelectObject(dc, oldBar);
    DeleteObject(bar);
    BITMAPINFOHEADER alphaInfo{sizeof(BITMAPINFOHEADER), 128, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void *alphaBits = nullptr;
    HBITMAP alpha = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&alphaInfo), DIB_RGB_COLORS, &alphaBits,
                                     nullptr, 0);
    ASSERT_NE(alpha, nullptr);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 128; ++x) {
        // Premultiplied channels are scaled by alpha and so never exceed it. At x = 100 alpha is
        // 200 and the colour (250, 120, 10) becomes (196, 94, 7).
        BYTE a = BYTE(x * 2), r = BYTE(250 * a / 255), g = BYTE(120 * a / 255), b = BYTE(10 * a / 255);
        // Gray is taken from the premultiplied colour, while alpha stays as it was, so the amount
        // of bar showing through is the same on both layers.
        if (layer == Layer::kGray) r = g = b = HalftoneGray(RGB(r, g, b));
        BYTE *px = static_cast<BYTE *>(alphaBits) + (y * 128 + x) * 4;
        px[0] = b, px[1] = g, px[2] = r, px[3] = a;
      }
    SelectObject(memory, alpha);
    // A constant alpha of 255 leaves the blending to the alpha of the pixels.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // The 64 rows from 2590 reach past the bar's 40 rows from 2600, so the ramp is blended over
    // white paper as well as over gray.
    EXPECT_TRUE(AlphaBlend(dc, 600, 2590, 512, 64, memory, 0, 0, 128, 16, blend));
    // Putting the first bitmap back frees the DIB section from the DC, so it can be deleted below.
    SelectObject(memory, oldBitmap);
    DeleteDC(memory);
    DeleteObject(alpha);
  }
  // The gray layer leaves text out; ExpectedScreen adds it from the 1-bit page.
  if (layer != Layer::kGray) {
    HFONT font = CreateFontW(-120, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, C(u"Arial"));
    HGDIOBJ old = SelectObject(dc, font);
    // With an opaque background the text would also paint a box over what lies behind the letters.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    const char16_t text[] = u"Printer DC 0123";
    EXPECT_TRUE(TextOutW(dc, 120, 2000, C(text), 15));
    SelectObject(dc, old);
    DeleteObject(font);
  }
}

// Page n (1-based) carries a black block of 32 rows at rows 32n.., columns 0..63.
void DrawMark(HDC dc, int n) { EXPECT_TRUE(PatBlt(dc, 0, 32 * n, 64, 32, BLACKNESS)); }

// The screened page the device should receive for |draw| on a |width| x |rows| page.
std::vector<BYTE> ExpectedScreen(LONG width, LONG rows, const std::function<void(HDC, Layer)> &draw) {
  // Like the structure in DrawContent, this holds a full 256-entry palette behind the header. It
  // serves for both pages, one after the other.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[256];
  } info{};
  info.h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -rows, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
  for (int i = 0; i < 256; ++i) info.colors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  void *grayBits = nullptr;
  HBITMAP grayPage = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS, &grayBits, nullptr, 0);
  // The header is reused for the text page. Entry 0 is still black from the loop above, and entry
  // 1 has to become white so that a set bit means blank paper.
  info.h.biBitCount = 1;
  info.h.biClrUsed = 2;
  info.colors[1] = RGBQUAD{255, 255, 255, 0};
  void *textBits = nullptr;
  HBITMAP textPage = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS, &textBits, nullptr, 0);
  EXPECT_TRUE(grayPage && textPage);
  // An empty result shows up later as a size mismatch in Compare.
  if (!grayPage || !textPage) return {};
  // DIB rows are padded to four bytes. At a width of 1536 a gray row takes 1536 bytes and a text
  // row 192.
  const size_t grayStride = (size_t(width) + 3) & ~size_t{3}, textStride = ((size_t(width) + 31) / 32) * 4;
  // 255 is white on the gray page, and all bits set are white on the text page, so both start as
  // blank paper.
  std::memset(grayBits, 255, grayStride * rows);
  std::memset(textBits, 255, textStride * rows);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, grayPage);
  draw(dc, Layer::kGray);
  // Selecting the text page takes the gray page out of the DC, which keeps the gray drawing as it
  // is.
  SelectObject(dc, textPage);
  draw(dc, Layer::kText);
  SelectObject(dc, old);
  DeleteDC(dc);
  std::vector<BYTE> gray(size_t(width) * rows);
  for (LONG y = 0; y < rows; ++y) {
    const BYTE *g = static_cast<const BYTE *>(grayBits) + grayStride * y;
    const BYTE *t = static_cast<const BYTE *>(textBits) + textStride * y;
    // A clear bit on the text page is a black glyph pixel and forces gray 0; elsewhere the gray
    // page's value stands. The result has no row padding, unlike the two DIBs.
    for (LONG x = 0; x < width; ++x) gray[size_t(y) * width + x] = (t[x / 8] >> (7 - x % 8)) & 1 ? g[x] : 0;
  }
  DeleteObject(grayPage);
  DeleteObject(textPage);
  // One bit a pixel without row padding, which requires a width divisible by 8. 1536 x 3264 gives
  // 626688 bytes.
  std::vector<BYTE> screened(size_t(width) * rows / 8, 0);
  ScreenPage(gray.data(), width, rows, screened.data(), 600);
  return screened;
}

// How many bytes of a decoded page differ from |expected| and where the first one is.
std::string Compare(const devsink::SinkPage &page, const std::vector<BYTE> &expected) {
  // The sizes must agree first, since the loop below reads both buffers with one index.
  if (page.bitmap.size() != expected.size())
    return "size " + std::to_string(page.bitmap.size()) + " != " + std::to_string(expected.size());
  size_t diff = 0, first = 0;
  // diff++ == 0 holds at the first difference alone, so first keeps that position while diff goes
  // on counting.
  for (size_t i = 0; i < expected.size(); ++i)
    if (page.bitmap[i] != expected[i] && diff++ == 0) first = i;
  if (!diff) return "";
  // With 192 bytes a row, a first difference at byte 400 is reported as row 2, byte 16. An empty
  // string means the pages are equal.
  size_t rowBytes = page.width / 8;
  return std::to_string(diff) + " bytes differ, first at row " + std::to_string(first / rowBytes) + " byte " +
         std::to_string(first % rowBytes);
}

// Each test gets its own machine root and listener, so jobs and ports of one test do not reach
// another.
class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_.HostPath("Output"));
    ASSERT_TRUE(e2e::InstallDriver(root_)) << GetLastError();
    ASSERT_TRUE(e2e::AddDriverPrinter(kFilePrinter, u"FILE:")) << GetLastError();
    // The simulated device listens on a loopback port of its own; the printer's standard TCP/IP
    // port points at it.
    listener_ = devsink::ListenLoopback(0, &devicePort_);
    ASSERT_GE(listener_, 0);
    // Adding a port needs administrator access to the monitor; the access used for printing would
    // not do.
    PRINTER_DEFAULTSW admin{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    HANDLE xcv = nullptr;
    // The ",XcvMonitor" prefix opens the port monitor itself instead of a printer.
    ASSERT_TRUE(OpenPrinterW(W(u",XcvMonitor Standard TCP/IP Port"), &xcv, &admin));
    PORT_DATA_1 data{};
    std::u16string portName = u"IP_127.0.0.1", address = u"127.0.0.1";
    // data starts zeroed and the copy stops one character short of the field, so the name stays
    // terminated.
    portName.copy(reinterpret_cast<char16_t *>(data.sztPortName), MAX_PORTNAME_LEN - 1);
    address.copy(reinterpret_cast<char16_t *>(data.sztHostAddress), MAX_NETWORKNAME_LEN - 1);
    data.dwVersion = 1;
    data.dwProtocol = PROTOCOL_RAWTCP_TYPE;
    data.cbSize = sizeof data;
    data.dwPortNumber = devicePort_;
    BYTE out[100];
    DWORD needed = 0, status = 0;
    // Two results have to be checked: the return value tells whether the call reached the monitor,
    // and status tells whether the monitor added the port.
    ASSERT_TRUE(XcvDataW(xcv, C(u"AddPort"), reinterpret_cast<BYTE *>(&data), sizeof data, out, sizeof out, &needed, &status));
    ASSERT_EQ(status, static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(xcv);
    // The port name must equal the one just added, and the port must exist before a printer can
    // use it.
    ASSERT_TRUE(e2e::AddDriverPrinter(kNetPrinter, u"IP_127.0.0.1")) << GetLastError();
  }
  void TearDown() override {
    // TearDown also runs when SetUp stopped early; -1 then means that there is no listener to
    // close.
    if (listener_ >= 0) devsink::CloseListener(listener_);
  }

  // The printer's default DEVMODE from the user-interface DLL, on the small custom paper of
  // 75 x 148 mm (1536 x 3264 pixels) that keeps pages quick.
  DRVDEVMODE SmallPaper() {
    DRVDEVMODE dm{};
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
    EXPECT_TRUE(OpenPrinterW(W(kFilePrinter), &h, &use));
    // Asks for the size first: the next call writes the public part and the driver's block, and dm
    // must have room for exactly both.
    EXPECT_EQ(DocumentPropertiesW(nullptr, h, W(kFilePrinter), nullptr, nullptr, 0), LONG(sizeof dm));
    EXPECT_EQ(DocumentPropertiesW(nullptr, h, W(kFilePrinter), &dm.dmPublic, nullptr, DM_OUT_BUFFER), IDOK);
    ClosePrinter(h);
    // 256 is the user-defined paper size, and the two lengths are in tenths of a millimetre.
    dm.dmPublic.dmPaperSize = 256;
    dm.dmPublic.dmPaperWidth = 750;
    dm.dmPublic.dmPaperLength = 1480;
    return dm;
  }

  // Prints |pages| on a printer DC of |printer| and answers the job's bytes as the port got them.
  std::vector<uint8_t> Print(const char16_t *printer, const DRVDEVMODE *dm,
                             const std::vector<std::function<void(HDC)>> &pages) {
    std::vector<uint8_t> received;
    std::thread device;
    bool network = printer == kNetPrinter;
    // The device accepts on its own thread, started before the DC exists, because this thread is
    // busy sending the job. received belongs to that thread until it is joined.
    if (network) device = std::thread([&] { EXPECT_TRUE(devsink::AcceptJob(listener_, &received)); });
    HDC dc = CreateDCW(C(u"WINSPOOL"), C(printer), nullptr, dm ? &dm->dmPublic : nullptr);
    EXPECT_NE(dc, nullptr) << GetLastError();
    if (dc) {
      // On the file port the document names its output file; on the network port null leaves the
      // destination to the port.
      DOCINFOW doc{sizeof(DOCINFOW), C(u"Test document"), network ? nullptr : C(u"C:\\Output\\job.prn"), nullptr, 0};
      EXPECT_GT(StartDocW(dc, &doc), 0) << GetLastError();
      for (const auto &page : pages) {
        EXPECT_GT(StartPage(dc), 0) << GetLastError();
        page(dc);
        EXPECT_GT(EndPage(dc), 0) << GetLastError();
      }
      EXPECT_GT(EndDoc(dc), 0) << GetLastError();
      DeleteDC(dc);
    }
    if (network) {
      // Joining waits until the device has taken the whole job, and after that received may be
      // read.
      device.join();
      return received;
    }
    std::ifstream in(root_.HostPath("Output/job.prn"), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  // Marks are listed in the order the pages were sent, so comparing the list checks order,
  // repetition and turning together.
  std::vector<int> Marks(const devsink::SinkJob &job) {
    std::vector<int> marks;
    for (const auto &p : job.pages) marks.push_back(MarkOf(p));
    return marks;
  }

  // No temporary spool file of the driver's is left anywhere in the machine root.
  void ExpectNoTemporaryFiles() {
    std::error_code ec;
    for (const auto &e : fs::recursive_directory_iterator(root_.dir(), ec)) {
      std::string name = e.path().filename().string();
      // Both the ending and one of the prefixes must match, so other files in the root, the
      // spooler's among them, are not counted as the driver's.
      bool temp = name.size() > 4 && name.substr(name.size() - 4) == ".tmp";
      EXPECT_FALSE(temp && (name.rfind("ps", 0) == 0 || name.rfind("head", 0) == 0 || name.rfind("pn", 0) == 0))
          << e.path();
    }
  }

  wintest::TestRoot root_;
  int listener_ = -1;
  uint16_t devicePort_ = 0;
};

TEST_F(PrintTest, PagesReachTheFilePortAndTheDeviceAsTheScreenedPage) {
  DRVDEVMODE dm = SmallPaper();
  auto content = [](HDC dc) { DrawContent(dc, Layer::kPrinter); };
  // Computed once, since both ports must deliver the same pixels.
  std::vector<BYTE> expected = ExpectedScreen(1536, 3264, DrawContent);
  // Both rounds use the same settings and drawing, so a failure in just one of them points to the
  // delivery and not to the rendering.
  for (const char16_t *printer : {kFilePrinter, kNetPrinter}) {
    SCOPED_TRACE(printer == kFilePrinter ? "file port" : "device on loopback");
    std::vector<uint8_t> bytes = Print(printer, &dm, {content});
    devsink::SinkJob job = devsink::ParseJob(bytes.data(), bytes.size());
    ASSERT_TRUE(job.ok) << job.error;
    ASSERT_EQ(job.pages.size(), 1u);
    EXPECT_EQ(job.pages[0].width, 1536u);
    EXPECT_EQ(job.pages[0].rows, 3264u);
    EXPECT_EQ(Compare(job.pages[0], expected), "");
    std::string error;
    ASSERT_TRUE(devsink::WritePages(&job, root_.HostPath("Output"), "dev-", &error)) << error;
    EXPECT_TRUE(fs::exists(root_.HostPath("Output/dev-page-001.png")));
  }
  ExpectNoTemporaryFiles();
}

TEST_F(PrintTest, CopiesCollationReverseAndManualDuplexComeOutInOrder) {
  // Collated copies repeat the page sequence with a copy count of 1; uncollated ones send each
  // page once with a count of 2. Manual duplex sends the fronts 1 and 3, pauses after those two
  // pages, then sends the backs in reverse. With three pages the back of page 3 is blank, mark 0,
  // and page 2 comes turned on the long edge, mark -2. With four pages on the short edge the backs
  // are 4 and 2, both upright.
  static const struct {
    const char *name;
    SHORT copies, collate, duplex;
    WORD opposite;
    int pages;
    std::vector<int> marks;
    uint32_t copiesItem;
    std::vector<size_t> pauses;
  } cases[] = {
      {"collated 2", 2, DMCOLLATE_TRUE, DMDUP_SIMPLEX, 0, 3, {1, 2, 3, 1, 2, 3}, 1, {}},
      {"uncollated 2", 2, DMCOLLATE_FALSE, DMDUP_SIMPLEX, 0, 2, {1, 2}, 2, {}},
      {"reverse", 1, DMCOLLATE_FALSE, DMDUP_SIMPLEX, 1, 3, {3, 2, 1}, 1, {}},
      {"manual duplex long edge", 1, DMCOLLATE_FALSE, DMDUP_VERTICAL, 0, 3, {1, 3, 0, -2}, 1, {2}},
      {"manual duplex ignores reverse", 1, DMCOLLATE_FALSE, DMDUP_HORIZONTAL, 1, 4, {1, 3, 4, 2}, 1, {2}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    DRVDEVMODE dm = SmallPaper();
    dm.dmPublic.dmCopies = c.copies;
    dm.dmPublic.dmCollate = c.collate;
    dm.dmPublic.dmDuplex = c.duplex;
    dm.dmPrivate.Opposite = c.opposite;
    std::vector<std::function<void(HDC)>> pages;
    // n is captured by value, because the drawing happens after the loop has ended.
    for (int n = 1; n <= c.pages; ++n) pages.push_back([n](HDC dc) { DrawMark(dc, n); });
    std::vector<uint8_t> bytes = Print(kFilePrinter, &dm, pages);
    devsink::SinkJob job = devsink::ParseJob(bytes.data(), bytes.size());
    ASSERT_TRUE(job.ok) << job.error;
    EXPECT_EQ(Marks(job), c.marks);
    EXPECT_EQ(job.pauses, c.pauses);
    for (const auto &p : job.pages) EXPECT_EQ(p.copies, c.copiesItem);
  }
  ExpectNoTemporaryFiles();
}

TEST_F(PrintTest, EachDevmodeFieldChangesTheStream) {
  // Lies outside the marks in the table and means that the mark is not compared.
  constexpr int kAny = -1000;
  static const struct {
    const char *name;
    void (*set)(DRVDEVMODE &);
    // These are read from the decoded page, while horzRes and logPixels are what the application
    // sees on the DC. The two can differ: landscape offers a width of 3264 but still sends 1536 x
    // 3264, and a scale of 50 offers 768 pixels at 300 dpi for the same sheet.
    uint32_t width, rows, bits, paper, media, density, source;
    // A page turned by 180 degrees gives the negative mark, and a mirrored one gives the mark plus
    // 100.
    int mark;
    bool inkOnWhite;  // toner where the page is white
    int horzRes, logPixels;
  } cases[] = {
      {"defaults", [](DRVDEVMODE &) {}, 1536, 3264, 1, 0, DMMEDIA_STANDARD, 2, 0, 1, false, 1536, 600},
      {"paper A6", [](DRVDEVMODE &d) { d.dmPublic.dmPaperSize = DMPAPER_A6; }, 2272, 3264, 1, DMPAPER_A6, DMMEDIA_STANDARD, 2, 0, 1,
       false, 2272, 600},
      {"landscape is drawn across and sent upright",
       [](DRVDEVMODE &d) { d.dmPublic.dmOrientation = DMORIENT_LANDSCAPE; }, 1536, 3264, 1, 0, DMMEDIA_STANDARD, 2, 0, kAny,
       false, 3264, 600},
      {"quality 1200", [](DRVDEVMODE &d) { d.dmPublic.dmPrintQuality = 1200; }, 1536, 3264, 2, 0, DMMEDIA_STANDARD, 2, 0,
       kAny, false, 1536, 600},
      {"media type", [](DRVDEVMODE &d) { d.dmPublic.dmMediaType = 7; }, 1536, 3264, 1, 0, 7, 2, 0, 1, false, 1536, 600},
      {"upper tray", [](DRVDEVMODE &d) { d.dmPublic.dmDefaultSource = DMBIN_UPPER; }, 1536, 3264, 1, 0, DMMEDIA_STANDARD, 2,
       2, 1, false, 1536, 600},
      {"manual feed", [](DRVDEVMODE &d) { d.dmPublic.dmDefaultSource = DMBIN_MANUAL; }, 1536, 3264, 1, 0, DMMEDIA_STANDARD,
       2, 1, 1, false, 1536, 600},
      {"toner saving", [](DRVDEVMODE &d) { d.dmPrivate.TonerSavingMode = 1; }, 1536, 3264, 1, 0, DMMEDIA_STANDARD, 0, 0, 1,
       false, 1536, 600},
      {"density 2", [](DRVDEVMODE &d) { d.dmPrivate.Thickness = 2; }, 1536, 3264, 1, 0, DMMEDIA_STANDARD, 4, 0, 1, false,
       1536, 600},
      {"density out of range", [](DRVDEVMODE &d) { d.dmPrivate.Thickness = 3; }, 1536, 3264, 1, 0, DMMEDIA_STANDARD, 1, 0,
       1, false, 1536, 600},
      {"rotate 180", [](DRVDEVMODE &d) { d.dmPrivate.Rotate180 = 1; }, 1536, 3264, 1, 0, DMMEDIA_STANDARD, 2, 0, -1, false,
       1536, 600},
      {"mirror", [](DRVDEVMODE &d) { d.dmPrivate.Mirror = 1; }, 1536, 3264, 1, 0, DMMEDIA_STANDARD, 2, 0, 101, false, 1536,
       600},
      {"negative", [](DRVDEVMODE &d) { d.dmPrivate.Negative = 1; }, 1536, 3264, 1, 0, DMMEDIA_STANDARD, 2, 0, kAny, true,
       1536, 600},
      {"scale 50: half the resolution, the page top-left", [](DRVDEVMODE &d) { d.dmPrivate.ScalePercent = 50; }, 1536,
       3264, 1, 0, DMMEDIA_STANDARD, 2, 0, 1, false, 768, 300},
      {"logical scale 200: twice the resolution", [](DRVDEVMODE &d) { d.dmPublic.dmScale = 200; }, 1536, 3264, 1, 0,
       DMMEDIA_STANDARD, 2, 0, 1, false, 1536, 1200},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    DRVDEVMODE dm = SmallPaper();
    c.set(dm);
    int horzRes = 0, logPixels = 0;
    std::vector<uint8_t> bytes = Print(kFilePrinter, &dm, {[&](HDC dc) {
                                         // Read inside the page, so the values are those in force
                                         // while drawing.
                                         horzRes = GetDeviceCaps(dc, HORZRES);
                                         logPixels = GetDeviceCaps(dc, LOGPIXELSX);
                                         DrawMark(dc, 1);
                                       }});
    EXPECT_EQ(horzRes, c.horzRes);
    EXPECT_EQ(logPixels, c.logPixels);
    devsink::SinkJob job = devsink::ParseJob(bytes.data(), bytes.size());
    ASSERT_TRUE(job.ok) << job.error;
    ASSERT_EQ(job.pages.size(), 1u);
    const devsink::SinkPage &p = job.pages[0];
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.rows, c.rows);
    EXPECT_EQ(p.bits, c.bits);
    EXPECT_EQ(p.paperCode, c.paper);
    EXPECT_EQ(p.mediaType, c.media);
    EXPECT_EQ(p.density, c.density);
    EXPECT_EQ(p.source, c.source);
    if (c.mark != kAny) {
      EXPECT_EQ(MarkOf(p), c.mark);
    }
    // The point is far from the mark, so it is blank paper in every case but the negative one.
    EXPECT_EQ(Toner(p, 700, 2000), c.inkOnWhite);
  }
}

TEST_F(PrintTest, AbortedAndCancelledJobsLeaveNoTemporaryFiles) {
  DRVDEVMODE dm = SmallPaper();
  dm.dmPublic.dmCopies = 2;
  dm.dmPublic.dmCollate = DMCOLLATE_TRUE;  // pages go through the temporary spool files
  DOCINFOW doc{sizeof(DOCINFOW), C(u"Aborted"), C(u"C:\\Output\\aborted.prn"), nullptr, 0};

  // The application gives up after a page.
  HDC dc = CreateDCW(C(u"WINSPOOL"), C(kFilePrinter), nullptr, &dm.dmPublic);
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(StartDocW(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  DrawMark(dc, 1);
  ASSERT_GT(EndPage(dc), 0);
  // The abort comes with a second page open, so a finished and an unfinished page both have to be
  // cleared away.
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_GT(AbortDoc(dc), 0);
  ExpectNoTemporaryFiles();
  EXPECT_FALSE(fs::exists(root_.HostPath("Output/aborted.prn")));

  // The job is deleted in the spooler between pages: the next page is refused, and ending the
  // document still removes the driver's files.
  int job = StartDocW(dc, &doc);
  // The same DC takes a new document after the abort, and the returned job number is what SetJobW
  // needs below.
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(dc), 0);
  DrawMark(dc, 1);
  ASSERT_GT(EndPage(dc), 0);
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  ASSERT_TRUE(OpenPrinterW(W(kFilePrinter), &h, &use));
  ASSERT_TRUE(SetJobW(h, DWORD(job), 0, nullptr, JOB_CONTROL_DELETE)) << GetLastError();
  ClosePrinter(h);
  // A value that no call here returns, so the check below proves that StartPage itself set the
  // error.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
  // EndDoc reports the failure but must still remove the temporary files.
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  ExpectNoTemporaryFiles();
  EXPECT_FALSE(fs::exists(root_.HostPath("Output/aborted.prn")));

  DeleteDC(dc);

  // A DC deleted in the middle of a document aborts it.
  dc = CreateDCW(C(u"WINSPOOL"), C(kFilePrinter), nullptr, &dm.dmPublic);
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(StartDocW(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  DrawMark(dc, 1);
  ASSERT_GT(EndPage(dc), 0);
  // There is no EndDoc before this, so deleting the DC has to do the cleaning up.
  EXPECT_TRUE(DeleteDC(dc));
  ExpectNoTemporaryFiles();
  EXPECT_FALSE(fs::exists(root_.HostPath("Output/aborted.prn")));
}

TEST_F(PrintTest, DefaultDevmodeResetAndPassthrough) {
  // Without a DEVMODE the printer DC takes the spooler's default: Letter portrait at 600 dpi.
  HDC dc = CreateDCW(nullptr, C(kFilePrinter), nullptr, nullptr);
  ASSERT_NE(dc, nullptr) << GetLastError();
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 4864);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
  // Letter is 8.5 inches wide, 8.5 * 600 = 5100 pixels. The 4864 above is the narrower printable
  // width.
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 5100);
  DeleteDC(dc);

  // CreateDCA takes the ANSI layout of the DEVMODE (a 156-byte public part without the
  // driver's block here): its fields reach the driver, which fills in the rest.
  DRVDEVMODE small = SmallPaper();
  std::vector<uint8_t> ansi(156, 0);
  std::memcpy(ansi.data(), "Laser Driver", 12);
  // The ANSI device name takes 32 bytes instead of 64, so the fields behind it move from offset 64
  // to 32. These 38 bytes fill offsets 32 to 69.
  std::memcpy(ansi.data() + 32, reinterpret_cast<const uint8_t *>(&small) + 64, 38);  // dmSpecVersion .. dmCollate
  // The form name shrinks in the same way and is left zero at offsets 70 to 101. The remaining
  // fields move from 166 to 102, and 102 + 54 gives the 156 bytes.
  std::memcpy(ansi.data() + 102, reinterpret_cast<const uint8_t *>(&small) + 166, 54);  // dmLogPixels on
  const WORD ansiSize = 156, noExtra = 0;
  // The block copied above brought along the sizes of the wide structure, so dmSize at 36 and
  // dmDriverExtra at 38 are overwritten afterwards.
  std::memcpy(ansi.data() + 36, &ansiSize, 2);
  std::memcpy(ansi.data() + 38, &noExtra, 2);
  // Converts the wide offset to the ANSI one: 32 + 76 - 64 = 44. Writing the low byte is enough,
  // as the high byte of this small value is already 0.
  ansi[32 + offsetof(DEVMODEW, dmOrientation) - 64] = DMORIENT_LANDSCAPE;
  HDC ansiDc = CreateDCA("WINSPOOL", "Laser", nullptr, ansi.data());
  ASSERT_NE(ansiDc, nullptr) << GetLastError();
  EXPECT_EQ(GetDeviceCaps(ansiDc, HORZRES), 3264);
  EXPECT_EQ(GetDeviceCaps(ansiDc, VERTRES), 1536);
  DeleteDC(ansiDc);
  // A dmSize too small for the fixed fields must make the call fail instead of being read as a
  // DEVMODE.
  const WORD badSize = 3;
  std::memcpy(ansi.data() + 36, &badSize, 2);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(CreateDCA("WINSPOOL", "Laser", nullptr, ansi.data()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // A landscape page after a portrait one through ResetDCW, with bytes passed through between
  // them; the job header goes out once.
  DRVDEVMODE dm = SmallPaper();
  std::vector<uint8_t> bytes = Print(kNetPrinter, &dm,
                                     {[](HDC dc) {
                                        DrawMark(dc, 1);
                                        // The data opens with a 16-bit byte count, low byte first:
                                        // 3, 0 announces the three letters. The call returns that
                                        // 3, not the five bytes handed over.
                                        const char data[] = {3, 0, 'A', 'B', 'C'};
                                        EXPECT_EQ(ExtEscape(dc, PASSTHROUGH, sizeof data, data, 0, nullptr), 3);
                                      },
                                      [&dm](HDC dc) {
                                        // ResetDC is refused inside a page.
                                        DRVDEVMODE wide = dm;
                                        wide.dmPublic.dmOrientation = DMORIENT_LANDSCAPE;
                                        EXPECT_EQ(ResetDCW(dc, &wide.dmPublic), nullptr);
                                        DrawMark(dc, 2);
                                      }});
  devsink::SinkJob job = devsink::ParseJob(bytes.data(), bytes.size());
  ASSERT_TRUE(job.ok) << job.error;
  // The count word is not passed on to the device, so three bytes arrive.
  EXPECT_EQ(job.passthroughBytes, 3u);
  // Mark 2 in its normal place also shows that the refused reset left the second page in portrait.
  EXPECT_EQ(Marks(job), (std::vector<int>{1, 2}));

  // Uses its own DC, because Print has no step between pages where ResetDCW would be allowed.
  HDC reset = CreateDCW(nullptr, C(kFilePrinter), nullptr, &dm.dmPublic);
  ASSERT_NE(reset, nullptr);
  DOCINFOW doc{sizeof(DOCINFOW), C(u"Reset"), C(u"C:\\Output\\reset.prn"), nullptr, 0};
  ASSERT_GT(StartDocW(reset, &doc), 0);
  ASSERT_GT(StartPage(reset), 0);
  DrawMark(reset, 1);
  ASSERT_GT(EndPage(reset), 0);
  DRVDEVMODE wide = dm;
  wide.dmPublic.dmOrientation = DMORIENT_LANDSCAPE;
  // On success the same handle comes back, and the open document goes on with the new orientation.
  ASSERT_EQ(ResetDCW(reset, &wide.dmPublic), reset) << GetLastError();
  EXPECT_EQ(GetDeviceCaps(reset, HORZRES), 3264);
  ASSERT_GT(StartPage(reset), 0);
  DrawMark(reset, 2);
  ASSERT_GT(EndPage(reset), 0);
  ASSERT_GT(EndDoc(reset), 0);
  DeleteDC(reset);
  std::ifstream in(root_.HostPath("Output/reset.prn"), std::ios::binary);
  std::vector<uint8_t> resetBytes{std::istreambuf_iterator<char>(in), {}};
  devsink::SinkJob resetJob = devsink::ParseJob(resetBytes.data(), resetBytes.size());
  ASSERT_TRUE(resetJob.ok) << resetJob.error;
  ASSERT_EQ(resetJob.pages.size(), 2u);
  // The mark of the landscape page is turned on the upright sheet, so the portrait page alone is
  // compared.
  EXPECT_EQ(MarkOf(resetJob.pages[0]), 1);
}

}  // namespace
