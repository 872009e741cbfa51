// Test helpers: the child program placed in the machine root, and waiting for processes.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "windows.h"
#include "wintest/test_root.h"

namespace proctest {

// Copies the child program to |relUnderC| (e.g. "Program Files/Test App/child.exe").
inline void PlaceChild(const wintest::TestRoot &root, const std::string &relUnderC) {
  std::filesystem::path to = root.HostPath(relUnderC);
  std::filesystem::create_directories(to.parent_path());
  std::filesystem::copy_file(wintest::BuildPath("modules/child.exe"), to,
                             std::filesystem::copy_options::overwrite_existing);
  chmod(to.c_str(), 0755);
}

// Polls GetExitCodeProcess until the process has ended; STILL_ACTIVE after 20 seconds.
inline DWORD WaitForExitCode(HANDLE process) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  DWORD code = STILL_ACTIVE;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!GetExitCodeProcess(process, &code)) return 0xFFFFFFFF;
    if (code != STILL_ACTIVE) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return code;
}

// The key=value lines the child's "report" mode writes.
inline std::map<std::string, std::string> ReadReport(const std::string &hostPath) {
  std::map<std::string, std::string> out;
  std::ifstream in(hostPath);
  std::string line;
  while (std::getline(in, line)) {
    size_t eq = line.find('=');
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

inline std::string Utf8(const std::u16string &s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// Starts |commandLine| and returns its PROCESS_INFORMATION (handles zero on failure).
inline PROCESS_INFORMATION Start(const std::u16string &commandLine, LPCWSTR directory = nullptr,
                                 STARTUPINFOW *startup = nullptr, LPCWSTR application = nullptr, DWORD flags = 0) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::u16string line = commandLine;
  if (!CreateProcessW(application, line.empty() ? nullptr : line.data(), nullptr, nullptr, FALSE, flags, nullptr,
                      directory, startup ? startup : &si, &pi))
    pi = PROCESS_INFORMATION{};
  return pi;
}

}  // namespace proctest
