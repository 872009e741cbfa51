// Printing through the printer's DC to a file port and to the simulated device on loopback: the
// decoded pages are the documents' rasters placed as the DC's geometry says and screened, bit for
// bit; copies and collation are the driver's; the program's progress, errors and exit codes.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "host_tcp.h"
#include "pdf_writer.h"
#include "print_fixture.h"
#include "raster.h"
#include "zj_sink.h"

namespace printclient {
namespace {

namespace fs = std::filesystem;

class Printing : public PrinterRoot {
 protected:
  int Print(PrintOptions o, std::string *progress = nullptr) {
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    std::string error;
    auto doc = OpenDocuments(o.files, &error);
    EXPECT_TRUE(doc) << error;
    const int rc = doc ? PrintDocument(o, doc.get(), out, &error) : -1;
    std::fclose(out);
    if (progress) *progress = std::string(text, size);
    std::free(text);
    if (rc) error_ = error;
    return rc;
  }
  std::string WritePdf(const std::string &name, const std::vector<PdfPage> &pages) {
    const std::string path = root_.HostPath(name);
    EXPECT_TRUE(WriteFile(path, MakePdf(pages)));
    return path;
  }
  devsink::SinkJob ReadJob(const std::string &hostPath) {
    std::vector<uint8_t> data;
    EXPECT_TRUE(devsink::ReadWholeFile(hostPath, &data)) << hostPath;
    devsink::SinkJob job = devsink::ParseJob(data.data(), data.size());
    EXPECT_TRUE(job.ok) << job.error;
    return job;
  }
  // The printer's geometry with its default DEVMODE or another paper, as the client reads it.
  DeviceGeometry Geometry(const std::string &printer, const PrintOptions &o = {}) {
    WString name = Widen(printer);
    HANDLE h = Open(printer);
    std::vector<BYTE> devmode;
    std::string error;
    EXPECT_EQ(kExitOk, PrepareDevmode(h, name, o, &devmode, &error)) << error;
    ClosePrinter(h);
    HDC dc = CreateDCW(TEXT("WINSPOOL"), name.c_str(), nullptr, reinterpret_cast<DEVMODEW *>(devmode.data()));
    EXPECT_TRUE(dc);
    const DeviceGeometry g = ReadGeometry(dc);
    DeleteDC(dc);
    return g;
  }
  // The sheet the device should print for a document page: the page rasterised where the layout
  // puts it on a white surface of the sink page's size, screened.
  // A landscape page is drawn on the turned surface and turned back upright by the driver.
  std::vector<uint8_t> Expected(Document *doc, int index, const DeviceGeometry &g, const devsink::SinkPage &sink,
                                bool landscape = false) {
    const Placement p = PlacePage(g, doc->PageSize(index), doc->PageFit(index));
    Raster r;
    std::string error;
    EXPECT_TRUE(p.ok && doc->Render(index, p.rasterDpiX, p.rasterDpiY, &r, &error)) << error;
    EXPECT_EQ(p.width, r.width) << "rasterised at the device's resolution: drawn 1:1";
    EXPECT_EQ(p.height, r.height);
    const LONG w = LONG(landscape ? sink.rows : sink.width), h = LONG(landscape ? sink.width : sink.rows);
    std::vector<BYTE> surface(size_t(w) * h, 255);
    for (int y = 0; y < r.height && p.y + y < h; ++y)
      for (int x = 0; x < r.width && p.x + x < w; ++x)
        surface[size_t(p.y + y) * w + size_t(p.x + x)] = r.data[size_t(y) * r.stride + size_t(x)];
    if (landscape) {
      EXPECT_TRUE(RotatePage90(surface.data(), w, h, FALSE));
    }
    std::vector<uint8_t> bits(size_t(sink.width + 7) / 8 * sink.rows, 0);
    ScreenPage(surface.data(), LONG(sink.width), LONG(sink.rows), bits.data(), 600);
    return bits;
  }
  static long Ink(const std::vector<uint8_t> &bits) {
    long n = 0;
    for (uint8_t b : bits) n += __builtin_popcount(b);
    return n;
  }

  std::string error_;
};

// Two 4 x 6 inch pages that differ: a black square inch near the top left and a gray band; a
// square near the bottom right and a line of text.
std::vector<PdfPage> TwoPages() {
  PdfPage a, b;
  a.width = b.width = 288;
  a.height = b.height = 432;
  a.rects = {{36, 324, 72, 72, 0.0}, {0, 0, 288, 36, 0.5}};
  b.rects = {{180, 36, 72, 72, 0.0}};
  b.texts = {{36, 216, 12, "The second page."}};
  return {a, b};
}

TEST_F(Printing, PdfToAFilePortGivesTheScreenedPagesBitForBit) {
  InstallFilePrinter("Laser", "laser.prn");
  PrintOptions o;
  o.printer = "Laser";
  o.files = {WritePdf("two.pdf", TwoPages())};
  std::string progress;
  ASSERT_EQ(kExitOk, Print(o, &progress)) << error_;
  EXPECT_NE(std::string::npos, progress.find("page 1/2: source page 1")) << progress;
  EXPECT_NE(std::string::npos, progress.find("page 2/2: source page 2")) << progress;

  const devsink::SinkJob job = ReadJob(root_.HostPath("Jobs/laser.prn"));
  ASSERT_EQ(2u, job.pages.size());
  const DeviceGeometry g = Geometry("Laser");
  EXPECT_EQ(600, g.dpiX);
  auto doc = OpenDocument(o.files[0], nullptr);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const devsink::SinkPage &page = job.pages[size_t(i)];
    EXPECT_EQ(1u, page.bits);
    EXPECT_GE(LONG(page.width), g.printableW);
    const std::vector<uint8_t> expected = Expected(doc.get(), i, g, page);
    EXPECT_GT(Ink(expected), 600L * 600 / 2) << "at least half a square inch of toner";
    EXPECT_TRUE(expected == page.bitmap) << "ink " << Ink(page.bitmap) << ", expected " << Ink(expected);
  }
}

TEST_F(Printing, SampleDocumentToTheSimulatedDeviceOnLoopback) {
  uint16_t port = 0;
  const int listener = devsink::ListenLoopback(0, &port);
  ASSERT_GE(listener, 0);
  std::vector<uint8_t> data;
  bool received = false;
  std::thread device([&] { received = devsink::AcceptJob(listener, &data); });
  Install("Device", "tcp:" + std::to_string(port));
  PrintOptions o;
  o.printer = "Device";
  o.paper = DMPAPER_A4;
  o.files = {PRINTCLIENT_SAMPLE};
  const int rc = Print(o);
  device.join();
  devsink::CloseListener(listener);
  ASSERT_EQ(kExitOk, rc) << error_;
  ASSERT_TRUE(received);
  const devsink::SinkJob job = devsink::ParseJob(data.data(), data.size());
  ASSERT_TRUE(job.ok) << job.error;
  ASSERT_EQ(3u, job.pages.size());
  // A4 pages shrink a little into the printable area; rasterised at the resolution that gives.
  const DeviceGeometry g = Geometry("Device", o);
  auto doc = OpenDocument(PRINTCLIENT_SAMPLE, nullptr);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const devsink::SinkPage &page = job.pages[size_t(i)];
    EXPECT_EQ(DMPAPER_A4, int(page.paperCode));
    const std::vector<uint8_t> expected = Expected(doc.get(), i, g, page);
    EXPECT_TRUE(expected == page.bitmap) << "ink " << Ink(page.bitmap) << ", expected " << Ink(expected);
  }
  EXPECT_GT(Ink(job.pages[0].bitmap), 7L * 600 * 600 / 10) << "the title block is seven square inches of black";
}

TEST_F(Printing, CopiesAndCollationAreTheDriversToMake) {
  InstallFilePrinter("Laser", "laser.prn");
  const std::string pdf = WritePdf("two.pdf", TwoPages());
  const DeviceGeometry g = Geometry("Laser");
  auto doc = OpenDocument(pdf, nullptr);
  static const struct {
    const char *what;
    int copies, collate;
    std::vector<int> order;  // document pages as the device receives them
    uint32_t copiesItem;
  } cases[] = {
      {"collated", 3, DMCOLLATE_TRUE, {0, 1, 0, 1, 0, 1}, 1},
      {"not collated: the device repeats each page", 2, DMCOLLATE_FALSE, {0, 1}, 2},
      {"one copy", 1, DMCOLLATE_TRUE, {0, 1}, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    PrintOptions o;
    o.printer = "Laser";
    o.copies = c.copies;
    o.collate = c.collate;
    o.files = {pdf};
    std::string progress;
    ASSERT_EQ(kExitOk, Print(o, &progress)) << error_;
    size_t pagesPrinted = 0;
    for (size_t at = 0; (at = progress.find("\npage ", at)) != std::string::npos; ++at) ++pagesPrinted;
    EXPECT_EQ(2u, pagesPrinted) << "the client draws each page once:\n" << progress;
    EXPECT_NE(std::string::npos, progress.find("copies " + std::to_string(c.copies))) << progress;
    const devsink::SinkJob job = ReadJob(root_.HostPath("Jobs/laser.prn"));
    ASSERT_EQ(c.order.size(), job.pages.size());
    for (size_t i = 0; i < c.order.size(); ++i) {
      EXPECT_EQ(c.copiesItem, job.pages[i].copies) << i;
      EXPECT_TRUE(Expected(doc.get(), c.order[i], g, job.pages[i]) == job.pages[i].bitmap) << "sheet " << i;
    }
  }
}

TEST_F(Printing, ImagesWithoutAResolutionFillThePrintableArea) {
  InstallFilePrinter("Laser", "laser.prn");
  // 2 x 1 BMP, black then white, no resolution: stretched to the printable width, centred.
  std::string bmp(54, '\0');
  const unsigned char header[] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0};
  std::copy(std::begin(header), std::end(header), bmp.begin());
  bmp += std::string("\0\0\0\xFF\xFF\xFF\0\0", 8);
  const std::string path = root_.HostPath("two.bmp");
  ASSERT_TRUE(WriteFile(path, bmp));
  PrintOptions o;
  o.printer = "Laser";
  o.files = {path};
  ASSERT_EQ(kExitOk, Print(o)) << error_;
  const devsink::SinkJob job = ReadJob(root_.HostPath("Jobs/laser.prn"));
  ASSERT_EQ(1u, job.pages.size());
  const devsink::SinkPage &page = job.pages[0];
  const DeviceGeometry g = Geometry("Laser");
  const Placement p = PlacePage(g, {2, 1}, Fit::Fill);
  ASSERT_EQ(g.printableW, p.width);
  const size_t rowBytes = (page.width + 7) / 8;
  auto bit = [&](int x, int y) { return (page.bitmap[size_t(y) * rowBytes + size_t(x) / 8] >> (7 - x % 8)) & 1; };
  auto rowInk = [&](int y, int from, int to) {
    int n = 0;
    for (int x = from; x < to; ++x) n += bit(x, y);
    return n;
  };
  const int mid = p.y + p.height / 2;
  EXPECT_EQ(p.width / 2, rowInk(mid, 0, p.width / 2 + 1) + rowInk(mid, p.width / 2 + 1, int(page.width)))
      << "the left half black, the right half paper";
  EXPECT_EQ(p.width / 2, rowInk(mid, 0, p.width / 2));
  EXPECT_EQ(0, rowInk(p.y - 1, 0, int(page.width))) << "above the image";
  EXPECT_EQ(0, rowInk(p.y + p.height, 0, int(page.width))) << "below the image";
}

TEST_F(Printing, LandscapeJobsDrawOnTheTurnedPage) {
  InstallFilePrinter("Laser", "laser.prn");
  PrintOptions o;
  o.printer = "Laser";
  o.orientation = DMORIENT_LANDSCAPE;
  o.files = {WritePdf("two.pdf", TwoPages())};
  std::string progress;
  ASSERT_EQ(kExitOk, Print(o, &progress)) << error_;
  const DeviceGeometry g = Geometry("Laser", o);
  EXPECT_GT(g.printableW, g.printableH) << "the DC reports the turned page";
  const devsink::SinkJob job = ReadJob(root_.HostPath("Jobs/laser.prn"));
  ASSERT_EQ(2u, job.pages.size());
  auto doc = OpenDocument(o.files[0], nullptr);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g.printableH, LONG(job.pages[size_t(i)].width)) << "the device gets the sheet upright";
    EXPECT_TRUE(Expected(doc.get(), i, g, job.pages[size_t(i)], true) == job.pages[size_t(i)].bitmap);
  }
}

// Scaled jobs report another resolution, and the page is rasterised for it: at 50% a page keeps
// its size in logical inches and comes out half as large; at 200% with --fit actual the middle of
// the page comes out twice as large, cropped by the printable area.
TEST_F(Printing, ScaledJobsAreLaidOutForTheResolutionTheyReport) {
  InstallFilePrinter("Laser", "laser.prn");
  PdfPage page;
  page.width = page.height = 432;  // 6 inches square, black but for a 2-inch white square in the middle
  page.rects = {{0, 0, 432, 432, 0.0}, {144, 144, 144, 144, 1.0}};
  const std::string pdf = WritePdf("square.pdf", {page});
  static const struct {
    const char *what;
    int scale, fit;
    int dpi;
  } cases[] = {
      {"100%", 100, -1, 600},
      {"50%", 50, -1, 300},
      {"200%, actual size", 200, int(Fit::Actual), 1200},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    PrintOptions o;
    o.printer = "Laser";
    o.scale = c.scale;
    o.fit = c.fit;
    o.files = {pdf};
    const DeviceGeometry g = Geometry("Laser", o);
    EXPECT_EQ(c.dpi, g.dpiX);
    std::string progress;
    ASSERT_EQ(kExitOk, Print(o, &progress)) << error_;
    const devsink::SinkJob job = ReadJob(root_.HostPath("Jobs/laser.prn"));
    ASSERT_EQ(1u, job.pages.size());
    // Black screens to all toner, white to none: the toner is the black area in device pixels.
    const long side = 6L * c.dpi, hole = 2L * c.dpi;
    const long black = std::min<long>(side, g.printableW) * std::min<long>(side, g.printableH) - hole * hole;
    EXPECT_EQ(black, Ink(job.pages[0].bitmap));
  }
}

// The program itself, in this test's machine root.
struct ClientRun {
  int rc;
  std::string out, err;
};

ClientRun RunClient(const std::string &args, const std::string &errFile) {
  const std::string command = wintest::BuildPath("modules/printclient.exe") + " " + args + " 2>" + errFile;
  ClientRun r{-1, {}, {}};
  FILE *p = popen(command.c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
  const int status = pclose(p);
  r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream e(errFile);
  std::stringstream s;
  s << e.rdbuf();
  r.err = s.str();
  return r;
}

TEST_F(Printing, TheProgramReportsProgressErrorsAndExitCodes) {
  // A printer whose device is not there (a loopback port nobody listens on), then the default one.
  uint16_t closedPort = 0;
  devsink::CloseListener(devsink::ListenLoopback(0, &closedPort));
  Install("Gone", "tcp:" + std::to_string(closedPort));
  InstallFilePrinter("Laser", "laser.prn");
  const std::string sample = PRINTCLIENT_SAMPLE, errFile = root_.HostPath("stderr.txt");
  ASSERT_TRUE(WriteFile(root_.HostPath("notes.txt"), "not a document"));
  static const struct {
    const char *what;
    std::string args;
    int rc;
    const char *out, *err;
  } cases[] = {
      {"pages chosen", "--printer Laser --pages 2 " + sample, kExitOk, "page 1/1: source page 2", ""},
      {"output file", "--printer Laser --output 'C:\\Jobs\\other.prn' " + sample, kExitOk,
       "printed 3 pages as job", ""},
      {"default printer", sample, kExitOk, "on \"Laser\"", ""},
      {"unknown printer", "--printer Nope " + sample, kExitUnknownPrinter, "", "unknown printer \"Nope\""},
      {"not a document", "--printer Laser " + root_.HostPath("notes.txt"), kExitBadDocument, "",
       "not a PDF, PNG, TIFF or BMP file"},
      {"missing file", "--printer Laser /nonexistent/x.pdf", kExitBadDocument, "", "cannot open the file"},
      {"bad option", "--copies lots " + sample, kExitUsage, "", "copies must be 1 to 999"},
      {"pages past the end", "--printer Laser --pages 9 " + sample, kExitUsage, "", "page 9 is past the end"},
      {"device not reachable", "--printer Gone " + sample, kExitJobFailed, "", "EndDoc failed"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const ClientRun r = RunClient(c.args, errFile);
    EXPECT_EQ(c.rc, r.rc) << r.out << r.err;
    EXPECT_NE(std::string::npos, r.out.find(c.out)) << r.out;
    EXPECT_NE(std::string::npos, r.err.find(c.err)) << r.err;
    if (c.rc == kExitOk) {
      EXPECT_EQ("", r.err);
    }
  }
  // The output file took the job instead of the port; each job was its own file.
  EXPECT_EQ(3u, ReadJob(root_.HostPath("Jobs/other.prn")).pages.size());
  EXPECT_EQ(3u, ReadJob(root_.HostPath("Jobs/laser.prn")).pages.size());
}

}  // namespace
}  // namespace printclient
