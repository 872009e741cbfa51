// Installing and removing drivers, ports, monitors, print processors and printers as the
// installer and uninstaller do, and what the spooler then reports of them.
#include <filesystem>

#include "spool_test_util.h"

namespace spooltest {
namespace {

namespace fs = std::filesystem;

// Adds nothing to SpoolTest. The driver is not installed here, because one test needs none and
// another stages the files and registers a driver of its own first.
class InstallTest : public SpoolTest {};

// A null name becomes an empty string, because building a wstring from a null pointer is
// undefined; a comparison then fails instead of crashing the test.
wstring PrinterName(const PRINTER_INFO_2W &pi) { return pi.pPrinterName ? pi.pPrinterName : u""; }

TEST_F(InstallTest, DirectoriesOfEachEnvironment) {
  // One table drives two functions, which works because both have the same signature. A null
  // environment stands for the machine's own, here x64, and the lower-case "windows nt x86" must
  // find the same environment as the usual spelling.
  static const struct {
    const char *what;
    const char16_t *env;
    BOOL(WINAPI *call)(LPWSTR, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD);
    const char16_t *expected;
  } cases[] = {
      {"drivers x64", u"Windows x64", GetPrinterDriverDirectoryW, u"C:\\Windows\\system32\\spool\\drivers\\x64"},
      {"drivers x86", u"Windows NT x86", GetPrinterDriverDirectoryW, u"C:\\Windows\\system32\\spool\\drivers\\W32X86"},
      {"drivers default", nullptr, GetPrinterDriverDirectoryW, u"C:\\Windows\\system32\\spool\\drivers\\x64"},
      {"processors x64", u"Windows x64", GetPrintProcessorDirectoryW, u"C:\\Windows\\system32\\spool\\prtprocs\\x64"},
      {"processors x86", u"windows nt x86", GetPrintProcessorDirectoryW,
       u"C:\\Windows\\system32\\spool\\prtprocs\\W32X86"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    WCHAR dir[MAX_PATH] = {};
    DWORD needed = 0;
    SetLastError(0xdeadbeef);
    ASSERT_TRUE(c.call(nullptr, W(c.env), 1, reinterpret_cast<BYTE *>(dir), sizeof dir, &needed));
    EXPECT_EQ(wstring(c.expected), dir);
    // The size is in bytes and includes the terminator. The x64 driver directory has 37
    // characters, so (37 + 1) * 2 = 76 bytes are needed.
    EXPECT_EQ((wstring(c.expected).size() + 1) * sizeof(WCHAR), needed);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(dir)) << "the folder exists";
    SetLastError(0xdeadbeef);
    // One byte less than needed must be refused. The argument needed - 1 is computed before the
    // call, so the call may write needed again.
    EXPECT_FALSE(c.call(nullptr, W(c.env), 1, reinterpret_cast<BYTE *>(dir), needed - 1, &needed));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
  }
}

TEST_F(InstallTest, DriverPortAndPrinterAsTheInstallerAddsThem) {
  ASSERT_TRUE(InstallDriver()) << GetLastError();
  // The files went into the environment's "3" folder, byte for byte.
  for (const char *file : {"render.dll", "fixtureui.dll", "dep1.dat", "dep2.dat"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(ReadHostFile(root_.HostPath(std::string("Install/") + file)),
              ReadHostFile(root_.HostPath(std::string("Windows/System32/spool/drivers/x64/3/") + file)));
  }
  // AddTcpPort returns a status and not a BOOL, so the second call can show the duplicate name
  // directly. The printer below relies on the port from the first call.
  ASSERT_EQ(DWORD(ERROR_SUCCESS), AddTcpPort(u"IPP_127.0.0.1_1", u"127.0.0.1", 9100));
  EXPECT_EQ(DWORD(ERROR_ALREADY_EXISTS), AddTcpPort(u"IPP_127.0.0.1_1", u"127.0.0.1", 9100));
  HANDLE printer = AddTestPrinter(u"Fixture Printer", u"IPP_127.0.0.1_1");
  ASSERT_NE(nullptr, printer) << GetLastError();

  auto info = Fetch([&](BYTE *b, DWORD n, DWORD *need) { return GetPrinterW(printer, 2, b, n, need); });
  ASSERT_FALSE(info.empty());
  // The record's strings and DEVMODE lie in the same buffer, so info must stay alive and unchanged
  // as long as pi is used.
  const auto &pi = *reinterpret_cast<const PRINTER_INFO_2W *>(info.data());
  EXPECT_EQ(u"Fixture Printer", PrinterName(pi));
  EXPECT_EQ(nullptr, pi.pServerName);
  EXPECT_EQ(wstring(u"IPP_127.0.0.1_1"), pi.pPortName);
  EXPECT_EQ(wstring(kDriver), pi.pDriverName);
  EXPECT_EQ(wstring(u"WinPrint"), pi.pPrintProcessor);
  EXPECT_EQ(wstring(u"RAW"), pi.pDatatype);
  EXPECT_EQ(DWORD(PRINTER_ATTRIBUTE_LOCAL), pi.Attributes);
  EXPECT_EQ(DWORD(DEF_PRIORITY), pi.Priority);
  EXPECT_EQ(0u, pi.cJobs);
  // The default DEVMODE came from the driver, asked for this printer.
  ASSERT_NE(nullptr, pi.pDevMode);
  EXPECT_EQ(wstring(u"Fixture Driver"), pi.pDevMode->dmDeviceName);
  EXPECT_EQ(wstring(u"Fixture Printer"), pi.pDevMode->dmFormName);
  EXPECT_EQ(16, pi.pDevMode->dmDriverExtra);
  // The driver heard PRINTER_EVENT_INITIALIZE and could write printer data from inside it.
  DWORD type = 0, flags = 0, needed = 0;
  EXPECT_EQ(DWORD(ERROR_SUCCESS), GetPrinterDataW(printer, W(u"FixtureEvent3"), &type, reinterpret_cast<BYTE *>(&flags),
                                                  sizeof flags, &needed));

  auto driver = Fetch([&](BYTE *b, DWORD n, DWORD *need) { return GetPrinterDriverW(printer, nullptr, 3, b, n, need); });
  ASSERT_FALSE(driver.empty());
  const auto &di = *reinterpret_cast<const DRIVER_INFO_3W *>(driver.data());
  EXPECT_EQ(3u, di.cVersion);
  EXPECT_EQ(wstring(kDriver), di.pName);
  EXPECT_EQ(wstring(kX64), di.pEnvironment);
  EXPECT_EQ(wstring(kDriverFiles) + u"\\render.dll", di.pDriverPath);
  EXPECT_EQ(wstring(kDriverFiles) + u"\\fixtureui.dll", di.pConfigFile);
  EXPECT_EQ(wstring(kDriverFiles) + u"\\fixtureui.dll", di.pDataFile);
  EXPECT_EQ(nullptr, di.pHelpFile);
  EXPECT_EQ(nullptr, di.pMonitorName);
  EXPECT_EQ(wstring(u"RAW"), di.pDefaultDataType);
  // The dependent files form a multi-string: each path has its own NUL and one more ends the list.
  // The length is passed when the result is turned into a wstring, since the pointer alone would
  // stop after dep1.dat; the closing NUL is checked separately.
  const wstring deps = wstring(kDriverFiles) + u"\\dep1.dat" + u'\0' + kDriverFiles + u"\\dep2.dat" + u'\0';
  EXPECT_EQ(deps, wstring(di.pDependentFiles, deps.size()));
  EXPECT_EQ(u'\0', di.pDependentFiles[deps.size()]);
  // The 32-bit environment has no such driver.
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetPrinterDriverW(printer, W(u"Windows NT x86"), 2, nullptr, 0, &needed));
  EXPECT_EQ(ERROR_UNKNOWN_PRINTER_DRIVER, GetLastError());

  // The first printer of the machine became its default.
  WCHAR name[64];
  DWORD count = 64;
  ASSERT_TRUE(GetDefaultPrinterW(name, &count));
  EXPECT_EQ(u"Fixture Printer", wstring(name));
  // Counted in characters with the terminator: "Fixture Printer" has 15, which makes 16.
  EXPECT_EQ(16u, count);

  // Where the uninstaller looks for them.
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Fixture Printer",
                                         0, KEY_READ, &key));
  RegCloseKey(key);
  ASSERT_EQ(ERROR_SUCCESS,
            RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                          u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3\\Fixture Driver",
                          0, KEY_READ, &key));
  // Starts at 1, so that the 0 has to come from the query. RegDeleteKeyW refuses a key that still
  // has subkeys, so whatever the spooler keeps for the driver has to be a value.
  DWORD subkeys = 1;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr));
  EXPECT_EQ(0u, subkeys) << "a driver key the uninstaller can delete";
  RegCloseKey(key);
  EXPECT_TRUE(ClosePrinter(printer));
}

TEST_F(InstallTest, EnumerationLevels) {
  ASSERT_TRUE(InstallDriver());
  // The names are added in the reverse of the expected order. Their case differs as well: a plain
  // comparison of code units puts 'P' (0x50) before 'p' (0x70), so "printer a" comes first only
  // when case is ignored.
  for (const char16_t *name : {u"Printer B", u"printer a"}) {
    HANDLE h = AddTestPrinter(name, u"LPT1:");
    ASSERT_NE(nullptr, h);
    ClosePrinter(h);
  }
  static const struct {
    DWORD level;
    size_t recordSize;
  } cases[] = {{1, sizeof(PRINTER_INFO_1W)}, {2, sizeof(PRINTER_INFO_2W)}, {4, sizeof(PRINTER_INFO_4W)},
               {5, sizeof(PRINTER_INFO_5W)}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.level);
    DWORD needed = 0, returned = 7;
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, c.level, nullptr, 0, &needed,
                               &returned));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_EQ(0u, returned);
    // Two fixed records and, on top, the strings they point to, so the size must be more than the
    // records alone.
    EXPECT_GT(needed, 2 * c.recordSize);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, c.level, buffer.data(), needed,
                              &needed, &returned));
    ASSERT_EQ(2u, returned);
    for (int i = 0; i < 2; ++i) {
      // Records follow each other at the start of the buffer, so the step is the size of this
      // level's structure and the cast has to match the level.
      const BYTE *rec = buffer.data() + i * c.recordSize;
      LPWSTR name = c.level == 1   ? reinterpret_cast<const PRINTER_INFO_1W *>(rec)->pName
                    : c.level == 2 ? reinterpret_cast<const PRINTER_INFO_2W *>(rec)->pPrinterName
                    : c.level == 4 ? reinterpret_cast<const PRINTER_INFO_4W *>(rec)->pPrinterName
                                   : reinterpret_cast<const PRINTER_INFO_5W *>(rec)->pPrinterName;
      EXPECT_EQ(wstring(i == 0 ? u"printer a" : u"Printer B"), name);
    }
    if (c.level == 1) {
      // The parts are joined by commas; the last part is empty, which leaves the comma at the end.
      EXPECT_EQ(wstring(u"printer a,Fixture Driver,"),
                reinterpret_cast<const PRINTER_INFO_1W *>(buffer.data())->pDescription);
    }
  }
  // Connections alone: the machine has none.
  DWORD needed = 0, returned = 7;
  // With nothing to return, no space is needed, so a null buffer succeeds here where the calls
  // above ended in ERROR_INSUFFICIENT_BUFFER.
  EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed, &returned));
  EXPECT_EQ(0u, returned);
}

TEST_F(InstallTest, SetPrinterLevels) {
  ASSERT_TRUE(InstallDriver());
  HANDLE admin = AddTestPrinter(u"Settable", u"FILE:");
  ASSERT_NE(nullptr, admin);
  // A second handle to the same printer, opened without naming any access rights. It may read the
  // settings but not change them, while the handle from adding the printer may do both.
  HANDLE user = Open(u"Settable");
  ASSERT_NE(nullptr, user);

  auto info = Fetch([&](BYTE *b, DWORD n, DWORD *need) { return GetPrinterW(admin, 2, b, n, need); });
  ASSERT_FALSE(info.empty());
  // Copies the record only; the strings and the DEVMODE left as they are still point into info. So
  // info is fetched again only after the last SetPrinterW that takes pi.
  auto pi = *reinterpret_cast<PRINTER_INFO_2W *>(info.data());
  pi.pComment = W(u"second floor");
  pi.pLocation = W(u"room 12");
  pi.pPortName = W(u"LPT2:");
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetPrinterW(user, 2, reinterpret_cast<BYTE *>(&pi), 0));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
  ASSERT_TRUE(SetPrinterW(admin, 2, reinterpret_cast<BYTE *>(&pi), 0));
  info = Fetch([&](BYTE *b, DWORD n, DWORD *need) { return GetPrinterW(user, 2, b, n, need); });
  ASSERT_FALSE(info.empty());
  const auto &now = *reinterpret_cast<const PRINTER_INFO_2W *>(info.data());
  EXPECT_EQ(wstring(u"second floor"), now.pComment);
  EXPECT_EQ(wstring(u"room 12"), now.pLocation);
  EXPECT_EQ(wstring(u"LPT2:"), now.pPortName);
  EXPECT_NE(nullptr, now.pDevMode) << "a level 2 without a DEVMODE keeps the printer's";

  PRINTER_INFO_4W pi4{nullptr, nullptr, PRINTER_ATTRIBUTE_SHARED};
  // Level 4 changes the attributes and needs no names. Only the shared bit is passed, yet the
  // enumeration below must show the local bit too, so the spooler keeps that one itself.
  ASSERT_TRUE(SetPrinterW(admin, 4, reinterpret_cast<BYTE *>(&pi4), 0));
  DWORD needed = 0, returned = 0;
  BYTE buffer[512];
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_SHARED, nullptr, 4, buffer, sizeof buffer, &needed, &returned));
  ASSERT_EQ(1u, returned);
  EXPECT_EQ(DWORD(PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_LOCAL),
            reinterpret_cast<PRINTER_INFO_4W *>(buffer)->Attributes);

  // Level 8 is the global default DEVMODE.
  std::vector<BYTE> devmode(sizeof(DEVMODEW) + 4);
  auto *dm = reinterpret_cast<DEVMODEW *>(devmode.data());
  dm->dmSize = sizeof(DEVMODEW);
  // dmSize plus dmDriverExtra must equal the length of the buffer. Four private bytes instead of
  // the driver's own 16 show, together with the comparison of all bytes below, that the caller's
  // DEVMODE is stored as given.
  dm->dmDriverExtra = 4;
  dm->dmCopies = 42;
  memcpy(devmode.data() + sizeof(DEVMODEW), "PRIV", 4);
  PRINTER_INFO_8W pi8{dm};
  ASSERT_TRUE(SetPrinterW(admin, 8, reinterpret_cast<BYTE *>(&pi8), 0));
  auto global = Fetch([&](BYTE *b, DWORD n, DWORD *need) { return GetPrinterW(user, 8, b, n, need); });
  ASSERT_FALSE(global.empty());
  const DEVMODEW *stored = reinterpret_cast<const PRINTER_INFO_8W *>(global.data())->pDevMode;
  ASSERT_NE(nullptr, stored);
  EXPECT_EQ(0, memcmp(devmode.data(), stored, devmode.size()));
  ClosePrinter(user);
  ClosePrinter(admin);
}

TEST_F(InstallTest, RemovedAsTheUninstallerRemovesThem) {
  ASSERT_TRUE(InstallDriver());
  ASSERT_EQ(DWORD(ERROR_SUCCESS), AddTcpPort(u"IPP_10.0.0.9_1", u"10.0.0.9", 9100));
  HANDLE printer = AddTestPrinter(u"Doomed", u"IPP_10.0.0.9_1");
  ASSERT_NE(nullptr, printer);
  ClosePrinter(printer);

  SetLastError(0xdeadbeef);
  // The handle is already closed; a printer that merely exists is enough to keep its driver in
  // use. So the printer has to go before the driver.
  EXPECT_FALSE(DeletePrinterDriverExW(nullptr, nullptr, W(kDriver), DPD_DELETE_UNUSED_FILES, 0));
  EXPECT_EQ(ERROR_PRINTER_DRIVER_IN_USE, GetLastError());
  HANDLE user = Open(u"Doomed");
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(DeletePrinter(user));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
  ClosePrinter(user);

  HANDLE all = Open(u"Doomed", PRINTER_ALL_ACCESS);
  ASSERT_NE(nullptr, all);
  ASSERT_TRUE(DeletePrinter(all));
  SetLastError(0xdeadbeef);
  DWORD needed = 0;
  // The handle outlives the printer: it reports ERROR_PRINTER_DELETED and must still be closed by
  // its owner.
  EXPECT_FALSE(GetPrinterW(all, 2, nullptr, 0, &needed));
  EXPECT_EQ(ERROR_PRINTER_DELETED, GetLastError());
  EXPECT_TRUE(ClosePrinter(all));
  DWORD returned = 1;
  EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
  EXPECT_EQ(0u, returned);
  DWORD count = 0;
  SetLastError(0xdeadbeef);
  // The default went with the last printer. Although the count is 0, the error is
  // ERROR_FILE_NOT_FOUND, since there is no name a larger buffer could hold.
  EXPECT_FALSE(GetDefaultPrinterW(nullptr, &count));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());

  // A second driver shares a file: it stays when the first goes.
  DRIVER_INFO_3W other{};
  other.cVersion = 3;
  other.pName = W(u"Other Driver");
  other.pDriverPath = W(u"C:\\Install\\render.dll");
  // dep1.dat is a dependent file of the first driver and the data and configuration file here, so
  // sharing has to be found across roles. render.dll is shared as well, which leaves fixtureui.dll
  // and dep2.dat as the files to delete.
  other.pDataFile = W(u"C:\\Install\\dep1.dat");
  other.pConfigFile = W(u"C:\\Install\\dep1.dat");
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<BYTE *>(&other)));
  ASSERT_TRUE(DeletePrinterDriverExW(nullptr, nullptr, W(kDriver), DPD_DELETE_UNUSED_FILES, 0));
  EXPECT_FALSE(fs::exists(root_.HostPath("Windows/System32/spool/drivers/x64/3/fixtureui.dll")));
  EXPECT_FALSE(fs::exists(root_.HostPath("Windows/System32/spool/drivers/x64/3/dep2.dat")));
  EXPECT_TRUE(fs::exists(root_.HostPath("Windows/System32/spool/drivers/x64/3/dep1.dat")));
  EXPECT_TRUE(fs::exists(root_.HostPath("Windows/System32/spool/drivers/x64/3/render.dll")));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(DeletePrinterDriverExW(nullptr, nullptr, W(kDriver), DPD_DELETE_UNUSED_FILES, 0));
  EXPECT_EQ(ERROR_UNKNOWN_PRINTER_DRIVER, GetLastError());

  // The port goes through the monitor's DeletePort.
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  HANDLE xcv = nullptr;
  // A name of this form opens a channel to a port monitor instead of a printer. Changing ports
  // needs SERVER_ACCESS_ADMINISTER, which is requested at opening.
  ASSERT_TRUE(OpenPrinterW(W(u",XcvMonitor Standard TCP/IP Port"), &xcv, &defaults));
  DELETE_PORT_DATA_1 del{};
  // copy writes no terminator. The zeroed record supplies it, and the limit of MAX_PORTNAME_LEN -
  // 1 leaves room for it.
  wstring(u"IPP_10.0.0.9_1").copy(del.psztPortName, MAX_PORTNAME_LEN - 1);
  del.dwVersion = 1;
  BYTE out[100];
  DWORD status = 0xdeadbeef;
  ASSERT_TRUE(XcvDataW(xcv, u"DeletePort", reinterpret_cast<BYTE *>(&del), sizeof del, out, sizeof out, &needed, &status));
  EXPECT_EQ(DWORD(ERROR_SUCCESS), status);
  // Two results must be told apart: the return value says that the command reached the monitor,
  // status what the monitor made of it. So deleting the port a second time still returns TRUE,
  // with ERROR_UNKNOWN_PORT in status.
  ASSERT_TRUE(XcvDataW(xcv, u"DeletePort", reinterpret_cast<BYTE *>(&del), sizeof del, out, sizeof out, &needed, &status));
  EXPECT_EQ(DWORD(ERROR_UNKNOWN_PORT), status);
  ClosePrinter(xcv);
}

// The driver's module hears of its own installation and, before it goes, of its removal.
TEST_F(InstallTest, DriverEventsAtInstallAndRemoval) {
  // Reads what the driver's module recorded for an event. A missing key or value gives an empty
  // string, meaning not heard. The buffer is zeroed and size leaves out its last WCHAR (128 - 2 =
  // 126 bytes), so the name is terminated even if the stored data is not.
  auto heard = [](const char16_t *event) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\FixtureDriverEvents", 0, KEY_READ, &key) != ERROR_SUCCESS)
      return wstring();
    WCHAR name[64] = {};
    DWORD type = 0, size = sizeof name - sizeof(WCHAR);
    LSTATUS status = RegQueryValueExW(key, event, nullptr, &type, reinterpret_cast<BYTE *>(name), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? wstring(name) : wstring();
  };
  ASSERT_TRUE(InstallDriver());
  EXPECT_EQ(wstring(kDriver), heard(u"1"));
  EXPECT_EQ(wstring(), heard(u"2"));
  ASSERT_TRUE(DeletePrinterDriverExW(nullptr, nullptr, W(kDriver), DPD_DELETE_UNUSED_FILES, 0));
  EXPECT_EQ(wstring(kDriver), heard(u"2"));
}

TEST_F(InstallTest, PortsAndTheirMonitors) {
  ASSERT_TRUE(InstallDriver());
  ASSERT_EQ(DWORD(ERROR_SUCCESS), AddTcpPort(u"IPP_192.168.1.20_1", u"192.168.1.20", 9100));
  ASSERT_EQ(DWORD(ERROR_SUCCESS), AddLocalPort(u"C:\\Output\\printer.prn"));
  // Port names are compared without regard to case: "file:" collides with the FILE: port, which is
  // there without being added.
  EXPECT_EQ(DWORD(ERROR_ALREADY_EXISTS), AddLocalPort(u"file:"));
  auto ports = [] {
    std::vector<std::pair<wstring, wstring>> out;
    DWORD needed = 0, returned = 0;
    // The first call only asks for the size and its failure is expected; the second fills the
    // buffer. If that fails, the list stays empty and the checks on it fail.
    EnumPortsW(nullptr, 2, nullptr, 0, &needed, &returned);
    std::vector<BYTE> buffer(needed);
    if (!EnumPortsW(nullptr, 2, buffer.data(), needed, &needed, &returned)) return out;
    const auto *pi = reinterpret_cast<const PORT_INFO_2W *>(buffer.data());
    for (DWORD i = 0; i < returned; ++i) out.emplace_back(pi[i].pPortName, pi[i].pMonitorName);
    return out;
  };
  auto list = ports();
  auto has = [&](const wstring &port, const wstring &monitor) {
    for (const auto &p : list)
      if (p.first == port) return p.second == monitor;
    return false;
  };
  EXPECT_TRUE(has(u"IPP_192.168.1.20_1", u"TCPMON.DLL"));
  EXPECT_TRUE(has(u"FILE:", u"Local Monitor"));
  EXPECT_TRUE(has(u"C:\\Output\\printer.prn", u"Local Monitor"));

  // A port a printer prints to stays.
  HANDLE printer = AddTestPrinter(u"On Path", u"C:\\Output\\printer.prn");
  ASSERT_NE(nullptr, printer);
  PRINTER_DEFAULTSW admin{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  HANDLE xcv = nullptr;
  ASSERT_TRUE(OpenPrinterW(W(u",XcvMonitor Local Port"), &xcv, &admin));
  const wstring name = u"C:\\Output\\printer.prn";
  DWORD needed = 0, status = 0;
  // The local monitor takes the bare name with its terminator, not a record as the TCP/IP monitor
  // does. The path has 21 characters, so (21 + 1) * 2 = 44 bytes are sent.
  ASSERT_TRUE(XcvDataW(xcv, u"DeletePort", reinterpret_cast<BYTE *>(W(name)),
                       static_cast<DWORD>((name.size() + 1) * sizeof(WCHAR)), nullptr, 0, &needed, &status));
  EXPECT_EQ(DWORD(ERROR_BUSY), status);
  ClosePrinter(xcv);
  ClosePrinter(printer);

  // A handle without SERVER_ACCESS_ADMINISTER may not change ports; malformed records are refused.
  HANDLE plain = nullptr;
  // Opening without defaults works; the refusal comes only with AddPort, as the status.
  ASSERT_TRUE(OpenPrinterW(W(u",XcvMonitor Standard TCP/IP Port"), &plain, nullptr));
  PORT_DATA_1 data{};
  wstring(u"IPP_X").copy(data.sztPortName, 10);
  wstring(u"10.1.1.1").copy(data.sztIPAddress, 10);
  data.dwVersion = 1;
  data.dwProtocol = PROTOCOL_RAWTCP_TYPE;
  ASSERT_TRUE(XcvDataW(plain, u"AddPort", reinterpret_cast<BYTE *>(&data), sizeof data, nullptr, 0, &needed, &status));
  EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), status);
  ClosePrinter(plain);
  ASSERT_TRUE(OpenPrinterW(W(u",XcvMonitor Standard TCP/IP Port"), &plain, &admin));
  // Each row but the last departs from a valid request in one point. The valid one has to stay
  // last: it succeeds only if none of the rows before it has created IPP_X, since a duplicate
  // would give ERROR_ALREADY_EXISTS.
  static const struct {
    const char *what;
    const char16_t *name;
    DWORD size;
    DWORD version;
    DWORD protocol;
    const char16_t *command;
    DWORD status;
  } cases[] = {
      {"short record", u"IPP_X", sizeof(PORT_DATA_1) - 1, 1, PROTOCOL_RAWTCP_TYPE, u"AddPort", ERROR_INVALID_PARAMETER},
      {"version 2", u"IPP_X", sizeof(PORT_DATA_1), 2, PROTOCOL_RAWTCP_TYPE, u"AddPort", ERROR_INVALID_LEVEL},
      {"protocol 7", u"IPP_X", sizeof(PORT_DATA_1), 1, 7, u"AddPort", ERROR_INVALID_PARAMETER},
      {"unknown command", u"IPP_X", sizeof(PORT_DATA_1), 1, PROTOCOL_RAWTCP_TYPE, u"Frobnicate", ERROR_INVALID_PARAMETER},
      {"no name", u"", sizeof(PORT_DATA_1), 1, PROTOCOL_RAWTCP_TYPE, u"AddPort", ERROR_INVALID_PARAMETER},
      {"a backslash", u"IPP\\X", sizeof(PORT_DATA_1), 1, PROTOCOL_RAWTCP_TYPE, u"AddPort", ERROR_INVALID_PARAMETER},
      {"a local port's name", u"LPT1:", sizeof(PORT_DATA_1), 1, PROTOCOL_RAWTCP_TYPE, u"AddPort", ERROR_ALREADY_EXISTS},
      {"added", u"IPP_X", sizeof(PORT_DATA_1), 1, PROTOCOL_RAWTCP_TYPE, u"AddPort", ERROR_SUCCESS},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // copy writes only the characters of the new name, so the rest of a longer earlier one would
    // otherwise stay behind it.
    memset(data.sztPortName, 0, sizeof data.sztPortName);
    wstring(c.name).copy(data.sztPortName, MAX_PORTNAME_LEN - 1);
    data.dwVersion = c.version;
    data.dwProtocol = c.protocol;
    status = 0xdeadbeef;
    ASSERT_TRUE(XcvDataW(plain, c.command, reinterpret_cast<BYTE *>(&data), c.size, nullptr, 0, &needed, &status));
    EXPECT_EQ(c.status, status);
  }
  ClosePrinter(plain);
}

TEST_F(InstallTest, MonitorsAndPrintProcessors) {
  MONITOR_INFO_2W monitor{W(u"Fixture Language Monitor"), nullptr, W(u"fixturelm.dll")};
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(AddMonitorW(nullptr, 2, reinterpret_cast<BYTE *>(&monitor)));
  EXPECT_EQ(ERROR_MOD_NOT_FOUND, GetLastError()) << "its DLL is not in the system folder";
  // A text file is enough: the DLL must exist in the system folder, but it is not loaded when the
  // monitor is added.
  std::ofstream(root_.HostPath("Windows/System32/fixturelm.dll")) << "monitor";
  ASSERT_TRUE(AddMonitorW(nullptr, 2, reinterpret_cast<BYTE *>(&monitor)));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(AddMonitorW(nullptr, 2, reinterpret_cast<BYTE *>(&monitor)));
  EXPECT_EQ(ERROR_PRINT_MONITOR_ALREADY_INSTALLED, GetLastError());

  // The calls below take the files from C:\Install, so they must be there first; the driver itself
  // is registered by hand, with a monitor name.
  StageDriverFiles();
  DRIVER_INFO_3W info{};
  info.cVersion = 3;
  info.pName = W(u"Monitored Driver");
  info.pDriverPath = W(u"C:\\Install\\render.dll");
  info.pDataFile = W(u"C:\\Install\\fixtureui.dll");
  info.pConfigFile = W(u"C:\\Install\\fixtureui.dll");
  info.pMonitorName = W(u"No Such Monitor");
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<BYTE *>(&info)));
  EXPECT_EQ(ERROR_UNKNOWN_PRINT_MONITOR, GetLastError());
  info.pMonitorName = W(u"Fixture Language Monitor");
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<BYTE *>(&info)));
  SetLastError(0xdeadbeef);
  // A driver that names the monitor keeps it in use, even without a printer. Once the driver is
  // gone, the same call succeeds.
  EXPECT_FALSE(DeleteMonitorW(nullptr, nullptr, W(u"Fixture Language Monitor")));
  EXPECT_EQ(ERROR_PRINT_MONITOR_IN_USE, GetLastError());
  ASSERT_TRUE(DeletePrinterDriverExW(nullptr, nullptr, W(u"Monitored Driver"), 0, 0));
  EXPECT_TRUE(DeleteMonitorW(nullptr, nullptr, W(u"Fixture Language Monitor")));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(DeleteMonitorW(nullptr, nullptr, W(u"Fixture Language Monitor")));
  EXPECT_EQ(ERROR_UNKNOWN_PRINT_MONITOR, GetLastError());

  // A print processor's DLL must already be in the processor folder.
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(AddPrintProcessorW(nullptr, W(kX64), W(u"fixturepp.dll"), W(u"Fixture Processor")));
  EXPECT_EQ(ERROR_MOD_NOT_FOUND, GetLastError());
  std::ofstream(root_.HostPath("Windows/System32/spool/prtprocs/x64/fixturepp.dll")) << "processor";
  ASSERT_TRUE(AddPrintProcessorW(nullptr, W(kX64), W(u"fixturepp.dll"), W(u"Fixture Processor")));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(AddPrintProcessorW(nullptr, W(kX64), W(u"fixturepp.dll"), W(u"Fixture Processor")));
  EXPECT_EQ(ERROR_PRINT_PROCESSOR_ALREADY_INSTALLED, GetLastError());
  // The driver must be installed by now, as AddPrinterW refuses an unknown one; the driver
  // registered above has been deleted again.
  ASSERT_TRUE(InstallDriver());
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = W(u"Processed");
  pi.pPortName = W(u"LPT1:");
  pi.pDriverName = W(kDriver);
  pi.pPrintProcessor = W(u"Fixture Processor");
  HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE *>(&pi));
  ASSERT_NE(nullptr, printer);
  ClosePrinter(printer);

  // A package's own port monitor answers through its DLL, which is not loaded.
  HANDLE vendor = nullptr;
  PRINTER_DEFAULTSW admin{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  MONITOR_INFO_2W port{W(u"Vendor Port Monitor"), nullptr, W(u"fixturelm.dll")};
  ASSERT_TRUE(AddMonitorW(nullptr, 2, reinterpret_cast<BYTE *>(&port)));
  ASSERT_TRUE(OpenPrinterW(W(u",XcvMonitor Vendor Port Monitor"), &vendor, &admin));
  DWORD needed = 0, status = 0;
  SetLastError(0xdeadbeef);
  // The 4 bytes are "X" and its terminator. Here XcvDataW itself fails, while the built-in
  // monitors return TRUE and put a refusal in status.
  EXPECT_FALSE(XcvDataW(vendor, u"AddPort", reinterpret_cast<BYTE *>(W(u"X")), 4, nullptr, 0, &needed, &status));
  EXPECT_EQ(ERROR_NOT_SUPPORTED, GetLastError());
  ClosePrinter(vendor);
}

TEST_F(InstallTest, DefaultPrinter) {
  ASSERT_TRUE(InstallDriver());
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetDefaultPrinterW(nullptr)) << "no printer to make the default";
  EXPECT_EQ(ERROR_INVALID_PRINTER_NAME, GetLastError());
  for (const char16_t *name : {u"First", u"Second"}) ClosePrinter(AddTestPrinter(name, u"LPT1:"));
  // The first printer added is the default until now, so a later answer of "Second" shows that
  // this call took effect.
  ASSERT_TRUE(SetDefaultPrinterW(u"second"));
  WCHAR name[16];
  DWORD count = 3;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetDefaultPrinterW(name, &count));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
  EXPECT_EQ(7u, count);
  // The failed call left the needed size in count, 6 characters and the terminator, and the retry
  // uses it as it is.
  ASSERT_TRUE(GetDefaultPrinterW(name, &count));
  EXPECT_EQ(u"Second", wstring(name)) << "the printer's own spelling";
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetDefaultPrinterW(u"Third"));
  EXPECT_EQ(ERROR_INVALID_PRINTER_NAME, GetLastError());
  EXPECT_TRUE(SetDefaultPrinterW(u"")) << "keeps the default there is";
  count = 16;
  ASSERT_TRUE(GetDefaultPrinterW(name, &count));
  EXPECT_EQ(u"Second", wstring(name));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetDefaultPrinterW(name, nullptr));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

}  // namespace
}  // namespace spooltest

namespace spooltest {
namespace {

// On a 32-bit machine the spooler's own environment is "Windows NT x86": its printers use those
// drivers, and drivers for other machines are only kept.
TEST(SpoolerOnX86Machine, PrintersUseTheMachinesEnvironment) {
  // The root is made here with its own architecture; a null environment in the calls below then
  // means x86.
  wintest::TestRoot root(std::map<std::string, std::string>{{"Architecture", "x86"}});
  std::ofstream(root.HostPath("Windows/render.dll")) << "x";
  WCHAR dir[MAX_PATH];
  DWORD needed = 0;
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE *>(dir), sizeof dir, &needed));
  EXPECT_EQ(u"C:\\Windows\\system32\\spool\\drivers\\W32X86", wstring(dir));
  DRIVER_INFO_2W driver{3, W(u"Other Machines"), W(kX64), W(u"C:\\Windows\\render.dll"), W(u"C:\\Windows\\render.dll"),
                        W(u"C:\\Windows\\render.dll")};
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<BYTE *>(&driver)));
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = W(u"X86 Printer");
  pi.pPortName = W(u"LPT1:");
  pi.pDriverName = W(u"Other Machines");
  pi.pPrintProcessor = W(u"winprint");
  SetLastError(0xdeadbeef);
  // The driver is registered, but for x64 only. Drivers are looked up by environment and name, so
  // for this printer it does not exist.
  EXPECT_EQ(nullptr, AddPrinterW(nullptr, 2, reinterpret_cast<BYTE *>(&pi)));
  EXPECT_EQ(ERROR_UNKNOWN_PRINTER_DRIVER, GetLastError());
  // Null now means the machine's own environment. The same name is accepted a second time, as the
  // x64 entry is separate.
  driver.pEnvironment = nullptr;
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<BYTE *>(&driver)));
  HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE *>(&pi));
  ASSERT_NE(nullptr, printer);
  BYTE info[1024];
  ASSERT_TRUE(GetPrinterDriverW(printer, nullptr, 2, info, sizeof info, &needed));
  EXPECT_EQ(u"C:\\Windows\\system32\\spool\\drivers\\W32X86\\3\\render.dll",
            wstring(reinterpret_cast<DRIVER_INFO_2W *>(info)->pDriverPath));
  ClosePrinter(printer);
}

// The installer copies the files into the driver directory first and names the dependent files
// without a folder; AddPrinterDriverW moves them on into "3".
TEST(SpoolerDriverFiles, StagedInTheDriverDirectory) {
  wintest::TestRoot root;
  WCHAR dir[MAX_PATH];
  DWORD needed = 0;
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, W(kX64), 1, reinterpret_cast<BYTE *>(dir), sizeof dir, &needed));
  for (const char *file : {"render.dll", "ui.dll", "help.chm", "extra.exe"})
    std::ofstream(root.HostPath(std::string("Windows/System32/spool/drivers/x64/") + file)) << file;
  const wstring base(dir);
  const wstring render = base + u"\\render.dll", ui = base + u"\\ui.dll", help = base + u"\\help.chm";
  // The explicit NUL and the literal's own one together end the list of dependent files, which has
  // a single entry without a folder.
  DRIVER_INFO_3W info{3, W(u"Staged"), W(kX64), W(render), W(ui), W(ui), W(help), W(u"extra.exe\0"), W(u""), W(u"RAW")};
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<BYTE *>(&info)));
  for (const char *file : {"render.dll", "ui.dll", "help.chm", "extra.exe"}) {
    SCOPED_TRACE(file);
    // Each file holds its own name, so the contents also show that no two were swapped.
    EXPECT_EQ(file, ReadHostFile(root.HostPath(std::string("Windows/System32/spool/drivers/x64/3/") + file)));
  }
}

}  // namespace
}  // namespace spooltest
