// Shared set-up of the spooler tests: a fresh machine root with the fixture driver installed as
// the installer installs one, and helpers for the size-query-then-fill calls.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "windows.h"
#include "winplat/text.h"
#include "wintest/test_root.h"

namespace spooltest {

using winplat::wstring;

constexpr const char16_t *kDriver = u"Fixture Driver";
constexpr const char16_t *kX64 = u"Windows x64";
constexpr const char16_t *kDriverFiles = u"C:\\Windows\\system32\\spool\\drivers\\x64\\3";

inline LPWSTR W(const char16_t *s) { return const_cast<LPWSTR>(s); }
inline LPWSTR W(const wstring &s) { return const_cast<LPWSTR>(s.c_str()); }

inline std::string ReadHostFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Calls |call| once for the size and again with a buffer of that size; empty when either fails.
inline std::vector<BYTE> Fetch(const std::function<BOOL(BYTE *, DWORD, DWORD *)> &call) {
  DWORD needed = 0;
  if (call(nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return {};
  std::vector<BYTE> buffer(needed);
  DWORD again = 0;
  if (!call(buffer.data(), needed, &again) || again != needed) return {};
  return buffer;
}

class SpoolTest : public ::testing::Test {
 protected:
  // Driver files staged outside the driver directory, as an installer's package holds them.
  void StageDriverFiles() {
    namespace fs = std::filesystem;
    fs::create_directories(root_.HostPath("Install"));
    fs::copy_file(wintest::BuildPath("modules/fixtureui.dll"), root_.HostPath("Install/fixtureui.dll"),
                  fs::copy_options::overwrite_existing);
    std::ofstream(root_.HostPath("Install/render.dll")) << "rendering module";
    std::ofstream(root_.HostPath("Install/dep1.dat")) << "first dependent file";
    std::ofstream(root_.HostPath("Install/dep2.dat")) << "second dependent file";
  }

  BOOL InstallDriver(const char16_t *name = kDriver) {
    StageDriverFiles();
    DRIVER_INFO_3W info{};
    info.cVersion = 3;
    info.pName = W(name);
    info.pEnvironment = W(kX64);
    info.pDriverPath = W(u"C:\\Install\\render.dll");
    info.pDataFile = W(u"C:\\Install\\fixtureui.dll");
    info.pConfigFile = W(u"C:\\Install\\fixtureui.dll");
    info.pDependentFiles = W(u"dep1.dat\0dep2.dat\0");
    info.pDefaultDataType = W(u"RAW");
    return AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE *>(&info), APD_COPY_ALL_FILES);
  }

  // The XcvData way of the installer: DeletePort, then AddPort with a PORT_DATA_1.
  DWORD AddTcpPort(const wstring &name, const wstring &address, DWORD portNumber) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    HANDLE xcv = nullptr;
    if (!OpenPrinterW(W(u",XcvMonitor Standard TCP/IP Port"), &xcv, &defaults)) return GetLastError();
    PORT_DATA_1 data{};
    name.copy(data.sztPortName, MAX_PORTNAME_LEN - 1);
    data.dwVersion = 1;
    data.dwProtocol = PROTOCOL_RAWTCP_TYPE;
    data.cbSize = sizeof data;
    address.copy(data.sztHostAddress, MAX_NETWORKNAME_LEN - 1);
    address.copy(data.sztIPAddress, MAX_IPADDR_STR_LEN - 1);
    data.dwPortNumber = portNumber;
    BYTE out[100];
    DWORD needed = 0, status = 0;
    BOOL ok = XcvDataW(xcv, u"AddPort", reinterpret_cast<BYTE *>(&data), sizeof data, out, sizeof out, &needed, &status);
    ClosePrinter(xcv);
    return ok ? status : GetLastError();
  }

  DWORD AddLocalPort(const wstring &name) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    HANDLE xcv = nullptr;
    if (!OpenPrinterW(W(u",XcvMonitor Local Port"), &xcv, &defaults)) return GetLastError();
    DWORD needed = 0, status = 0;
    BOOL ok = XcvDataW(xcv, u"AddPort", reinterpret_cast<BYTE *>(W(name)),
                       static_cast<DWORD>((name.size() + 1) * sizeof(WCHAR)), nullptr, 0, &needed, &status);
    ClosePrinter(xcv);
    return ok ? status : GetLastError();
  }

  // A printer record as the installer fills one: zeroed but for names, port and processor.
  HANDLE AddTestPrinter(const wstring &name, const wstring &port, const char16_t *driver = kDriver) {
    PRINTER_INFO_2W info{};
    info.pPrinterName = W(name);
    info.pPortName = W(port);
    info.pDriverName = W(driver);
    info.pPrintProcessor = W(u"WinPrint");
    info.pDatatype = W(u"RAW");
    return AddPrinterW(nullptr, 2, reinterpret_cast<BYTE *>(&info));
  }

  HANDLE Open(const wstring &name, DWORD access = PRINTER_ACCESS_USE) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE h = nullptr;
    return OpenPrinterW(W(name), &h, &defaults) ? h : nullptr;
  }

  wintest::TestRoot root_;
};

}  // namespace spooltest
