// A fresh machine root with the driver installed for printer "Laser": the rendering module, the
// user-interface module with its language and bitmap modules and help files as driver files, and
// the stand-in manual-duplex prompt.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "windows.h"
#include "winspool.h"
#include "wintest/test_root.h"

namespace drivertest {

inline LPWSTR W(const char16_t *s) { return const_cast<LPWSTR>(s); }

class InstalledDriver : public ::testing::Test {
 protected:
  // The language modules to install beside the driver (the stage holds "enus", "ar", "de").
  virtual std::vector<std::string> LanguageModules() const { return {"TQ4K90enus.dll", "TQ4K90ar.dll", "TQ4K90de.dll"}; }

  void SetUp() override {
    namespace fs = std::filesystem;
    fs::create_directories(root_.HostPath("Install"));
    Stage("stage/driver/x64/zvr7T30ui.dll", "zvr7T30ui.dll");
    Stage("stage/driver/x64/TQ4K90Artpak.dll", "TQ4K90Artpak.dll");
    std::u16string dependents;
    for (const std::string &name : LanguageModules()) {
      Stage(name.find('/') == std::string::npos ? "stage/driver/x64/" + name : name,
            name.substr(name.find_last_of('/') + 1));
      std::string file = name.substr(name.find_last_of('/') + 1);
      dependents += std::u16string(file.begin(), file.end()) + u'\0';
    }
    dependents += u"TQ4K90Artpak.dll";
    dependents += u'\0';
    // The help files of the staged languages lie in the driver's folder as well.
    for (const char *help : {"TQ4K90ar.chm", "TQ4K90de.chm"}) {
      Stage(std::string("stage/driver/x64/") + help, help);
      dependents += std::u16string(help, help + strlen(help)) + u'\0';
    }
    Stage("stage/driver/x64/TQ4K90enus.chm", "TQ4K90enus.chm");
    Stage("stage/driver/zvr7T30DR.dll", "zvr7T30DR.dll");
    Stage("modules/TQ4K90Flipwait.exe", "TQ4K90Flipwait.exe");
    DRIVER_INFO_3W info{};
    info.cVersion = 3;
    info.pName = W(u"Test Laser Driver");
    info.pEnvironment = W(u"Windows x64");
    info.pDriverPath = W(u"C:\\Install\\zvr7T30DR.dll");
    info.pDataFile = W(u"C:\\Install\\zvr7T30ui.dll");
    info.pConfigFile = W(u"C:\\Install\\zvr7T30ui.dll");
    info.pHelpFile = W(u"C:\\Install\\TQ4K90enus.chm");
    info.pDefaultDataType = W(u"RAW");
    std::u16string paths;
    for (size_t at = 0; at < dependents.size() && dependents[at];) {
      std::u16string file = dependents.c_str() + at;
      paths += u"C:\\Install\\" + file + u'\0';
      at += file.size() + 1;
    }
    paths += u'\0';
    info.pDependentFiles = paths.data();
    ASSERT_TRUE(AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE *>(&info), APD_COPY_ALL_FILES)) << GetLastError();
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
    if (driver_) FreeLibrary(driver_);
  }

  // An export of the installed user-interface module, loaded as the spooler loads it.
  template <class F>
  F Export(const char *name) {
    if (!driver_) {
      DWORD needed = 0;
      GetPrinterDriverW(printer_, nullptr, 2, nullptr, 0, &needed);
      std::vector<BYTE> info(needed);
      if (!GetPrinterDriverW(printer_, nullptr, 2, info.data(), needed, &needed)) return nullptr;
      driver_ = LoadLibraryW(reinterpret_cast<DRIVER_INFO_2W *>(info.data())->pConfigFile);
    }
    return driver_ ? reinterpret_cast<F>(GetProcAddress(driver_, name)) : nullptr;
  }

  // The installer's language choice for the driver (HKLM "Software\<driver name>" "Language").
  void SetLanguage(const char16_t *name) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Test Laser Driver", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    RegSetValueExW(key, u"Language", 0, REG_SZ, reinterpret_cast<const BYTE *>(name),
                   DWORD((std::char_traits<char16_t>::length(name) + 1) * 2));
    RegCloseKey(key);
  }

  void Stage(const std::string &built, const std::string &file) {
    std::filesystem::copy_file(wintest::BuildPath(built), root_.HostPath("Install/" + file),
                               std::filesystem::copy_options::overwrite_existing);
  }

  wintest::TestRoot root_;
  HANDLE printer_ = nullptr;
  HMODULE driver_ = nullptr;
};

}  // namespace drivertest
