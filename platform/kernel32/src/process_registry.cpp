// The machine root's register of running programs: <RuntimeDir>/processes/<pid> and exit records.
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "host_fs.h"
#include "host_process.h"
#include "process_internal.h"
#include "winplat/path.h"
#include "winplat/process.h"
#include "winplat/root.h"

namespace winplat {
namespace {

// Exit records are kept this long after they were written.
constexpr long kExitRecordSeconds = 60;

std::string ProcessesDir() { return RuntimeDir() + "/processes"; }
std::string EntryPath(DWORD pid) { return ProcessesDir() + "/" + std::to_string(pid); }
std::string ExitPath(const std::string &runtimeDir, DWORD pid) {
  return runtimeDir + "/processes/" + std::to_string(pid) + ".exit";
}

std::string FormatEntry(const ProcessEntry &e) {
  std::ostringstream out;
  out << "Start=" << e.startTime << "\nSession=" << e.session << "\nUid=" << e.uid << "\nImage=" << ToUtf8(e.image)
      << "\n";
  return out.str();
}

bool ParseEntry(DWORD pid, const std::string &text, ProcessEntry *out) {
  ProcessEntry e;
  e.pid = pid;
  bool haveStart = false;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "Start") {
      e.startTime = std::strtoull(value.c_str(), nullptr, 10);
      haveStart = true;
    } else if (key == "Session") {
      e.session = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
    } else if (key == "Uid") {
      e.uid = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    } else if (key == "Image") {
      e.image = FromUtf8(value);
    }
  }
  if (!haveStart || e.image.empty()) return false;
  *out = std::move(e);
  return true;
}

bool ParsePid(const std::string &name, DWORD *pid) {
  if (name.empty() || name.size() > 10 || name.find_first_not_of("0123456789") != std::string::npos) return false;
  unsigned long v = std::strtoul(name.c_str(), nullptr, 10);
  if (v == 0 || v > 0xFFFFFFFFul) return false;
  *pid = static_cast<DWORD>(v);
  return true;
}

std::mutex g_selfLock;
// Root whose register holds our entry; never destroyed, as it is used at exit.
std::string *g_registeredRoot;

// At exit the entry goes; a process that is killed leaves a stale entry for others to drop.
void RemoveSelfEntry() {
  std::lock_guard<std::mutex> lock(g_selfLock);
  if (!g_registeredRoot) return;
  int pid = host::CurrentPid();
  std::string path = *g_registeredRoot + "/run/processes/" + std::to_string(pid);
  std::string text;
  ProcessEntry e;
  if (host::ReadWholeFile(path, &text) && ParseEntry(static_cast<DWORD>(pid), text, &e) &&
      e.startTime == host::ProcessStartTime(pid))
    host::RemoveFile(path);
}

void SetRegisteredRoot(const std::string &root) {
  static bool s_atExit = (std::atexit(RemoveSelfEntry), true);
  (void)s_atExit;
  std::lock_guard<std::mutex> lock(g_selfLock);
  if (!g_registeredRoot) g_registeredRoot = new std::string();
  *g_registeredRoot = root;
}

}  // namespace

bool WriteProcessEntry(const ProcessEntry &entry) {
  if (!host::MakeRuntimeDir(ProcessesDir(), true)) return false;
  return host::WriteRuntimeFile(EntryPath(entry.pid), FormatEntry(entry));
}

bool ReadRunningProcessEntry(DWORD pid, ProcessEntry *out) {
  std::string text;
  if (!host::ReadWholeFile(EntryPath(pid), &text)) return false;
  ProcessEntry e;
  if (!ParseEntry(pid, text, &e) || !host::IsProcessRunning(static_cast<int>(pid), e.startTime)) {
    host::RemoveFile(EntryPath(pid));
    return false;
  }
  if (out) *out = std::move(e);
  return true;
}

std::vector<ProcessEntry> RunningProcessEntries() {
  EnsureSelfRegistered();
  std::vector<ProcessEntry> out;
  const std::string dir = ProcessesDir();
  for (const std::string &name : host::ListDirectory(dir)) {
    DWORD pid;
    if (ParsePid(name, &pid)) {
      ProcessEntry e;
      if (ReadRunningProcessEntry(pid, &e)) out.push_back(std::move(e));
      continue;
    }
    size_t dot = name.find('.');
    if (dot != std::string::npos && name.compare(dot, std::string::npos, ".exit") == 0 &&
        host::FileAgeSeconds(dir + "/" + name) > kExitRecordSeconds)
      host::RemoveFile(dir + "/" + name);
  }
  return out;
}

void WriteExitRecord(const std::string &runtimeDir, DWORD pid, uint64_t startTime, DWORD exitCode) {
  // Into the register's folder only if it is there: a root that is gone is not made again.
  host::WriteRuntimeFile(ExitPath(runtimeDir, pid), std::to_string(startTime) + " " + std::to_string(exitCode) + "\n");
}

void RemoveExitRecord(const std::string &runtimeDir, DWORD pid, uint64_t startTime) {
  DWORD code;
  if (ReadExitRecord(runtimeDir, pid, startTime, &code)) host::RemoveFile(ExitPath(runtimeDir, pid));
}

bool ReadExitRecord(const std::string &runtimeDir, DWORD pid, uint64_t startTime, DWORD *exitCode) {
  std::string text;
  if (!host::ReadWholeFile(ExitPath(runtimeDir, pid), &text)) return false;
  std::istringstream in(text);
  uint64_t start = 0;
  unsigned long code = 0;
  if (!(in >> start >> code) || start != startTime) return false;
  *exitCode = static_cast<DWORD>(code);
  return true;
}

ProcessEntry SelfEntry() {
  ProcessEntry e;
  e.pid = static_cast<DWORD>(host::CurrentPid());
  e.startTime = host::ProcessStartTime(static_cast<int>(e.pid));
  e.session = CurrentSessionId();
  e.uid = host::CurrentUid();
  const StartupBlock &startup = Startup();
  if (!startup.image.empty()) {
    e.image = startup.image;
  } else {
    std::string exe = host::SelfExecutable();
    if (!HostToWindowsPath(exe, &e.image)) e.image = FromUtf8(exe.substr(exe.find_last_of('/') + 1));
  }
  return e;
}

void EnsureSelfRegistered() {
  const std::string &root = MachineRootDir();
  {
    std::lock_guard<std::mutex> lock(g_selfLock);
    if (g_registeredRoot && *g_registeredRoot == root) return;
  }
  ProcessEntry self = SelfEntry();
  ProcessEntry existing;
  bool present = ReadRunningProcessEntry(self.pid, &existing) && existing.startTime == self.startTime;
  if (!present && !WriteProcessEntry(self)) return;
  SetRegisteredRoot(root);
}

void AdoptEntryFromParent(const std::string &root) { SetRegisteredRoot(root); }

}  // namespace winplat
