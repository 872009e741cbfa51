// The module installed as a printer's driver: the spooler's DEVMODE calls reach it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "winddiui.h"

#include "devmode.h"
#include "driver_fixture.h"
#include "windows.h"
#include "winspool.h"
#include "winplat/path.h"
#include "wintest/test_root.h"

using namespace driverui;

namespace {

using drivertest::W;

// Adds nothing to the installed-driver fixture; the name groups the tests that run with its
// default set-up. DriverWithoutLanguage further down derives from the same fixture to take the
// language modules away.
class DriverSpooler : public drivertest::InstalledDriver {};

}  // namespace

TEST_F(DriverSpooler, DocumentPropertiesDefaultAndMerge) {
  SetLastError(0xdeadbeef);
  // With no buffers and a mode of 0 the call answers the number of bytes a caller has to allocate,
  // public part and private block together.
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, W(u"Laser"), nullptr, nullptr, 0), LONG(kDevmodeSize));

  // The 64 bytes past the DEVMODE are filled with 0xCC, so a write beyond the announced size shows
  // up in the loop below.
  std::vector<BYTE> out(kDevmodeSize + 64, 0xCC);
  auto *dm = reinterpret_cast<DRVDEVMODE *>(out.data());
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, W(u"Laser"), &dm->dmPublic, nullptr, DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(std::u16string(dm->dmPublic.dmDeviceName), u"Test Laser Driver");
  // The private block begins straight after the public part, at byte 220, and runs for
  // dmDriverExtra bytes: 220 + 4844 = 5064 in total.
  EXPECT_EQ(dm->dmPublic.dmSize, 220);
  EXPECT_EQ(dm->dmPublic.dmDriverExtra, 4844);
  EXPECT_EQ(dm->dmPrivate.Signature, kPrivSignature);
  for (size_t i = kDevmodeSize; i < out.size(); ++i) ASSERT_EQ(out[i], 0xCC) << i;

  // The caller's fields are merged; a hostile private block is repaired, not copied as is.
  DRVDEVMODE in = *dm;
  // The first three values are ones the driver accepts and have to come through the merge
  // unchanged. The two after them are out of bounds and have to come back repaired.
  in.dmPublic.dmCopies = 12;
  in.dmPublic.dmOrientation = DMORIENT_LANDSCAPE;
  in.dmPrivate.MultipleUp = 4;
  in.dmPrivate.ScaleRadio = -5;
  // memset works on bytes, so each WCHAR of the name becomes 0x7878 and the array holds no
  // terminator. The check of element 259 after the merge shows that one was put in.
  memset(in.dmPrivate.OverlayFileName, 'x', sizeof in.dmPrivate.OverlayFileName);
  DRVDEVMODE merged{};
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, W(u"Laser"), &merged.dmPublic, &in.dmPublic,
                                DM_IN_BUFFER | DM_OUT_BUFFER),
            IDOK);
  EXPECT_EQ(merged.dmPublic.dmCopies, 12);
  EXPECT_EQ(merged.dmPublic.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(merged.dmPrivate.MultipleUp, 4);
  // A scale of -5 is replaced by 100, the same value the driver's default carries in
  // PrinterDefaultFromDriver, while the valid fields beside it survive.
  EXPECT_EQ(merged.dmPrivate.ScaleRadio, 100);
  EXPECT_EQ(merged.dmPrivate.OverlayFileName[259], 0);
}

TEST_F(DriverSpooler, PrinterDefaultFromDriver) {
  DWORD needed = 0;
  // The first call has no buffer and is expected to fail; it is made for the size it leaves in
  // needed. The second call then fills a buffer of that size.
  GetPrinterW(printer_, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterW(printer_, 2, info.data(), needed, &needed));
  // pDevMode points into the info buffer itself, so the vector has to stay alive and unresized
  // while dm and priv are in use.
  const DEVMODEW *dm = reinterpret_cast<PRINTER_INFO_2W *>(info.data())->pDevMode;
  ASSERT_NE(dm, nullptr);
  EXPECT_EQ(dm->dmSize, 220);
  EXPECT_EQ(dm->dmDriverExtra, 4844);
  EXPECT_EQ(std::u16string(dm->dmDeviceName), u"Test Laser Driver");
  // DEVMODEW declares just the public part, so the private block is reached by stepping over the
  // 220 bytes of dmSize checked above.
  const auto *priv = reinterpret_cast<const PRIVDEVMODE *>(reinterpret_cast<const BYTE *>(dm) + 220);
  EXPECT_EQ(priv->Signature, kPrivSignature);
  EXPECT_EQ(priv->ScaleRadio, 100);
}

// The driver's default for a printer, asked by name: the full DEVMODE, named after the driver,
// that its own checks leave as it is.
TEST_F(DriverSpooler, DriverDefaultByPrinterName) {
  // The function is looked up among the module's exports instead of being called as linked code,
  // so the test also proves that the installed driver exports it under this name.
  auto convert = Export<PFN_DrvConvertDevMode>("DrvConvertDevMode");
  ASSERT_NE(convert, nullptr);
  std::vector<BYTE> out(kDevmodeSize + 16, 0xCC);
  auto *dm = reinterpret_cast<DRVDEVMODE *>(out.data());
  // The count goes both ways: it tells the driver how much room the buffer has and comes back with
  // the bytes written. The failing call further down reuses it.
  LONG count = kDevmodeSize;
  ASSERT_TRUE(convert(W(u"Laser"), nullptr, &dm->dmPublic, &count, CDM_DRIVER_DEFAULT)) << GetLastError();
  EXPECT_EQ(count, LONG(kDevmodeSize));
  EXPECT_EQ(out[kDevmodeSize], 0xCC);
  EXPECT_EQ(std::u16string(dm->dmPublic.dmDeviceName), u"Test Laser Driver");
  EXPECT_EQ(std::u16string(dm->dmPrivate.FavoriteName), u"Default");
  // Validation gets a writable block, so it works on a copy that is then compared byte for byte
  // with the original. The S_OK alone would not show a field that had been altered.
  PRIVDEVMODE checked = dm->dmPrivate;
  ASSERT_EQ(ValidatePrivateDevmode(&checked), S_OK);
  EXPECT_EQ(memcmp(&checked, &dm->dmPrivate, sizeof checked), 0);
  // A printer that does not exist: a failure with its reason.
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(convert(W(u"No Such Printer"), nullptr, &dm->dmPublic, &count, CDM_DRIVER_DEFAULT));
  // The value planted beforehand tells a reason that was really set from one left over, and the
  // next check rules out a failure that reports success.
  EXPECT_NE(GetLastError(), 0xdeadbeefu);
  EXPECT_NE(GetLastError(), DWORD(ERROR_SUCCESS));
}

TEST_F(DriverSpooler, DeviceCapabilities) {
  // Answers are held as DWORD so that the -1 of an unsupported query compares as GDI_ERROR.
  // Extents pack the width in the low word and the length in the high word, in tenths of a
  // millimetre: MAKELONG(2159, 3556) is 215.9 x 355.6 mm.
  static const struct {
    WORD index;
    DWORD answer;
  } cases[] = {
      {DC_FIELDS, 0xBF1F},      {DC_PAPERS, 28},         {DC_PAPERSIZE, 28},    {DC_MINEXTENT, MAKELONG(762, 1270)},
      {DC_MAXEXTENT, MAKELONG(2159, 3556)}, {DC_BINS, 2}, {DC_DUPLEX, 1},       {DC_SIZE, 220},
      {DC_EXTRA, 4844},         {DC_VERSION, 0x401},     {DC_DRIVER, 0x600},    {DC_ENUMRESOLUTIONS, 2},
      {DC_FILEDEPENDENCIES, 0}, {DC_TRUETYPE, 0},        {DC_ORIENTATION, 90},  {DC_COPIES, 999},
      {DC_BINADJUST, 0},        {DC_COLLATE, 1},         {DC_STAPLE, 0},        {DC_PRINTRATEPPM, 0},
      {DC_COLORDEVICE, 0},      {DC_NUP, GDI_ERROR},     {DC_MEDIATYPES, GDI_ERROR},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(static_cast<DWORD>(DeviceCapabilitiesW(u"Laser", u"FILE:", c.index, nullptr, nullptr)), c.answer);
  }
  // There is room for 36 ids although 28 are expected; entry 28 has to keep its 0xEEEE, which
  // shows that the driver stopped at its own count.
  std::vector<WORD> ids(28 + 8, 0xEEEE);
  ASSERT_EQ(DeviceCapabilitiesW(u"Laser", u"FILE:", DC_PAPERS, reinterpret_cast<LPWSTR>(ids.data()), nullptr), 28);
  // The comparison fixes the order as well as the set of ids, because callers match papers, sizes
  // and names by position. Index 1 is id 9 here, 2100 x 2970 in the size list and "A4" in the name
  // list.
  const WORD expected[] = {1, 9, 5, 13, 37, 27, 28, 20, 11, 43, 264, 263, 260, 266, 70, 34, 7, 14, 269, 6, 31, 270,
                           271, 276, 277, 278, 279, 280};
  EXPECT_EQ(memcmp(ids.data(), expected, sizeof expected), 0);
  EXPECT_EQ(ids[28], 0xEEEE);

  // Standard sizes are portrait whatever the orientation.
  DRVDEVMODE landscape;
  // The earlier queries pass no DEVMODE. This one starts from the driver's default and changes the
  // orientation alone, so a different answer can have no other cause.
  InitDefaultDevmode(&landscape, u"Test Laser Driver");
  landscape.dmPublic.dmOrientation = DMORIENT_LANDSCAPE;
  // One entry more than the 28 papers; the last keeps its -1 if the driver writes no further than
  // it should.
  std::vector<POINT> sizes(29, POINT{-1, -1});
  ASSERT_EQ(DeviceCapabilitiesW(u"Laser", u"FILE:", DC_PAPERSIZE, reinterpret_cast<LPWSTR>(sizes.data()),
                                &landscape.dmPublic),
            28);
  EXPECT_EQ(sizes[1].x, 2100);
  EXPECT_EQ(sizes[1].y, 2970);
  EXPECT_EQ(sizes[28].x, -1);
  // The extents do follow the orientation: the smallest paper of 762 x 1270 in the table above is
  // answered as 1270 x 762 for landscape.
  EXPECT_EQ(static_cast<DWORD>(DeviceCapabilitiesW(u"Laser", u"FILE:", DC_MINEXTENT, nullptr, &landscape.dmPublic)),
            static_cast<DWORD>(MAKELONG(1270, 762)));

  WORD binIds[3] = {0, 0, 0xEEEE};
  ASSERT_EQ(DeviceCapabilitiesW(u"Laser", u"FILE:", DC_BINS, reinterpret_cast<LPWSTR>(binIds), nullptr), 2);
  EXPECT_EQ(binIds[0], DMBIN_AUTO);
  EXPECT_EQ(binIds[1], DMBIN_MANUAL);
  EXPECT_EQ(binIds[2], 0xEEEE);
  // A resolution is a pair of LONGs, horizontal then vertical, so two of them fill four entries
  // and the fifth is the guard. The second pair is 1200 x 600.
  LONG res[5] = {0, 0, 0, 0, -7};
  ASSERT_EQ(DeviceCapabilitiesW(u"Laser", u"FILE:", DC_ENUMRESOLUTIONS, reinterpret_cast<LPWSTR>(res), nullptr), 2);
  EXPECT_EQ(res[0], 600);
  EXPECT_EQ(res[2], 1200);
  EXPECT_EQ(res[3], 600);
  EXPECT_EQ(res[4], -7);
  // No dependent files: a buffer sized by that count of 0 gets nothing.
  WCHAR deps[2] = {u'x', u'y'};
  EXPECT_EQ(DeviceCapabilitiesW(u"Laser", u"FILE:", DC_FILEDEPENDENCIES, deps, nullptr), 0);
  EXPECT_EQ(deps[0], u'x');
  // Names come from the language module, in fields of 64 (papers) and 24 (bins) characters.
  std::vector<WCHAR> names(64 * 29, u'q');
  EXPECT_EQ(DeviceCapabilitiesW(u"Laser", u"FILE:", DC_PAPERNAMES, names.data(), nullptr), 28);
  EXPECT_EQ(std::u16string(names.data()), u"Letter");
  EXPECT_EQ(std::u16string(names.data() + 64), u"A4");
  EXPECT_EQ(std::u16string(names.data() + 64 * 27), u"Postcard double");
  EXPECT_EQ(names[64 * 28], u'q');
  EXPECT_EQ(DeviceCapabilitiesW(u"Laser", u"FILE:", DC_MEDIAREADY, names.data(), nullptr), 28);
  // Two names of 24 characters fill elements 0 to 47, and element 48 is the guard. The rest of the
  // array is left uninitialised because the driver is expected to fill it.
  WCHAR bins[24 * 2 + 1];
  bins[48] = u'q';
  EXPECT_EQ(DeviceCapabilitiesW(u"Laser", u"FILE:", DC_BINNAMES, bins, nullptr), 2);
  EXPECT_EQ(std::u16string(bins), u"Automatically Select");
  EXPECT_EQ(std::u16string(bins + 24), u"Manual Feed");
  EXPECT_EQ(bins[48], u'q');
}

// The processes the driver tells apart by their image: the print filter pipeline, whose DEVMODE is
// the job's own, gets no printer default under the caller's; the publishing program is told the
// printer prints in colour.
TEST_F(DriverSpooler, HostProcessesTheDriverTellsApart) {
  // Changing the printer's settings needs administrative access, so the test opens a second handle
  // that asks for it and closes it before the host processes run.
  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(W(u"Laser"), &admin, &all));
  DWORD needed = 0;
  GetPrinterW(admin, 8, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterW(admin, 8, info.data(), needed, &needed));
  // The stored default is made landscape so that its influence can be seen: orientation 2 in a
  // record means the printer's default was merged, 1 means it was left out.
  reinterpret_cast<PRINTER_INFO_8W *>(info.data())->pDevMode->dmOrientation = DMORIENT_LANDSCAPE;
  ASSERT_TRUE(SetPrinterW(admin, 8, info.data(), 0)) << GetLastError();
  ClosePrinter(admin);

  static const struct {
    const char *image;
    const char *record;  // orientation, copies, colour device
  } cases[] = {
      {"printfilterpipelinesvc.exe", "1 3 0"},
      {"MSPUB.EXE", "2 3 1"},
      {"winword.exe", "2 3 0"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.image);
    // The same host program is staged under each row's image name, so the name is the one thing
    // that can change the driver's answers between rows.
    Stage("modules/driverhost.exe", c.image);
    // The record of the previous row is removed first; otherwise a host that wrote nothing could
    // pass with old text.
    std::filesystem::remove(root_.HostPath("driverhost.txt"));
    // CreateProcessW may write into its command line, so it gets a mutable string built afresh for
    // each row, not a literal.
    std::u16string line = u"C:\\Install\\" + std::u16string(c.image, c.image + strlen(c.image));
    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        << GetLastError();
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    // Starting from STILL_ACTIVE makes the exit code check fail too if the host has not ended
    // within the 60 seconds or its code cannot be read.
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(code, 0u);
    std::ifstream in(root_.HostPath("driverhost.txt"));
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(record, c.record);
  }
}

// Without its language module the driver still answers the counts, but no names.
class DriverWithoutLanguage : public drivertest::InstalledDriver {
 protected:
  std::vector<std::string> LanguageModules() const override { return {}; }
};

TEST_F(DriverWithoutLanguage, NameQueriesAnswerNothing) {
  // The first element is a marker. It has to survive, because a caller that is told 0 names must
  // also find its buffer untouched.
  WCHAR names[64 * 28] = {u'q'};
  EXPECT_EQ(DeviceCapabilitiesW(u"Laser", u"FILE:", DC_PAPERNAMES, names, nullptr), 0);
  EXPECT_EQ(names[0], u'q');
  // The same papers can still be counted, since the ids do not depend on any text from the
  // language module.
  EXPECT_EQ(DeviceCapabilitiesW(u"Laser", u"FILE:", DC_PAPERS, nullptr, nullptr), 28);
  // Nor a session: DocumentProperties needs the language module for it.
  DRVDEVMODE out{};
  SetLastError(0xdeadbeef);
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, W(u"Laser"), &out.dmPublic, nullptr, DM_OUT_BUFFER), -1);
}

TEST_F(DriverSpooler, InitializeStoresDriverDefault) {
  // AddPrinter told the driver: the printer's default is the driver's full DEVMODE.
  DWORD needed = 0;
  // Level 8 is the printer-wide default DEVMODE, so what is read here is what the driver stored
  // for all users and not a per-user setting.
  GetPrinterW(printer_, 8, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterW(printer_, 8, info.data(), needed, &needed));
  const DEVMODEW *dm = reinterpret_cast<PRINTER_INFO_8W *>(info.data())->pDevMode;
  ASSERT_NE(dm, nullptr);
  EXPECT_EQ(dm->dmDriverExtra, 4844);
  // The entry points are now called directly. Initialising fails for a name that is not an
  // installed printer, and succeeds for Laser even though set-up has already initialised it once.
  EXPECT_EQ(DrvPrinterEvent(W(u"No Such Printer"), PRINTER_EVENT_INITIALIZE, 0, 0), FALSE);
  EXPECT_TRUE(DrvPrinterEvent(W(u"Laser"), PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_TRUE(DrvPrinterEvent(W(u"Laser"), PRINTER_EVENT_ATTRIBUTES_CHANGED, 0, 0));
  EXPECT_FALSE(DrvDriverEvent(DRIVER_EVENT_INITIALIZE, 1, nullptr, 0));
}

// A job's start runs the manual-duplex prompt for a duplex job with the driver's full DEVMODE.
TEST_F(DriverSpooler, DuplexJobStartsPrompt) {
  namespace fs = std::filesystem;
  WCHAR dir[MAX_PATH];
  DWORD needed = 0;
  // The size is passed in bytes, which is why sizeof is right here although dir holds wide
  // characters.
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE *>(dir), sizeof dir, &needed));
  std::u16string prompt = std::u16string(dir) + u"\\3\\TQ4K90Flipwait.exe";
  // The copy stays a program, and a spool folder someone removed is made again for the job.
  ASSERT_TRUE(CopyFileW(u"C:\\Install\\TQ4K90Flipwait.exe", prompt.c_str(), FALSE)) << GetLastError();
  fs::remove_all(root_.HostPath("Windows/System32/spool/PRINTERS"));
  const std::string record = root_.HostPath("flipwait.txt");

  // The public dmDuplex and the size of the private block decide. 2 is DMDUP_VERTICAL and 1 is
  // DMDUP_SIMPLEX, so a private Duplex of 5 under a public 1 starts nothing, and neither does a
  // public 2 with dmDriverExtra 0.
  static const struct {
    const char *name;
    short dmDuplex, privateDuplex;
    WORD extra;
    bool starts;
  } cases[] = {
      {"long-edge duplex", 2, 1, 4844, true},
      {"manual duplex stored privately", 1, 5, 4844, false},
      {"duplex without the private block", 2, 1, 0, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts without a record, because a file left by the row before would count as a
    // started prompt.
    fs::remove(record);
    DRVDEVMODE dm;
    InitDefaultDevmode(&dm, u"Test Laser Driver");
    dm.dmPublic.dmDuplex = c.dmDuplex;
    // With an extra size of 0 the private bytes still lie behind the public part in memory, but
    // the DEVMODE no longer claims them, and the driver has to go by the claim.
    dm.dmPublic.dmDriverExtra = c.extra;
    dm.dmPrivate.Duplex = c.privateDuplex;
    // DOC_INFO_1W has no place for settings, so the job takes its DEVMODE from the defaults given
    // when the printer is opened.
    PRINTER_DEFAULTSW defaults{nullptr, &dm.dmPublic, PRINTER_ACCESS_USE};
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(W(u"Laser"), &h, &defaults));
    DOC_INFO_1W doc{W(u"doc"), W(u"C:\\Install\\out.prn"), W(u"RAW")};
    DWORD job = StartDocPrinterW(h, 1, reinterpret_cast<BYTE *>(&doc));
    ASSERT_NE(job, 0u) << GetLastError();
    // As GDI does after StartDocPrinter: the spooler hands the event to the printer's driver.
    EXPECT_EQ(DocumentEvent(h, nullptr, DOCUMENTEVENT_STARTDOCPOST, sizeof job, &job, 0, nullptr),
              DOCUMENTEVENT_SUCCESS);
    bool started = false;
    // The prompt is a separate process, so its record is polled for: up to 100 x 50 ms = 5 seconds
    // where it is expected, and 1 second where it is not. Waiting for a size above 0 avoids
    // reading a file that exists but is still empty.
    for (int i = 0; i < 100 && !started; ++i) {
      started = fs::exists(record) && fs::file_size(record) > 0;
      if (!started) Sleep(c.starts ? 50 : 10);
    }
    EXPECT_EQ(started, c.starts);
    if (started) {
      std::ifstream in(record, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // The record holds UTF-16 text, so the byte count is halved to get the number of characters.
      std::u16string line(reinterpret_cast<const char16_t *>(bytes.data()), bytes.size() / 2);
      EXPECT_NE(line.find(u"Test Laser Driver"), std::u16string::npos);
    }
    EndDocPrinter(h);
    ClosePrinter(h);
  }
  // The remaining events need no job. The first goes through the spooler and the second straight
  // to the driver, which reports success for an event it has no work to do for.
  EXPECT_EQ(DocumentEvent(printer_, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr, 0, nullptr),
            DOCUMENTEVENT_UNSUPPORTED);
  EXPECT_EQ(DrvDocumentEvent(printer_, nullptr, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr),
            DOCUMENTEVENT_SUCCESS);
}

TEST_F(DriverSpooler, DevQueryPrint) {
  auto DevQueryPrintEx = Export<PFN_DevQueryPrintEx>("DevQueryPrintEx");
  ASSERT_NE(DevQueryPrintEx, nullptr);
  DRVDEVMODE dm;
  InitDefaultDevmode(&dm, u"Test Laser Driver");
  WCHAR text[64] = {u'x'};
  // The text buffer's capacity is given in characters, and the trailing 0 is the needed length
  // that the driver fills in when it refuses.
  DEVQUERYPRINT_INFO info{sizeof info, 1, printer_, &dm.dmPublic, text, 64, 0};
  EXPECT_TRUE(DevQueryPrintEx(&info));
  // A public part of 156 bytes instead of 220 is not this driver's layout, so the settings are
  // refused and the reason is written out.
  dm.dmPublic.dmSize = 156;
  EXPECT_FALSE(DevQueryPrintEx(&info));
  const std::u16string reason = u"The document settings do not suit this printer.";
  EXPECT_EQ(std::u16string(text), reason);
  // The needed length counts the terminator: the sentence has 47 characters, so 48 is reported.
  EXPECT_EQ(info.cchNeeded, reason.size() + 1);
  // Room for 4 characters takes "The" and its terminator. The needed length still names the whole
  // text, so a caller can come back with a larger buffer.
  info.cchErrorStr = 4;
  EXPECT_FALSE(DevQueryPrintEx(&info));
  EXPECT_EQ(std::u16string(text), u"The");
  EXPECT_EQ(info.cchNeeded, reason.size() + 1);
  info.cchErrorStr = 64;
  info.Level = 0;
  EXPECT_FALSE(DevQueryPrintEx(&info));
  info.Level = 1;
  // Having no DEVMODE is no reason to refuse: with nothing to check, the job may print.
  info.pDevMode = nullptr;
  EXPECT_TRUE(DevQueryPrintEx(&info));
}

TEST_F(DriverSpooler, PrinterDataStoredAndUpgraded) {
  // Set-up stored the default DEVMODE as this user's item.
  WCHAR user[64];
  DWORD len = 64;
  ASSERT_TRUE(GetUserNameW(user, &len));
  std::u16string name = std::u16string(u"PrivateDevmodeData") + user;
  // The 8 spare bytes let a stored value that is too long be read as well, so that the check on
  // needed reports it.
  std::vector<BYTE> stored(kDevmodeSize + 8);
  DWORD type = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataW(printer_, W(name.c_str()), &type, stored.data(), DWORD(stored.size()), &needed),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(needed, kDevmodeSize);
  EXPECT_EQ(reinterpret_cast<DRVDEVMODE *>(stored.data())->dmPrivate.Signature, kPrivSignature);

  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(W(u"Laser"), &admin, &all));
  // A record starts with two little-endian words, version and size, followed by its data. An old
  // one is restamped 0x0600 with size 8, keeps the data bytes its old size covers and has the rest
  // zeroed: size 6 keeps the 1 and 2 at offsets 4 and 5 and clears the 3 and 4.
  static const struct {
    const char *name;
    std::vector<BYTE> before;  // empty: no record yet (the first row only)
    std::vector<BYTE> after;
  } cases[] = {
      {"none", {}, {0x00, 0x06, 8, 0, 0, 0, 0, 0}},
      {"0x500 keeps its bytes", {0x00, 0x05, 8, 0, 1, 2, 3, 4}, {0x00, 0x06, 8, 0, 1, 2, 3, 4}},
      {"0x500 of size 6", {0x00, 0x05, 6, 0, 1, 2, 3, 4}, {0x00, 0x06, 8, 0, 1, 2, 0, 0}},
      {"current unchanged", {0x00, 0x06, 8, 0, 9, 9, 9, 9}, {0x00, 0x06, 8, 0, 9, 9, 9, 9}},
      {"short old record", {0x00, 0x05}, {0x00, 0x06, 8, 0, 0, 0, 0, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The first row writes nothing, so the upgrade meets a printer without a record. It has to
    // stay first, because the rows after it leave one behind.
    if (!c.before.empty()) {
      DWORD size = 8;
      SetPrinterDataW(admin, W(u"PrinterDataSize"), REG_DWORD, reinterpret_cast<BYTE *>(&size), 4);
      SetPrinterDataW(admin, W(u"PrinterData"), REG_BINARY, const_cast<BYTE *>(c.before.data()),
                      DWORD(c.before.size()));
    }
    DRIVER_UPGRADE_INFO_1 info{W(u"Laser"), nullptr};
    ASSERT_TRUE(DrvUpgradePrinter(1, reinterpret_cast<BYTE *>(&info)));
    // The buffer is larger than a record and is then cut to the reported length, so the comparison
    // covers the length as well as the bytes.
    std::vector<BYTE> after(16);
    ASSERT_EQ(GetPrinterDataW(admin, W(u"PrinterData"), &type, after.data(), 16, &needed), DWORD(ERROR_SUCCESS));
    after.resize(needed);
    EXPECT_EQ(after, c.after);
  }
  ClosePrinter(admin);
  DRIVER_UPGRADE_INFO_1 info{W(u"Laser"), nullptr};
  SetLastError(0xdeadbeef);
  // The structure is the one that was just accepted, which leaves the level of 2 as the cause of
  // the refusal.
  EXPECT_FALSE(DrvUpgradePrinter(2, reinterpret_cast<BYTE *>(&info)));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// With the printer's DEVMODE check on, a job whose DEVMODE the driver cannot take waits, held.
TEST_F(DriverSpooler, JobTheDriverRefusesIsHeld) {
  namespace fs = std::filesystem;
  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(W(u"Laser"), &admin, &all));
  DWORD needed = 0;
  GetPrinterW(admin, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterW(admin, 2, info.data(), needed, &needed));
  auto *pi2 = reinterpret_cast<PRINTER_INFO_2W *>(info.data());
  // The attribute is added to the printer's own level 2 data, so the remaining settings go back as
  // they were read.
  pi2->Attributes |= PRINTER_ATTRIBUTE_ENABLE_DEVQ;
  ASSERT_TRUE(SetPrinterW(admin, 2, info.data(), 0)) << GetLastError();
  ClosePrinter(admin);

  static const struct {
    const char *name;
    bool nameless;
    bool delivered;
  } cases[] = {{"the driver's DEVMODE", false, true}, {"a DEVMODE without a device name", true, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(root_.HostPath("Install/out.prn"));
    DRVDEVMODE dm;
    InitDefaultDevmode(&dm, u"Test Laser Driver");
    // Clearing the first character empties the device name. The rest is still the driver's
    // default, so the name alone makes the driver refuse.
    if (c.nameless) dm.dmPublic.dmDeviceName[0] = 0;
    PRINTER_DEFAULTSW defaults{nullptr, &dm.dmPublic, PRINTER_ACCESS_USE};
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(W(u"Laser"), &h, &defaults));
    DOC_INFO_1W doc{W(u"doc"), W(u"C:\\Install\\out.prn"), W(u"RAW")};
    DWORD job = StartDocPrinterW(h, 1, reinterpret_cast<BYTE *>(&doc));
    ASSERT_NE(job, 0u) << GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(h, const_cast<char *>("page"), 4, &written));
    EXPECT_TRUE(EndDocPrinter(h));
    // There is no polling here: by the time EndDocPrinter returns, the job has either reached its
    // output file or been held.
    EXPECT_EQ(fs::exists(root_.HostPath("Install/out.prn")), c.delivered);
    std::vector<BYTE> ji(4096);
    // A delivered job has left the queue, so looking it up fails; a held one is still found and
    // carries the status that says why.
    BOOL found = GetJobW(h, job, 1, ji.data(), DWORD(ji.size()), &needed);
    EXPECT_EQ(found != FALSE, !c.delivered);
    if (found) {
      EXPECT_TRUE(reinterpret_cast<JOB_INFO_1W *>(ji.data())->Status & JOB_STATUS_BLOCKED_DEVQ);
    }
    ClosePrinter(h);
  }
}

// An application printing through a printer DC: StartDocW tells the driver, which starts the
// prompt for a duplex job.
TEST_F(DriverSpooler, PrinterDcDuplexJobStartsPrompt) {
  namespace fs = std::filesystem;
  WCHAR dir[MAX_PATH];
  DWORD needed = 0;
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE *>(dir), sizeof dir, &needed));
  std::u16string prompt = std::u16string(dir) + u"\\3\\TQ4K90Flipwait.exe";
  ASSERT_TRUE(CopyFileW(u"C:\\Install\\TQ4K90Flipwait.exe", prompt.c_str(), FALSE)) << GetLastError();
  const std::string record = root_.HostPath("flipwait.txt");
  DRVDEVMODE dm;
  InitDefaultDevmode(&dm, u"Test Laser Driver");
  // The same public value as the row of DuplexJobStartsPrompt that starts the prompt, with the
  // private block left complete.
  dm.dmPublic.dmDuplex = DMDUP_VERTICAL;
  HDC dc = CreateDCW(u"WINSPOOL", u"Laser", nullptr, &dm.dmPublic);
  ASSERT_NE(dc, nullptr) << GetLastError();
  DOCINFOW doc{sizeof doc, u"duplex", u"C:\\Install\\dc.prn", nullptr, 0};
  ASSERT_GT(StartDocW(dc, &doc), 0) << GetLastError();
  bool started = false;
  // Waits up to 100 x 50 ms = 5 seconds for the prompt's process to write its record.
  for (int i = 0; i < 100 && !started; ++i) {
    started = fs::exists(record) && fs::file_size(record) > 0;
    if (!started) Sleep(50);
  }
  EXPECT_TRUE(started);
  // The job was started just for its event, so it is dropped without a page before the DC goes.
  AbortDoc(dc);
  DeleteDC(dc);
}
