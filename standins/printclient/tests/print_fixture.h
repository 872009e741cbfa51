// A fresh machine root with the driver and a printer installed through the spooler calls.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "demo_setup.h"
#include "print_session.h"
#include "winspool.h"
#include "wintest/test_root.h"

namespace printclient {

class PrinterRoot : public ::testing::Test {
 protected:
  // A printer on a local port writing C:\Jobs\<file>.
  void InstallFilePrinter(const std::string &name, const std::string &file) {
    std::filesystem::create_directories(root_.HostPath("Jobs"));
    Install(name, "file:C:\\Jobs\\" + file);
  }
  void Install(const std::string &name, const std::string &port) {
    PrinterSetup setup;
    setup.driverFiles = wintest::BuildPath("stage/driver");
    setup.printerName = name;
    setup.port = port;
    ASSERT_EQ("", InstallPrinter(setup));
  }
  HANDLE Open(const std::string &name) {
    HANDLE h = nullptr;
    WString w = Widen(name);
    return OpenPrinterW(const_cast<LPWSTR>(w.c_str()), &h, nullptr) ? h : nullptr;
  }

  wintest::TestRoot root_;
};

}  // namespace printclient
