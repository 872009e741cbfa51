// The module installed as a printer's driver: the spooler's DEVMODE calls reach it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "devmode.h"
#include "windows.h"
#include "winspool.h"
#include "wintest/test_root.h"

using namespace driverui;

namespace {

LPWSTR W(const char16_t *s) { return const_cast<LPWSTR>(s); }

class DriverSpooler : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    fs::create_directories(root_.HostPath("Install"));
    fs::copy_file(wintest::BuildPath("stage/driver/x64/zvr7T30ui.dll"), root_.HostPath("Install/zvr7T30ui.dll"));
    std::ofstream(root_.HostPath("Install/render.dll")) << "rendering module";
    DRIVER_INFO_3W info{};
    info.cVersion = 3;
    info.pName = W(u"Test Laser Driver");
    info.pEnvironment = W(u"Windows x64");
    info.pDriverPath = W(u"C:\\Install\\render.dll");
    info.pDataFile = W(u"C:\\Install\\zvr7T30ui.dll");
    info.pConfigFile = W(u"C:\\Install\\zvr7T30ui.dll");
    info.pDefaultDataType = W(u"RAW");
    ASSERT_TRUE(AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE *>(&info), APD_COPY_ALL_FILES));
    PRINTER_INFO_2W printer{};
    printer.pPrinterName = W(u"Laser");
    printer.pPortName = W(u"FILE:");
    printer.pDriverName = W(u"Test Laser Driver");
    printer.pPrintProcessor = W(u"WinPrint");
    printer.pDatatype = W(u"RAW");
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE *>(&printer));
    ASSERT_NE(h, nullptr) << GetLastError();
    ClosePrinter(h);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    ASSERT_TRUE(OpenPrinterW(W(u"Laser"), &printer_, &defaults));
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
  }

  wintest::TestRoot root_;
  HANDLE printer_ = nullptr;
};

}  // namespace

TEST_F(DriverSpooler, DocumentPropertiesDefaultAndMerge) {
  SetLastError(0xdeadbeef);
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, W(u"Laser"), nullptr, nullptr, 0), LONG(kDevmodeSize));

  std::vector<BYTE> out(kDevmodeSize + 64, 0xCC);
  auto *dm = reinterpret_cast<DRVDEVMODE *>(out.data());
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, W(u"Laser"), &dm->dmPublic, nullptr, DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(std::u16string(dm->dmPublic.dmDeviceName), u"Test Laser Driver");
  EXPECT_EQ(dm->dmPublic.dmSize, 220);
  EXPECT_EQ(dm->dmPublic.dmDriverExtra, 4844);
  EXPECT_EQ(dm->dmPrivate.Signature, kPrivSignature);
  for (size_t i = kDevmodeSize; i < out.size(); ++i) ASSERT_EQ(out[i], 0xCC) << i;

  // The caller's fields are merged; a hostile private block is repaired, not copied as is.
  DRVDEVMODE in = *dm;
  in.dmPublic.dmCopies = 12;
  in.dmPublic.dmOrientation = DMORIENT_LANDSCAPE;
  in.dmPrivate.MultipleUp = 4;
  in.dmPrivate.ScaleRadio = -5;
  memset(in.dmPrivate.OverlayFileName, 'x', sizeof in.dmPrivate.OverlayFileName);
  DRVDEVMODE merged{};
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, W(u"Laser"), &merged.dmPublic, &in.dmPublic,
                                DM_IN_BUFFER | DM_OUT_BUFFER),
            IDOK);
  EXPECT_EQ(merged.dmPublic.dmCopies, 12);
  EXPECT_EQ(merged.dmPublic.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(merged.dmPrivate.MultipleUp, 4);
  EXPECT_EQ(merged.dmPrivate.ScaleRadio, 100);
  EXPECT_EQ(merged.dmPrivate.OverlayFileName[259], 0);
}

TEST_F(DriverSpooler, PrinterDefaultFromDriver) {
  DWORD needed = 0;
  GetPrinterW(printer_, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterW(printer_, 2, info.data(), needed, &needed));
  const DEVMODEW *dm = reinterpret_cast<PRINTER_INFO_2W *>(info.data())->pDevMode;
  ASSERT_NE(dm, nullptr);
  EXPECT_EQ(dm->dmSize, 220);
  EXPECT_EQ(dm->dmDriverExtra, 4844);
  EXPECT_EQ(std::u16string(dm->dmDeviceName), u"Test Laser Driver");
  const auto *priv = reinterpret_cast<const PRIVDEVMODE *>(reinterpret_cast<const BYTE *>(dm) + 220);
  EXPECT_EQ(priv->Signature, kPrivSignature);
  EXPECT_EQ(priv->ScaleRadio, 100);
}
