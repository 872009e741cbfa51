// A fresh machine root in a temporary folder, for tests.
#pragma once

#include <map>
#include <string>

#include "winplat/root.h"

namespace wintest {

class TestRoot {
 public:
  // Makes the root, points WINROOT at it and makes this process use it.
  explicit TestRoot(const std::map<std::string, std::string> &settings = {});
  ~TestRoot();
  TestRoot(const TestRoot &) = delete;
  TestRoot &operator=(const TestRoot &) = delete;

  const std::string &dir() const { return dir_; }
  // Host path of a Windows-relative path under drive C:, e.g. HostPath("Windows/win.ini").
  std::string HostPath(const std::string &relUnderC) const;

 private:
  std::string dir_;
  std::string previousEnv_;
  bool hadPreviousEnv_ = false;
};

// Host path of a file the build produced (WIN_BUILD_DIR set by CTest, else the binary's folder/..).
std::string BuildPath(const std::string &relative);

}  // namespace wintest
