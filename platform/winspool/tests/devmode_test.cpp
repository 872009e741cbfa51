// DocumentPropertiesW and DeviceCapabilitiesW reach the printer's driver UI module (a fixture that
// answers with a fixed DEVMODE) the way the Windows spooler calls it.
#include "spool_test_util.h"
#include "winddiui.h"

namespace spooltest {
namespace {

// The public DEVMODEW plus 16 private driver bytes. The driver must report exactly this size, and
// the private bytes are read from offset sizeof(DEVMODEW), so a smaller buffer would be overrun.
constexpr LONG kFixtureSize = sizeof(DEVMODEW) + 16;

class DevmodeTest : public SpoolTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InstallDriver());
    printer_ = AddTestPrinter(u"Props Printer", u"LPT1:");
    ASSERT_NE(nullptr, printer_);
  }
  void TearDown() override { ClosePrinter(printer_); }

  // Runs one call and returns the raw bytes, so that the private bytes behind the DEVMODEW stay
  // with it. The 0xCC filling makes a field nobody wrote differ from zero. Callers check *result
  // before they read the buffer, since after a failed call it may hold nothing but the filling.
  std::vector<BYTE> Properties(HANDLE printer, DEVMODEW *in, DWORD mode, LONG *result) {
    std::vector<BYTE> out(kFixtureSize, 0xCC);
    *result = DocumentPropertiesW(nullptr, printer, W(u"Props Printer"), reinterpret_cast<DEVMODEW *>(out.data()), in,
                                  mode);
    return out;
  }

  // Null from the start, because googletest runs TearDown even when an assertion ends SetUp early.
  HANDLE printer_ = nullptr;
};

TEST_F(DevmodeTest, DefaultDevmodeWithoutAWindow) {
  // Mode 0 without a buffer asks for the size, so the answer is a byte count here and IDOK in the
  // calls that fill a buffer.
  EXPECT_EQ(kFixtureSize, DocumentPropertiesW(nullptr, printer_, W(u"Props Printer"), nullptr, nullptr, 0));
  LONG result = 0;
  auto out = Properties(printer_, nullptr, DM_OUT_BUFFER, &result);
  ASSERT_EQ(IDOK, result);
  const auto *dm = reinterpret_cast<const DEVMODEW *>(out.data());
  EXPECT_EQ(wstring(u"Fixture Driver"), dm->dmDeviceName);
  EXPECT_EQ(wstring(u"Props Printer"), dm->dmFormName) << "the driver was told the printer's name";
  EXPECT_EQ(DWORD(DM_OUT_BUFFER), dm->dmReserved1) << "and the caller's mode";
  EXPECT_EQ(sizeof(DEVMODEW), dm->dmSize);
  EXPECT_EQ(0, memcmp(out.data() + sizeof(DEVMODEW), "FIXTURE-PRIVATE!", 16));
  // Without a handle the printer is opened by name.
  out.assign(kFixtureSize, 0);
  EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, nullptr, W(u"Props Printer"), reinterpret_cast<DEVMODEW *>(out.data()),
                                      nullptr, DM_OUT_BUFFER));
  // The buffer was zeroed again above, so the name can only come from the second call.
  EXPECT_EQ(wstring(u"Fixture Driver"), reinterpret_cast<const DEVMODEW *>(out.data())->dmDeviceName);
}

TEST_F(DevmodeTest, InputIsMergedOnlyWithInBuffer) {
  DEVMODEW in{};
  in.dmSize = sizeof in;
  in.dmFields = DM_ORIENTATION | DM_COPIES;
  in.dmOrientation = DMORIENT_LANDSCAPE;
  in.dmCopies = 3;
  static const struct {
    const char *what;
    DWORD mode;
    short orientation;
    short copies;
  } cases[] = {
      {"in and out", DM_IN_BUFFER | DM_OUT_BUFFER, DMORIENT_LANDSCAPE, 3},
      {"out only", DM_OUT_BUFFER, DMORIENT_PORTRAIT, 1},
  };
  // Both rows pass the same landscape, three-copy input. Without DM_IN_BUFFER it must be ignored,
  // so the driver's own portrait and single copy come back.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    LONG result = 0;
    auto out = Properties(printer_, &in, c.mode, &result);
    ASSERT_EQ(IDOK, result);
    const auto *dm = reinterpret_cast<const DEVMODEW *>(out.data());
    EXPECT_EQ(c.orientation, dm->dmOrientation);
    EXPECT_EQ(c.copies, dm->dmCopies);
    EXPECT_EQ(c.mode, dm->dmReserved1);
  }
}

TEST_F(DevmodeTest, CallsThatFail) {
  DEVMODEW broken{};
  // Ten bytes end inside dmDeviceName, which alone takes 64, so the size cannot belong to a real
  // DEVMODEW.
  broken.dmSize = 10;
  static const struct {
    const char *what;
    bool ownHandle;
    const char16_t *name;
    bool output;
    DEVMODEW *in;
    DWORD mode;
    DWORD error;
  } cases[] = {
      {"a driver that shows no sheets", true, u"Props Printer", true, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER,
       ERROR_INVALID_FUNCTION},
      {"no output buffer", true, u"Props Printer", false, nullptr, DM_OUT_BUFFER, ERROR_INVALID_PARAMETER},
      {"a broken input", true, u"Props Printer", true, &broken, DM_IN_BUFFER | DM_OUT_BUFFER, ERROR_INVALID_PARAMETER},
      {"unknown printer", false, u"No Printer", true, nullptr, DM_OUT_BUFFER, ERROR_INVALID_PRINTER_NAME},
      {"no printer at all", false, nullptr, true, nullptr, DM_OUT_BUFFER, ERROR_INVALID_PARAMETER},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> out(kFixtureSize);
    SetLastError(0xdeadbeef);
    // A row without ownHandle passes a null handle and leaves the name as the only way to find the
    // printer.
    EXPECT_EQ(-1, DocumentPropertiesW(nullptr, c.ownHandle ? printer_ : nullptr, W(c.name),
                                      c.output ? reinterpret_cast<DEVMODEW *>(out.data()) : nullptr, c.in, c.mode));
    EXPECT_EQ(c.error, GetLastError());
  }
  // A driver whose configuration file is not a module.
  std::ofstream(root_.HostPath("Install/fake.dll")) << "not a module";
  DRIVER_INFO_2W info{3, W(u"Fake Driver"), nullptr, W(u"C:\\Install\\fake.dll"), W(u"C:\\Install\\fake.dll"),
                      W(u"C:\\Install\\fake.dll")};
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<BYTE *>(&info)));
  HANDLE fake = AddTestPrinter(u"Fake Printer", u"LPT1:", u"Fake Driver");
  ASSERT_NE(nullptr, fake);
  SetLastError(0xdeadbeef);
  // The text file was accepted when the driver was added; it fails only now, when its module has
  // to be loaded, and even a mere size query needs that.
  EXPECT_EQ(-1, DocumentPropertiesW(nullptr, fake, W(u"Fake Printer"), nullptr, nullptr, 0));
  EXPECT_EQ(ERROR_BAD_EXE_FORMAT, GetLastError());
  ClosePrinter(fake);
}

TEST_F(DevmodeTest, DeviceCapabilities) {
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  dm.dmCopies = 7;
  WORD papers[4] = {};
  static const struct {
    const char *what;
    WORD capability;
    bool output;
    bool devmode;
    int expected;
    DWORD error;  // when -1
  } cases[] = {
      {"size", DC_SIZE, false, false, sizeof(DEVMODEW), 0},
      {"extra", DC_EXTRA, false, false, 16, 0},
      {"papers", DC_PAPERS, true, false, 2, 0},
      {"the caller's DEVMODE reaches the driver", DC_COPIES, false, true, 7, 0},
      {"without one", DC_COPIES, false, false, 99, 0},
      {"a query the driver does not answer", DC_STAPLE, false, false, -1, 0xdeadbeef},
      {"a driver that faults", DC_BINADJUST, false, false, -1, ERROR_NOACCESS},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(c.expected, DeviceCapabilitiesW(u"Props Printer", u"LPT1:", c.capability,
                                              c.output ? reinterpret_cast<LPWSTR>(papers) : nullptr,
                                              c.devmode ? &dm : nullptr));
    // A result of -1 alone does not tell who refused. For DC_STAPLE the driver itself answers -1
    // and the marker 0xdeadbeef survives; for DC_BINADJUST the fault is caught and reported as
    // ERROR_NOACCESS.
    if (c.expected == -1) {
      EXPECT_EQ(c.error, GetLastError());
    }
  }
  // Only the DC_PAPERS row hands over the array, and its count of 2 says that two of the four
  // entries were filled.
  EXPECT_EQ(DMPAPER_A4, papers[0]);
  EXPECT_EQ(DMPAPER_LETTER, papers[1]);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(-1, DeviceCapabilitiesW(u"No Printer", nullptr, DC_SIZE, nullptr, nullptr));
  EXPECT_EQ(ERROR_INVALID_PRINTER_NAME, GetLastError());
}

}  // namespace
}  // namespace spooltest
