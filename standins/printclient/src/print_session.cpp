// The print loop: a printer DC made with the job's DEVMODE, its geometry, one DIB per page.
#include "print_session.h"

#include <cstring>
#include <future>

#include "layout.h"
#include "winspool.h"

namespace printclient {

namespace {

// Prints a document through a Windows printer DC. PrintClientMain parses the options, opens the
// files and calls PrintDocument, which selects the pages, finds the printer, prepares its DEVMODE
// and creates the DC. The geometry read from that DC decides where pages go and at what resolution
// they are rasterised. Between StartDoc and EndDoc, a background task prepares the next page while
// the current one is drawn. Return values are the exit codes of the program, with the reason in
// *error.
std::string LastError(const char *what) { return std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")"; }

}  // namespace

DeviceGeometry ReadGeometry(HDC dc) {
  DeviceGeometry g;
  g.dpiX = GetDeviceCaps(dc, LOGPIXELSX);
  g.dpiY = GetDeviceCaps(dc, LOGPIXELSY);
  g.printableW = GetDeviceCaps(dc, HORZRES);
  g.printableH = GetDeviceCaps(dc, VERTRES);
  g.paperW = GetDeviceCaps(dc, PHYSICALWIDTH);
  g.paperH = GetDeviceCaps(dc, PHYSICALHEIGHT);
  g.offsetX = GetDeviceCaps(dc, PHYSICALOFFSETX);
  g.offsetY = GetDeviceCaps(dc, PHYSICALOFFSETY);
  return g;
}

namespace {

// A DIB header for the raster: 8-bit with a gray palette, or 24-bit; top-down.
struct DibHeader {
  BITMAPINFOHEADER header;
  // Follows the header directly, as in BITMAPINFO, which is what lets PrintDocument cast this
  // struct for StretchDIBits.
  RGBQUAD colours[256];
};

void FillHeader(const Raster &r, DibHeader *dib) {
  std::memset(dib, 0, sizeof *dib);
  dib->header.biSize = sizeof(BITMAPINFOHEADER);
  dib->header.biWidth = r.width;
  // A negative height marks the rows as top-down, matching rasters whose first row is the top one.
  dib->header.biHeight = -r.height;
  dib->header.biPlanes = 1;
  dib->header.biBitCount = WORD(r.channels * 8);
  dib->header.biCompression = BI_RGB;
  if (r.channels == 1) {
    dib->header.biClrUsed = 256;
    // Entry i is gray level i, so the raster bytes serve as palette indices unchanged.
    for (int i = 0; i < 256; ++i) dib->colours[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  }
}

// What the background task hands to the print loop. When ok is false, error says why; ok without
// raster data stands for a page that goes out blank.
struct PreparedPage {
  bool ok = false;
  bool sliced = false;  // |raster| is only the visible part
  Placement place;
  Raster raster;
  std::string error;
};

// Frees both handles on every return path of PrintDocument, the DC before the printer.
class PrinterHandles {
 public:
  ~PrinterHandles() {
    if (dc) DeleteDC(dc);
    if (printer) ClosePrinter(printer);
  }
  HANDLE printer = nullptr;
  HDC dc = nullptr;
};

}  // namespace

int PrintDocument(const PrintOptions &o, Document *doc, FILE *progress, std::string *error) {
  std::vector<int> pages;
  if (std::string bad = SelectPages(o.pages, doc->PageCount(), &pages); !bad.empty()) {
    *error = bad;
    return kExitUsage;
  }
  // Reached when no page list was given and the document has no pages, since SelectPages accepts
  // that.
  if (pages.empty()) return *error = "no pages to print", kExitBadDocument;
  WString name = Widen(o.printer);
  if (name.empty()) {
    DWORD count = 0;
    // The first call only asks for the length, which includes the terminating null. The resize
    // below drops that null: a count of 6 leaves a name of 5 characters.
    GetDefaultPrinterW(nullptr, &count);
    name.assign(count ? count : 1, WCHAR(0));
    if (!count || !GetDefaultPrinterW(name.data(), &count)) {
      *error = "no printer given and the machine has no default printer";
      return kExitUnknownPrinter;
    }
    name.resize(count - 1);
  }
  PrinterHandles h;
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h.printer, nullptr)) {
    *error = "unknown printer \"" + Narrow(name.c_str()) + "\" (error " + std::to_string(GetLastError()) + ")";
    return kExitUnknownPrinter;
  }
  std::vector<BYTE> devmode;
  if (int rc = PrepareDevmode(h.printer, name, o, &devmode, error)) return rc;
  // Points into the devmode buffer, so the vector must not be resized while dm is in use.
  const auto *dm = reinterpret_cast<const DEVMODEW *>(devmode.data());
  std::fprintf(progress, "%s\n", DescribeDevmode(*dm).c_str());

  h.dc = CreateDCW(TEXT("WINSPOOL"), name.c_str(), nullptr, dm);
  if (!h.dc) return *error = LastError("CreateDC"), kExitJobFailed;
  const DeviceGeometry g = ReadGeometry(h.dc);
  std::fprintf(progress, "device %dx%d dpi, printable %dx%d at %d,%d on %dx%d\n", g.dpiX, g.dpiY, g.printableW,
               g.printableH, g.offsetX, g.offsetY, g.paperW, g.paperH);

  // Without a slash find_last_of returns npos, and adding 1 wraps to 0, which keeps the whole
  // name; "docs/a.pdf" becomes "a.pdf". files must not be empty, which ParseOptions ensures. The
  // DOCINFOW holds only pointers, so title and output need to be variables that outlive StartDocW.
  const WString title = Widen(o.title.empty() ? o.files.front().substr(o.files.front().find_last_of('/') + 1) : o.title);
  const WString output = Widen(o.output);
  DOCINFOW info{};
  info.cbSize = sizeof info;
  info.lpszDocName = title.c_str();
  info.lpszOutput = output.empty() ? nullptr : output.c_str();
  const int job = StartDocW(h.dc, &info);
  if (job <= 0) return *error = LastError("StartDoc"), kExitJobFailed;

  // Drops the started job. The message is an argument, so LastError reads the error code before
  // AbortDoc can change it.
  auto fail = [&](std::string why, int rc) {
    AbortDoc(h.dc);
    *error = std::move(why);
    return rc;
  };
  // The next page is rasterised while the driver works on this one; only that one thread at a
  // time touches the document.
  auto prepare = [doc, &g, &o](int index) {
    PreparedPage p;
    // A fit from the command line applies to every page; -1 leaves the choice to the document.
    p.place = PlacePage(g, doc->PageSize(index), o.fit >= 0 ? Fit(o.fit) : doc->PageFit(index));
    const Placement &at = p.place;
    if (!at.ok) {
      p.error = "page " + std::to_string(index + 1) + " has no size that fits the printer";
    } else if (at.visible.empty()) {
      p.ok = true;  // nothing of it is on the paper
    } else if (at.visible.width < at.width || at.visible.height < at.height) {
      // Cropped: only the part on the paper is rasterised, where the document can do that.
      p.sliced = doc->RendersSlices(index);
      // The slice is measured from the page's own corner: with at.x = -50 and visible.x = 0 it
      // starts at column 50. Without slice support the whole page is rendered and the DC does the
      // cropping.
      const Area slice{at.visible.x - at.x, at.visible.y - at.y, at.visible.width, at.visible.height};
      p.ok = p.sliced ? doc->RenderSlice(index, at.rasterDpiX, at.rasterDpiY, slice, &p.raster, &p.error)
                      : doc->Render(index, at.rasterDpiX, at.rasterDpiY, &p.raster, &p.error);
    } else {
      p.ok = doc->Render(index, at.rasterDpiX, at.rasterDpiY, &p.raster, &p.error);
    }
    return p;
  };
  // The future of std::async waits for its task when destroyed. As next is declared after g, an
  // early return cannot leave the task using a dead reference.
  std::future<PreparedPage> next = std::async(std::launch::async, prepare, pages[0]);
  for (size_t i = 0; i < pages.size(); ++i) {
    const int index = pages[i];
    // get() must come before the next launch: it ends the previous task, so two tasks never use
    // the document at once.
    PreparedPage page = next.get();
    if (i + 1 < pages.size()) next = std::async(std::launch::async, prepare, pages[i + 1]);
    if (!page.ok) return fail(page.error, kExitBadDocument);
    const Placement &place = page.place;
    const Raster &raster = page.raster;
    if (StartPage(h.dc) <= 0) return fail(LastError("StartPage"), kExitJobFailed);
    // A page with no visible part skips the drawing but still gets StartPage and EndPage, so the
    // sheet count matches the selection.
    if (raster.data) {
      DibHeader dib;
      FillHeader(raster, &dib);
      // Rasterised at the device's resolution the page lands pixel for pixel; images are stretched
      // (and cropped by the DC).
      const Area to = page.sliced ? place.visible : Area{place.x, place.y, place.width, place.height};
      // The target must match what was rasterised: the visible area for a slice, the full
      // placement otherwise. Mixing them would stretch the image.
      const int drawn = StretchDIBits(h.dc, to.x, to.y, to.width, to.height, 0, 0, raster.width, raster.height, raster.data,
                                      reinterpret_cast<const BITMAPINFO *>(&dib), DIB_RGB_COLORS, SRCCOPY);
      if (drawn <= 0) return fail(LastError("StretchDIBits"), kExitJobFailed);
    }
    if (EndPage(h.dc) <= 0) return fail(LastError("EndPage"), kExitJobFailed);
    std::fprintf(progress, "page %zu/%zu: source page %d, %dx%d at %d,%d\n", i + 1, pages.size(), index + 1, place.width,
                 place.height, place.x, place.y);
    // Lets a reader of a piped progress stream see each page as it is finished.
    std::fflush(progress);
  }
  if (EndDoc(h.dc) <= 0) return *error = LastError("EndDoc"), kExitJobFailed;
  std::fprintf(progress, "printed %zu page%s as job %d on \"%s\"\n", pages.size(), pages.size() == 1 ? "" : "s", job,
               Narrow(name.c_str()).c_str());
  return kExitOk;
}

int PrintClientMain(int argc, char **argv, FILE *progress, FILE *errors) {
  PrintOptions options;
  if (std::string bad = ParseOptions(argc, argv, &options); !bad.empty()) {
    // The usage text is printed only for a malformed command line; a bad page list is found later,
    // in PrintDocument, and gives just its message.
    std::fprintf(errors, "printclient: %s\n%s", bad.c_str(), Usage());
    return kExitUsage;
  }
  std::string error;
  auto doc = OpenDocuments(options.files, &error);
  if (!doc) {
    std::fprintf(errors, "printclient: %s\n", error.c_str());
    return kExitBadDocument;
  }
  const int rc = PrintDocument(options, doc.get(), progress, &error);
  if (rc) std::fprintf(errors, "printclient: %s\n", error.c_str());
  return rc;
}

}  // namespace printclient
