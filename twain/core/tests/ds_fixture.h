// A machine root with the data source's profile INI and product key, for the core's tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "dshelpers.h"
#include "shlobj.h"
#include "winplat/debug.h"
#include "wintest/test_root.h"

namespace dstest {

// Where the data source lies in the root, and the INI that path names.
inline constexpr LPCWSTR kDsPath = TEXT("C:\\Windows\\twain_64\\R7T30\\zvr7T30Twain.ds");
inline constexpr const char *kIniFile = "Windows/zvr7T30Twa.ini";
inline constexpr LPCWSTR kProductKey = TEXT("Software\\R7T30");

class DsTest : public ::testing::Test {
 protected:
  explicit DsTest(const std::map<std::string, std::string> &settings = {}) : root_(settings) {}
  void SetUp() override {
    winplat::SetDebugOutputCapture([this](const std::string &text) { debug_ += text + "\n"; });
    SetDsModulePath(kDsPath);
    WriteIni("[TWAIN]\r\nFile Prefix=zvr7\r\nRegistry=Software\\R7T30\r\nManufacturer=Vastel\r\n"
             "Product Name(R7T30)=R7T30 Scanner\r\nVersion=1.0.3\r\nSetting Folder=\\Vastel\\\r\n"
             "Setting Path=\\Vastel\\Scan\\\r\n");
  }
  void TearDown() override { winplat::SetDebugOutputCapture(nullptr); }
  void WriteIni(const std::string &text) { std::ofstream(root_.HostPath(kIniFile), std::ios::binary) << text; }
  // "Language" under the product key; an empty text removes the key's value.
  void SetProductLanguage(LPCWSTR value) {
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, TEXT("Language"), 0, REG_SZ, reinterpret_cast<const BYTE *>(value),
                                            static_cast<DWORD>((lstrlenW(value) + 1) * sizeof(WCHAR))));
    RegCloseKey(key);
  }
  std::string Debug() const { return debug_; }

  wintest::TestRoot root_;
  std::string debug_;
};

}  // namespace dstest
