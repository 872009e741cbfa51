// Fresh machine roots for tests.
#include "wintest/test_root.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "winplat/path.h"

namespace wintest {

TestRoot::TestRoot(const std::map<std::string, std::string> &settings) {
  std::string base = std::filesystem::temp_directory_path().string() + "/winroot-XXXXXX";
  if (!mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = std::filesystem::canonical(base).string();
  winplat::RootOptions options;
  options.settings = settings;
  if (!winplat::InitMachineRoot(dir_, options)) throw std::runtime_error("cannot make machine root");
  if (const char *prev = std::getenv(winplat::kRootEnvVar)) {
    hadPreviousEnv_ = true;
    previousEnv_ = prev;
  }
  setenv(winplat::kRootEnvVar, dir_.c_str(), 1);
  winplat::ResetRootForTests();
  winplat::SetCurrentDirectoryPath(u"C:\\");
}

TestRoot::~TestRoot() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
  if (hadPreviousEnv_)
    setenv(winplat::kRootEnvVar, previousEnv_.c_str(), 1);
  else
    unsetenv(winplat::kRootEnvVar);
  winplat::ResetRootForTests();
}

std::string TestRoot::HostPath(const std::string &relUnderC) const { return dir_ + "/drive_c/" + relUnderC; }

std::string BuildPath(const std::string &relative) {
  if (const char *b = std::getenv("WIN_BUILD_DIR"); b && *b) return std::string(b) + "/" + relative;
  return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().string() + "/" + relative;
}

}  // namespace wintest
