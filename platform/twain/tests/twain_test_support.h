// Shared set-up of the manager's tests: a fresh machine root with the manager installed, fixture
// data sources, and the debug output.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "twain_client.h"
#include "winplat/debug.h"
#include "wintest/test_root.h"

namespace twaintest {

// Where InstallManager puts "TWAINDSM.dll" for these tests.
inline constexpr const WCHAR *kManagerPath = u"C:\\App\\TWAINDSM.dll";

class TwainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winplat::SetDebugOutputCapture([this](const std::string &text) {
      std::lock_guard<std::mutex> guard(debugLock_);
      debug_ += text;
    });
    InstallManager(root_, "App");
  }
  void TearDown() override { winplat::SetDebugOutputCapture(nullptr); }

  // The fixture source as <twain folder>\<model>\<product>.ds; |folder| "Windows/twain_32" or
  // "Windows/twain_64" when not the process's own.
  void InstallSource(const std::string &model, const std::string &product, const std::string &folder = "") {
    InstallBuilt(root_, "modules/fixture.ds",
                 (folder.empty() ? SourceFolder() : folder) + "/" + model + "/" + product + ".ds");
  }
  // A client with the manager loaded and opened.
  void Open(TwainClient &client) {
    ASSERT_TRUE(client.Load(kManagerPath));
    ASSERT_EQ(TWRC_SUCCESS, client.OpenDsm());
  }
  std::string Debug() {
    std::lock_guard<std::mutex> guard(debugLock_);
    return debug_;
  }

  wintest::TestRoot root_;

 private:
  std::mutex debugLock_;
  std::string debug_;
};

inline std::string Name(const TW_IDENTITY &identity) {
  return std::string(identity.ProductName, strnlen(identity.ProductName, sizeof identity.ProductName));
}

}  // namespace twaintest
