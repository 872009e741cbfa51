// Malformed calls: wrong levels, sizes, handles, names and null pointers fail with the Windows
// error codes and change nothing.
#include "spool_test_util.h"

namespace spooltest {
namespace {

class BadInputTest : public SpoolTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InstallDriver());
    admin_ = AddTestPrinter(u"Good Printer", u"LPT1:");
    ASSERT_NE(nullptr, admin_);
    user_ = Open(u"Good Printer");
    ASSERT_NE(nullptr, user_);
    ASSERT_TRUE(OpenPrinterW(nullptr, &server_, nullptr));
  }
  void TearDown() override {
    ClosePrinter(user_);
    ClosePrinter(admin_);
    ClosePrinter(server_);
  }
  HANDLE admin_ = nullptr, user_ = nullptr, server_ = nullptr;
};

TEST_F(BadInputTest, PrintersAndHandles) {
  HANDLE out = nullptr;
  PRINTER_DEFAULTSW emf{W(u"NT EMF 1.008"), nullptr, PRINTER_ACCESS_USE};
  DEVMODEW shortDevmode{};
  shortDevmode.dmSize = 10;
  PRINTER_DEFAULTSW badDevmode{nullptr, &shortDevmode, PRINTER_ACCESS_USE};
  BYTE buffer[4096];
  DWORD needed = 0, returned = 0;
  const HANDLE bogus = reinterpret_cast<HANDLE>(0x4444);
  auto printer = [&](const char16_t *name, const char16_t *port, const char16_t *driver, const char16_t *processor,
                     const char16_t *datatype, DWORD priority, DEVMODEW *dm) {
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = W(name);
    pi.pPortName = W(port);
    pi.pDriverName = W(driver);
    pi.pPrintProcessor = W(processor);
    pi.pDatatype = W(datatype);
    pi.Priority = priority;
    pi.pDevMode = dm;
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE *>(&pi));
    if (h) ClosePrinter(h);
    return h != nullptr;
  };
  static const char16_t kWinPrint[] = u"WinPrint";
  const struct {
    const char *what;
    std::function<BOOL()> call;
    DWORD error;
  } cases[] = {
      {"open: no handle out", [&] { return OpenPrinterW(W(u"Good Printer"), nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
      {"open: unknown printer", [&] { return OpenPrinterW(W(u"No Printer"), &out, nullptr); }, ERROR_INVALID_PRINTER_NAME},
      {"open: another server", [&] { return OpenPrinterW(W(u"\\\\ELSEWHERE\\Good Printer"), &out, nullptr); },
       ERROR_INVALID_PRINTER_NAME},
      {"open: a job of it", [&] { return OpenPrinterW(W(u"Good Printer,Job 1"), &out, nullptr); },
       ERROR_INVALID_PRINTER_NAME},
      {"open: unknown monitor", [&] { return OpenPrinterW(W(u",XcvMonitor Nothing"), &out, nullptr); },
       ERROR_INVALID_PRINTER_NAME},
      {"open: unknown port", [&] { return OpenPrinterW(W(u",XcvPort LPT9:"), &out, nullptr); },
       ERROR_INVALID_PRINTER_NAME},
      {"open: datatype not delivered", [&] { return OpenPrinterW(W(u"Good Printer"), &out, &emf); },
       ERROR_INVALID_DATATYPE},
      {"open: a DEVMODE too short", [&] { return OpenPrinterW(W(u"Good Printer"), &out, &badDevmode); },
       ERROR_INVALID_PARAMETER},
      {"close: not a handle", [&] { return ClosePrinter(bogus); }, ERROR_INVALID_HANDLE},
      {"get: not a handle", [&] { return GetPrinterW(bogus, 2, buffer, sizeof buffer, &needed); }, ERROR_INVALID_HANDLE},
      {"get: a server handle", [&] { return GetPrinterW(server_, 2, buffer, sizeof buffer, &needed); },
       ERROR_INVALID_HANDLE},
      {"get: level 3", [&] { return GetPrinterW(user_, 3, buffer, sizeof buffer, &needed); }, ERROR_INVALID_LEVEL},
      {"get: no size out", [&] { return GetPrinterW(user_, 2, buffer, sizeof buffer, nullptr); }, RPC_X_NULL_REF_POINTER},
      {"get: no buffer with a size", [&] { return GetPrinterW(user_, 2, nullptr, 100, &needed); },
       ERROR_INVALID_USER_BUFFER},
      {"get: buffer too small", [&] { return GetPrinterW(user_, 2, buffer, sizeof(PRINTER_INFO_2W), &needed); },
       ERROR_INSUFFICIENT_BUFFER},
      {"set: level 5", [&] { return SetPrinterW(admin_, 5, buffer, 0); }, ERROR_INVALID_LEVEL},
      {"set: no record", [&] { return SetPrinterW(admin_, 2, nullptr, 0); }, ERROR_INVALID_PARAMETER},
      {"set: unknown command", [&] { return SetPrinterW(admin_, 0, nullptr, 99); }, ERROR_INVALID_PRINTER_COMMAND},
      {"set: pause", [&] { return SetPrinterW(admin_, 0, nullptr, PRINTER_CONTROL_PAUSE); }, ERROR_NOT_SUPPORTED},
      {"enum: level 3", [&] { return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 3, buffer, sizeof buffer, &needed, &returned); },
       ERROR_INVALID_LEVEL},
      {"enum: no count out",
       [&] { return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer, sizeof buffer, &needed, nullptr); },
       RPC_X_NULL_REF_POINTER},
      {"enum: another server",
       [&] { return EnumPrintersW(PRINTER_ENUM_NAME, W(u"\\\\ELSEWHERE"), 2, buffer, sizeof buffer, &needed, &returned); },
       ERROR_INVALID_NAME},
      {"add: level 1", [&] { return AddPrinterW(nullptr, 1, buffer) != nullptr; }, ERROR_INVALID_LEVEL},
      {"add: no record", [&] { return AddPrinterW(nullptr, 2, nullptr) != nullptr; }, ERROR_INVALID_PARAMETER},
      {"add: another server", [&] { return AddPrinterW(W(u"\\\\ELSEWHERE"), 2, buffer) != nullptr; }, ERROR_INVALID_NAME},
      {"add: existing", [&] { return printer(u"good printer", u"LPT1:", kDriver, kWinPrint, nullptr, 0, nullptr); },
       ERROR_PRINTER_ALREADY_EXISTS},
      {"add: comma in name", [&] { return printer(u"A,B", u"LPT1:", kDriver, kWinPrint, nullptr, 0, nullptr); },
       ERROR_INVALID_PRINTER_NAME},
      {"add: empty name", [&] { return printer(u"", u"LPT1:", kDriver, kWinPrint, nullptr, 0, nullptr); },
       ERROR_INVALID_PRINTER_NAME},
      {"add: unknown driver", [&] { return printer(u"P", u"LPT1:", u"No Driver", kWinPrint, nullptr, 0, nullptr); },
       ERROR_UNKNOWN_PRINTER_DRIVER},
      {"add: unknown port", [&] { return printer(u"P", u"LPT9:", kDriver, kWinPrint, nullptr, 0, nullptr); },
       ERROR_UNKNOWN_PORT},
      {"add: one pooled port unknown", [&] { return printer(u"P", u"LPT1:,LPT9:", kDriver, kWinPrint, nullptr, 0, nullptr); },
       ERROR_UNKNOWN_PORT},
      {"add: no port", [&] { return printer(u"P", nullptr, kDriver, kWinPrint, nullptr, 0, nullptr); }, ERROR_UNKNOWN_PORT},
      {"add: unknown processor", [&] { return printer(u"P", u"LPT1:", kDriver, u"NoProc", nullptr, 0, nullptr); },
       ERROR_UNKNOWN_PRINTPROCESSOR},
      {"add: datatype", [&] { return printer(u"P", u"LPT1:", kDriver, kWinPrint, u"NT EMF 1.008", 0, nullptr); },
       ERROR_INVALID_DATATYPE},
      {"add: priority", [&] { return printer(u"P", u"LPT1:", kDriver, kWinPrint, nullptr, 100, nullptr); },
       ERROR_INVALID_PRIORITY},
      {"add: DEVMODE too short", [&] { return printer(u"P", u"LPT1:", kDriver, kWinPrint, nullptr, 0, &shortDevmode); },
       ERROR_INVALID_PARAMETER},
      {"delete: server handle", [&] { return DeletePrinter(server_); }, ERROR_INVALID_HANDLE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(c.error, GetLastError());
  }
  // None of them added a printer.
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buffer, sizeof buffer, &needed, &returned));
  EXPECT_EQ(1u, returned);
}

TEST_F(BadInputTest, DriversAndDirectories) {
  DWORD needed = 0;
  BYTE buffer[2048];
  auto driver = [&](DWORD level, DWORD version, const char16_t *env, const char16_t *path, const char16_t *config) {
    DRIVER_INFO_3W di{};
    di.cVersion = version;
    di.pName = W(u"Broken Driver");
    di.pEnvironment = W(env);
    di.pDriverPath = W(path);
    di.pDataFile = W(u"C:\\Install\\dep1.dat");
    di.pConfigFile = W(config);
    return AddPrinterDriverExW(nullptr, level, reinterpret_cast<BYTE *>(&di), APD_COPY_ALL_FILES);
  };
  static const char16_t kRender[] = u"C:\\Install\\render.dll";
  static const char16_t kUi[] = u"C:\\Install\\fixtureui.dll";
  const struct {
    const char *what;
    std::function<BOOL()> call;
    DWORD error;
  } cases[] = {
      {"add: level 5", [&] { return driver(5, 3, nullptr, kRender, kUi); }, ERROR_INVALID_LEVEL},
      {"add: no record", [&] { return AddPrinterDriverExW(nullptr, 3, nullptr, 0); }, ERROR_INVALID_PARAMETER},
      {"add: version 2", [&] { return driver(3, 2, nullptr, kRender, kUi); }, ERROR_INVALID_PARAMETER},
      {"add: environment", [&] { return driver(3, 3, u"Windows IA64", kRender, kUi); }, ERROR_INVALID_ENVIRONMENT},
      {"add: missing file", [&] { return driver(3, 3, nullptr, u"C:\\Install\\none.dll", kUi); }, ERROR_FILE_NOT_FOUND},
      {"add: no configuration file", [&] { return driver(3, 3, nullptr, kRender, nullptr); }, ERROR_INVALID_PARAMETER},
      {"get: level 5", [&] { return GetPrinterDriverW(user_, nullptr, 5, buffer, sizeof buffer, &needed); },
       ERROR_INVALID_LEVEL},
      {"get: environment", [&] { return GetPrinterDriverW(user_, W(u"Bogus"), 2, buffer, sizeof buffer, &needed); },
       ERROR_INVALID_ENVIRONMENT},
      {"get: small buffer", [&] { return GetPrinterDriverW(user_, nullptr, 3, buffer, sizeof(DRIVER_INFO_3W), &needed); },
       ERROR_INSUFFICIENT_BUFFER},
      {"delete: unknown", [&] { return DeletePrinterDriverExW(nullptr, nullptr, W(u"No Driver"), 0, 0); },
       ERROR_UNKNOWN_PRINTER_DRIVER},
      {"delete: wrong version", [&] { return DeletePrinterDriverExW(nullptr, nullptr, W(kDriver), DPD_DELETE_SPECIFIC_VERSION, 2); },
       ERROR_UNKNOWN_PRINTER_DRIVER},
      {"delete: no name", [&] { return DeletePrinterDriverExW(nullptr, nullptr, nullptr, 0, 0); }, ERROR_INVALID_PARAMETER},
      {"directory: level 2", [&] { return GetPrinterDriverDirectoryW(nullptr, nullptr, 2, buffer, sizeof buffer, &needed); },
       ERROR_INVALID_LEVEL},
      {"directory: environment",
       [&] { return GetPrinterDriverDirectoryW(nullptr, W(u"Windows 4.0"), 1, buffer, sizeof buffer, &needed); },
       ERROR_INVALID_ENVIRONMENT},
      {"directory: no size out", [&] { return GetPrintProcessorDirectoryW(nullptr, nullptr, 1, buffer, sizeof buffer, nullptr); },
       RPC_X_NULL_REF_POINTER},
      {"monitor: level 1", [&] { return AddMonitorW(nullptr, 1, buffer); }, ERROR_INVALID_LEVEL},
      {"monitor: no record", [&] { return AddMonitorW(nullptr, 2, nullptr); }, ERROR_INVALID_PARAMETER},
      {"monitor: built in", [&] { return DeleteMonitorW(nullptr, nullptr, W(u"Local Port")); }, ERROR_PRINT_MONITOR_IN_USE},
      {"ports: level 3", [&] { DWORD n; return EnumPortsW(nullptr, 3, buffer, sizeof buffer, &needed, &n); },
       ERROR_INVALID_LEVEL},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(c.error, GetLastError());
  }
}

TEST_F(BadInputTest, JobsAndPortCommands) {
  DWORD needed = 0, returned = 0, written = 0, status = 0;
  BYTE buffer[1024];
  DOC_INFO_1W doc{W(u"Doc"), nullptr, nullptr};
  DOC_INFO_1W emf{W(u"Doc"), nullptr, W(u"NT EMF 1.008")};
  HANDLE xcv = nullptr;
  ASSERT_TRUE(OpenPrinterW(W(u",XcvMonitor Local Port"), &xcv, nullptr));
  const struct {
    const char *what;
    std::function<BOOL()> call;
    DWORD error;
  } cases[] = {
      {"start: level 2", [&] { return StartDocPrinterW(user_, 2, reinterpret_cast<BYTE *>(&doc)) != 0; }, ERROR_INVALID_LEVEL},
      {"start: no record", [&] { return StartDocPrinterW(user_, 1, nullptr) != 0; }, ERROR_INVALID_PARAMETER},
      {"start: datatype", [&] { return StartDocPrinterW(user_, 1, reinterpret_cast<BYTE *>(&emf)) != 0; },
       ERROR_INVALID_DATATYPE},
      {"start: server handle", [&] { return StartDocPrinterW(server_, 1, reinterpret_cast<BYTE *>(&doc)) != 0; },
       ERROR_INVALID_HANDLE},
      {"write: no document", [&] { return WritePrinter(user_, buffer, 10, &written); }, ERROR_SPL_NO_STARTDOC},
      {"write: no count out", [&] { return WritePrinter(user_, buffer, 10, nullptr); }, RPC_X_NULL_REF_POINTER},
      {"page: no document", [&] { return StartPagePrinter(user_); }, ERROR_SPL_NO_STARTDOC},
      {"end page: no document", [&] { return EndPagePrinter(user_); }, ERROR_SPL_NO_STARTDOC},
      {"end: no document", [&] { return EndDocPrinter(user_); }, ERROR_SPL_NO_STARTDOC},
      {"abort: no document", [&] { return AbortPrinter(user_); }, ERROR_SPL_NO_STARTDOC},
      {"job: unknown id", [&] { return GetJobW(user_, 12345, 1, buffer, sizeof buffer, &needed); }, ERROR_INVALID_PARAMETER},
      {"job: level 3", [&] { return GetJobW(user_, 1, 3, buffer, sizeof buffer, &needed); }, ERROR_INVALID_LEVEL},
      {"jobs: no count out", [&] { return EnumJobsW(user_, 0, 10, 1, buffer, sizeof buffer, &needed, nullptr); },
       RPC_X_NULL_REF_POINTER},
      {"jobs: level 4", [&] { return EnumJobsW(user_, 0, 10, 4, buffer, sizeof buffer, &needed, &returned); },
       ERROR_INVALID_LEVEL},
      {"set job: unknown", [&] { return SetJobW(user_, 12345, 0, nullptr, JOB_CONTROL_DELETE); }, ERROR_INVALID_PARAMETER},
      {"set job: level 9", [&] { return SetJobW(user_, 1, 9, nullptr, JOB_CONTROL_DELETE); }, ERROR_INVALID_LEVEL},
      {"xcv: printer handle", [&] { return XcvDataW(user_, u"AddPort", buffer, 4, nullptr, 0, &needed, &status); },
       ERROR_INVALID_HANDLE},
      {"xcv: no status out", [&] { return XcvDataW(xcv, u"AddPort", buffer, 4, nullptr, 0, &needed, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"xcv: no command", [&] { return XcvDataW(xcv, nullptr, buffer, 4, nullptr, 0, &needed, &status); },
       ERROR_INVALID_PARAMETER},
      {"xcv: input size without input", [&] { return XcvDataW(xcv, u"AddPort", nullptr, 4, nullptr, 0, &needed, &status); },
       ERROR_INVALID_PARAMETER},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(c.error, GetLastError());
  }
  // A second document on a handle that has one open.
  ASSERT_NE(0u, StartDocPrinterW(user_, 1, reinterpret_cast<BYTE *>(&doc)));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0u, StartDocPrinterW(user_, 1, reinterpret_cast<BYTE *>(&doc)));
  EXPECT_EQ(ERROR_INVALID_PRINTER_STATE, GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(WritePrinter(user_, nullptr, 10, &written));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  EXPECT_TRUE(WritePrinter(user_, nullptr, 0, &written));
  EXPECT_TRUE(AbortPrinter(user_));
  // A port name without its terminator is read within the bytes given (an odd byte dropped).
  const char16_t unterminated[] = {u'C', u':', u'\\', u'p', u'q'};
  ASSERT_TRUE(XcvDataW(xcv, u"AddPort", reinterpret_cast<BYTE *>(const_cast<char16_t *>(unterminated)), 9, nullptr, 0,
                       &needed, &status));
  EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), status) << "without SERVER_ACCESS_ADMINISTER";
  ClosePrinter(xcv);
  PRINTER_DEFAULTSW admin{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  ASSERT_TRUE(OpenPrinterW(W(u",XcvMonitor Local Port"), &xcv, &admin));
  ASSERT_TRUE(XcvDataW(xcv, u"AddPort", reinterpret_cast<BYTE *>(const_cast<char16_t *>(unterminated)), 9, nullptr, 0,
                       &needed, &status));
  EXPECT_EQ(DWORD(ERROR_SUCCESS), status);
  ClosePrinter(xcv);
  ASSERT_TRUE(OpenPrinterW(W(u",XcvPort C:\\p"), &xcv, nullptr));
  ClosePrinter(xcv);
}

}  // namespace
}  // namespace spooltest
