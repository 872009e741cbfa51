// Printer DCs over the fixture driver installed in the spooler: device caps from its GDIINFO,
// the job and page hooks in GDI's order, drawing played through its hooks (per band on a banding
// surface), colours as gray, escapes, information contexts and bad arguments.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "windows.h"
#include "winddi.h"
#include "winplat/ddi.h"
#include "wintest/test_root.h"

namespace {

namespace fs = std::filesystem;
namespace ddi = winplat::ddi;

constexpr const char16_t *kDriverDll = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\fixddi.dll";

LPWSTR W(const char16_t *s) { return const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(s)); }

class PrinterDcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_.HostPath("Install"));
    fs::create_directories(root_.HostPath("Output"));
    fs::copy_file(wintest::BuildPath("modules/fixddi.dll"), root_.HostPath("Install/fixddi.dll"));
    fs::copy_file(wintest::BuildPath("modules/fixtureui.dll"), root_.HostPath("Install/fixtureui.dll"));
    DRIVER_INFO_3W info{};
    info.cVersion = 3;
    info.pName = W(u"Fixture Driver");
    info.pEnvironment = W(u"Windows x64");
    info.pDriverPath = W(u"C:\\Install\\fixddi.dll");
    info.pDataFile = W(u"C:\\Install\\fixtureui.dll");
    info.pConfigFile = W(u"C:\\Install\\fixtureui.dll");
    info.pDefaultDataType = W(u"RAW");
    ASSERT_TRUE(AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE *>(&info), APD_COPY_ALL_FILES)) << GetLastError();
    // A local port writing to a file, for documents that name no output file.
    PRINTER_DEFAULTSW admin{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    HANDLE xcv = nullptr;
    ASSERT_TRUE(OpenPrinterW(W(u",XcvMonitor Local Port"), &xcv, &admin));
    const char16_t port[] = u"C:\\Output\\port.prn";
    DWORD needed = 0, status = 0;
    ASSERT_TRUE(XcvDataW(xcv, reinterpret_cast<LPCWSTR>(u"AddPort"), reinterpret_cast<BYTE *>(const_cast<char16_t *>(port)),
                         sizeof port, nullptr, 0, &needed, &status));
    ASSERT_EQ(status, static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(xcv);
    PRINTER_INFO_2W printer{};
    printer.pPrinterName = W(u"Fixture");
    printer.pPortName = W(port);
    printer.pDriverName = W(u"Fixture Driver");
    printer.pPrintProcessor = W(u"WinPrint");
    printer.pDatatype = W(u"RAW");
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE *>(&printer));
    ASSERT_NE(h, nullptr) << GetLastError();
    ClosePrinter(h);
    // The test's view of the driver the DCs load.
    module_ = LoadLibraryW(reinterpret_cast<LPCWSTR>(kDriverDll));
    ASSERT_NE(module_, nullptr);
    log_ = reinterpret_cast<const char *(*)()>(GetProcAddress(module_, "FixtureLog"));
    clear_ = reinterpret_cast<void (*)()>(GetProcAddress(module_, "FixtureClearLog"));
    pixel_ = reinterpret_cast<int (*)(DHPDEV, int, int)>(GetProcAddress(module_, "FixturePixel"));
    lastPdev_ = reinterpret_cast<DHPDEV (*)()>(GetProcAddress(module_, "FixtureLastPdev"));
    ASSERT_TRUE(log_ && clear_ && pixel_ && lastPdev_);
    clear_();
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }

  // A DEVMODE of the fixture's: its second byte 'B' asks for bands of 16 rows.
  static DEVMODEW Devmode(bool banding) {
    DEVMODEW dm{};
    dm.dmDeviceName[0] = static_cast<WCHAR>(banding ? 0x4258 : 0x4158);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEW);
    return dm;
  }

  int Pixel(int x, int y) { return pixel_(lastPdev_(), x, y); }

  int StartJob(HDC dc) {
    DOCINFOW doc{sizeof(DOCINFOW), reinterpret_cast<LPCWSTR>(u"Doc"), reinterpret_cast<LPCWSTR>(u"C:\\Output\\job.prn"),
                 nullptr, 0};
    return StartDocW(dc, &doc);
  }

  wintest::TestRoot root_;
  HMODULE module_ = nullptr;
  const char *(*log_)() = nullptr;
  void (*clear_)() = nullptr;
  int (*pixel_)(DHPDEV, int, int) = nullptr;
  DHPDEV (*lastPdev_)() = nullptr;
};

TEST_F(PrinterDcTest, CapsComeFromTheDriversGdiInfo) {
  DEVMODEW dm = Devmode(false);
  HDC dc = CreateDCW(reinterpret_cast<LPCWSTR>(u"WINSPOOL"), reinterpret_cast<LPCWSTR>(u"Fixture"), nullptr, &dm);
  ASSERT_NE(dc, nullptr) << GetLastError();
  EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_DC));
  static const struct {
    int index;
    int value;
  } cases[] = {
      {HORZRES, 64},   {VERTRES, 32},      {LOGPIXELSX, 600}, {LOGPIXELSY, 600},
      {BITSPIXEL, 8},  {PLANES, 1},        {NUMCOLORS, 256},  {TECHNOLOGY, DT_RASPRINTER},
      {PHYSICALWIDTH, 0}, {PHYSICALOFFSETX, 0},
  };
  for (const auto &c : cases) EXPECT_EQ(GetDeviceCaps(dc, c.index), c.value) << "index " << c.index;
  EXPECT_TRUE(GetDeviceCaps(dc, RASTERCAPS) & RC_STRETCHDIB);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_STREQ(log_(), "EnableDriver EnablePDEV CompletePDEV EnableSurface DisableSurface DisablePDEV DisableDriver ");
}

TEST_F(PrinterDcTest, PrintsAJobInGdisOrderWithGrayColours) {
  DEVMODEW dm = Devmode(false);
  HDC dc = CreateDCW(nullptr, reinterpret_cast<LPCWSTR>(u"Fixture"), nullptr, &dm);
  ASSERT_NE(dc, nullptr) << GetLastError();
  clear_();
  int job = StartJob(dc);
  ASSERT_GT(job, 0) << GetLastError();
  ASSERT_GT(StartPage(dc), 0);
  // A red rectangle, then a 2 x 1 colour DIB stretched to 8 x 2 at (40, 10).
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(dc, red);
  EXPECT_TRUE(PatBlt(dc, 2, 3, 8, 4, PATCOPY));
  SelectObject(dc, old);
  DeleteObject(red);
  struct {
    BITMAPINFOHEADER h;
    DWORD bits;
  } dib{};
  dib.h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, -1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const BYTE pixels[8] = {0, 255, 0, 255, 0, 0, 0, 0};  // green, blue (B, G, R)
  ASSERT_EQ(StretchDIBits(dc, 40, 10, 8, 2, 0, 0, 2, 1, pixels, reinterpret_cast<BITMAPINFO *>(&dib.h), DIB_RGB_COLORS,
                          SRCCOPY),
            1);
  EXPECT_EQ(SetPixel(dc, 60, 28, RGB(0, 0, 255)), RGB(0, 0, 255));
  // Text without a DrvTextOut hook goes through DrvBitBlt as a glyph mask.
  HFONT font = CreateFontW(-24, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, reinterpret_cast<LPCWSTR>(u"Arial"));
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  EXPECT_TRUE(TextOutW(dc, 14, 4, reinterpret_cast<LPCWSTR>(u"H"), 1));
  SelectObject(dc, oldFont);
  DeleteObject(font);
  // Nothing reaches the driver's page before EndPage.
  EXPECT_EQ(Pixel(3, 4), 255);
  ASSERT_GT(EndPage(dc), 0) << GetLastError();
  EXPECT_EQ(Pixel(2, 3), ddi::HalftoneGray(RGB(255, 0, 0)));
  EXPECT_EQ(Pixel(9, 6), ddi::HalftoneGray(RGB(255, 0, 0)));
  EXPECT_EQ(Pixel(10, 6), 255);
  EXPECT_EQ(Pixel(43, 11), ddi::HalftoneGray(RGB(0, 255, 0)));
  EXPECT_EQ(Pixel(44, 10), ddi::HalftoneGray(RGB(0, 0, 255)));
  EXPECT_EQ(Pixel(48, 10), 255);
  EXPECT_EQ(Pixel(60, 28), ddi::HalftoneGray(RGB(0, 0, 255)));
  // The glyphs are whole pixels of the text colour: black or untouched.
  int black = 0, between = 0;
  for (int y = 4; y < 32; ++y)
    for (int x = 12; x < 40; ++x) {
      int v = Pixel(x, y);
      black += v == 0;
      between += v != 0 && v != 255;
    }
  EXPECT_GT(black, 20);
  EXPECT_EQ(between, 0);
  ASSERT_GT(EndDoc(dc), 0) << GetLastError();
  EXPECT_EQ(std::string(log_()), "StartDoc(" + std::to_string(job) + ") StartPage SendPage EndDoc ");
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(PrinterDcTest, BandsReplayThePageShifted) {
  DEVMODEW dm = Devmode(true);
  HDC dc = CreateDCW(nullptr, reinterpret_cast<LPCWSTR>(u"Fixture"), nullptr, &dm);
  ASSERT_NE(dc, nullptr) << GetLastError();
  ASSERT_GT(StartJob(dc), 0);
  clear_();
  ASSERT_GT(StartPage(dc), 0);
  // A black bar across both bands: each band sees its own part at the top of its surface.
  EXPECT_TRUE(PatBlt(dc, 4, 12, 3, 8, BLACKNESS));
  ASSERT_GT(EndPage(dc), 0) << GetLastError();
  EXPECT_STREQ(log_(), "StartBanding NextBand(16) NextBand(-1) ");
  // The last band drawn was rows 16..31: rows 16..19 of the bar are its rows 0..3.
  EXPECT_EQ(Pixel(4, 0), 0);
  EXPECT_EQ(Pixel(6, 3), 0);
  EXPECT_EQ(Pixel(6, 4), 255);
  EXPECT_EQ(Pixel(7, 0), 255);
  EXPECT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
}

// A driver may make a DC of its printer while GDI is inside one of its hooks (the watermark
// does, in DrvSendPage); the spooler counts the pages.
TEST_F(PrinterDcTest, DriversMakeDcsInsideTheirHooks) {
  DEVMODEW dm = Devmode(false);
  dm.dmDeviceName[1] = static_cast<WCHAR>('W');  // third byte 'W'
  HDC dc = CreateDCW(nullptr, reinterpret_cast<LPCWSTR>(u"Fixture"), nullptr, &dm);
  ASSERT_NE(dc, nullptr) << GetLastError();
  int job = StartJob(dc);
  ASSERT_GT(job, 0);
  clear_();
  for (int page = 0; page < 2; ++page) {
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_TRUE(PatBlt(dc, 0, 0, 8, 8, BLACKNESS));
    ASSERT_GT(EndPage(dc), 0) << GetLastError();
  }
  EXPECT_STREQ(log_(),
               "StartPage SendPage EnablePDEV CompletePDEV EnableSurface Nested(64) DisableSurface DisablePDEV "
               "StartPage SendPage EnablePDEV CompletePDEV EnableSurface Nested(64) DisableSurface DisablePDEV ");
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  ASSERT_TRUE(OpenPrinterW(W(u"Fixture"), &printer, &use));
  BYTE info[1024];
  DWORD needed = 0;
  ASSERT_TRUE(GetJobW(printer, DWORD(job), 1, info, sizeof info, &needed)) << GetLastError();
  EXPECT_EQ(reinterpret_cast<JOB_INFO_1W *>(info)->TotalPages, 2u);
  ClosePrinter(printer);
  EXPECT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
}

// What the watermark code asks of a printer DC before it draws: fonts, metrics and transforms.
TEST_F(PrinterDcTest, FontsAndMetricsOnAPrinterDc) {
  HDC dc = CreateDCW(reinterpret_cast<LPCWSTR>(u"WINSPOOL"), reinterpret_cast<LPCWSTR>(u"Fixture"), nullptr, nullptr);
  ASSERT_NE(dc, nullptr) << GetLastError();
  int faces = 0;
  EnumFontFamiliesW(
      dc, reinterpret_cast<LPCWSTR>(u"Arial"),
      [](const LOGFONTW *, const TEXTMETRICW *, DWORD, LPARAM count) -> int {
        ++*reinterpret_cast<int *>(count);
        return 1;
      },
      reinterpret_cast<LPARAM>(&faces));
  EXPECT_GT(faces, 0);
  ASSERT_NE(SaveDC(dc), 0);
  EXPECT_TRUE(SetGraphicsMode(dc, GM_ADVANCED));
  EXPECT_TRUE(ModifyWorldTransform(dc, nullptr, MWT_IDENTITY));
  POINT pt{600, 300};
  EXPECT_TRUE(DPtoLP(dc, &pt, 1));
  EXPECT_EQ(pt.x, 600);
  HFONT font = CreateFontW(-96, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, reinterpret_cast<LPCWSTR>(u"Arial"));
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm{};
  EXPECT_TRUE(GetTextMetricsW(dc, &tm));
  EXPECT_GE(tm.tmHeight, 96);
  SIZE extent{};
  EXPECT_TRUE(GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(u"WW"), 2, &extent));
  EXPECT_GT(extent.cx, 96);
  SelectObject(dc, old);
  DeleteObject(font);
  EXPECT_TRUE(RestoreDC(dc, -1));
  DeleteDC(dc);
}

TEST_F(PrinterDcTest, EscapesAbortsAndInformationContexts) {
  DEVMODEW dm = Devmode(false);
  HDC dc = CreateDCW(nullptr, reinterpret_cast<LPCWSTR>(u"Fixture"), nullptr, &dm);
  ASSERT_NE(dc, nullptr);
  DWORD query = SETCOPYCOUNT;
  EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, sizeof query, reinterpret_cast<LPCSTR>(&query), 0, nullptr), 1);
  query = PASSTHROUGH;
  EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof query, reinterpret_cast<LPCSTR>(&query), nullptr), 0);
  query = NEWFRAME;  // GDI's own
  EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof query, reinterpret_cast<LPCSTR>(&query), nullptr), 1);

  SetLastError(0xdeadbeef);
  EXPECT_EQ(StartPage(dc), SP_ERROR);  // no document
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ASSERT_GT(StartJob(dc), 0);
  clear_();
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_GT(AbortDoc(dc), 0);
  EXPECT_STREQ(log_(), "StartPage EndDoc(abort) ");
  EXPECT_FALSE(fs::exists(root_.HostPath("Output/job.prn")));
  // The same DC runs a further document, here through the escapes of old applications.
  clear_();
  const char name[] = "Old";
  ASSERT_GT(Escape(dc, STARTDOC, sizeof name - 1, name, nullptr), 0);
  EXPECT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
  EXPECT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
  EXPECT_NE(std::string(log_()).find("StartPage SendPage StartPage SendPage EndDoc "), std::string::npos) << log_();
  EXPECT_TRUE(fs::exists(root_.HostPath("Output/port.prn")));

  // An abort procedure answering FALSE ends the job at the next page.
  EXPECT_GT(SetAbortProc(dc, [](HDC, int) -> BOOL { return FALSE; }), 0);
  ASSERT_GT(StartJob(dc), 0);
  clear_();
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_EQ(EndPage(dc), SP_APPABORT);
  EXPECT_STREQ(log_(), "StartPage EndDoc(abort) ");
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  DeleteDC(dc);

  HDC ic = CreateICW(reinterpret_cast<LPCWSTR>(u"WINSPOOL"), reinterpret_cast<LPCWSTR>(u"Fixture"), nullptr, nullptr);
  ASSERT_NE(ic, nullptr) << GetLastError();
  EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 64);
  EXPECT_EQ(StartJob(ic), SP_ERROR);
  DeleteDC(ic);
}

TEST_F(PrinterDcTest, BadArguments) {
  SetLastError(0xdeadbeef);
  EXPECT_EQ(CreateDCW(nullptr, reinterpret_cast<LPCWSTR>(u"No Such Printer"), nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(CreateDCW(reinterpret_cast<LPCWSTR>(u"PSCRIPT"), reinterpret_cast<LPCWSTR>(u"Fixture"), nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  DEVMODEW shortDm = Devmode(false);
  shortDm.dmSize = 20;  // not even the fields every DEVMODE has
  SetLastError(0xdeadbeef);
  EXPECT_EQ(CreateDCW(nullptr, reinterpret_cast<LPCWSTR>(u"Fixture"), nullptr, &shortDm), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // Document calls on a memory DC are refused.
  HDC memory = CreateCompatibleDC(nullptr);
  DOCINFOW doc{sizeof(DOCINFOW), nullptr, nullptr, nullptr, 0};
  SetLastError(0xdeadbeef);
  EXPECT_EQ(StartDocW(memory, &doc), SP_ERROR);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(EndPage(memory), SP_ERROR);
  DeleteDC(memory);
}

}  // namespace
