// The machine root: its folders, its settings file and where this process finds it.
#include "winplat/root.h"

#include <cstdlib>
#include <mutex>
#include <sstream>

#include "host_fs.h"

namespace winplat {
namespace {

std::mutex g_rootLock;
std::string g_rootDir;  // empty until first use

std::string SettingsPath(const std::string &root) { return root + "/machine.conf"; }

std::map<std::string, std::string> ParseSettings(const std::string &text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

std::string FormatSettings(const std::map<std::string, std::string> &settings) {
  std::string text = "# Settings of this Windows machine root.\n";
  for (const auto &[k, v] : settings) text += k + "=" + v + "\n";
  return text;
}

std::map<std::string, std::string> LoadSettings(const std::string &root) {
  std::string text;
  host::ReadWholeFile(SettingsPath(root), &text);
  return ParseSettings(text);
}

std::string SanitizeUserName(std::string name) {
  std::string out;
  for (char c : name)
    if (c != '/' && c != '\\' && c != ':' && static_cast<unsigned char>(c) >= 0x20) out += c;
  return out.empty() || out == "." || out == ".." ? "User" : out;
}

}  // namespace

const std::map<std::string, std::string> &DefaultRootSettings() {
  static const std::map<std::string, std::string> defaults = {
      {"UserName", SanitizeUserName(host::HostUserName())},
      {"ComputerName", "WINPC"},
      {"OSMajor", "10"},
      {"OSMinor", "0"},
      {"OSBuild", "19045"},
      {"CSDVersion", ""},
      {"ProductType", "1"},
      {"Architecture", "x64"},
      {"SystemLCID", "0409"},
      {"UserLCID", "0409"},
      {"UILanguage", "0409"},
      {"SessionId", "1"},
      {"TimeZoneBias", "0"},
  };
  return defaults;
}

bool InitMachineRoot(const std::string &dir, const RootOptions &options) {
  if (dir.empty() || !host::MakeDirs(dir)) return false;
  auto settings = DefaultRootSettings();
  for (const auto &[k, v] : LoadSettings(dir)) settings[k] = v;
  for (const auto &[k, v] : options.settings) settings[k] = v;
  settings["UserName"] = SanitizeUserName(settings["UserName"]);
  if (!host::WriteFileAtomic(SettingsPath(dir), FormatSettings(settings))) return false;

  const std::string c = dir + "/drive_c";
  const std::string user = c + "/Users/" + settings["UserName"];
  const char *folders[] = {
      "/Windows/System32", "/Windows/SysWOW64", "/Windows/Temp", "/Windows/Fonts", "/Windows/inf",
      "/Program Files", "/Program Files (x86)", "/Program Files/Common Files",
      "/Program Files (x86)/Common Files", "/ProgramData",
      "/ProgramData/Microsoft/Windows/Start Menu/Programs", "/Users/Public/Documents",
      "/Users/Public/Desktop",
  };
  for (const char *f : folders)
    if (!host::MakeDirs(c + f)) return false;
  const char *userFolders[] = {
      "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs", "/AppData/Roaming/Microsoft/Windows/Templates",
      "/AppData/Local/Temp", "/Pictures", "/Documents", "/Desktop",
  };
  for (const char *f : userFolders)
    if (!host::MakeDirs(user + f)) return false;
  for (const char *f : {"/registry", "/run", "/spool"})
    if (!host::MakeDirs(dir + f)) return false;
  return true;
}

const std::string &MachineRootDir() {
  std::lock_guard<std::mutex> lock(g_rootLock);
  if (g_rootDir.empty()) {
    const char *env = std::getenv(kRootEnvVar);
    std::string dir = env && *env ? env : host::HomeDir() + "/.winroot";
    if (!host::Exists(SettingsPath(dir))) InitMachineRoot(dir);
    std::string real = host::RealPath(dir);
    g_rootDir = real.empty() ? dir : real;
  }
  return g_rootDir;
}

std::string RuntimeDir() { return MachineRootDir() + "/run"; }
std::string RegistryDir() { return MachineRootDir() + "/registry"; }

std::string RootSetting(const std::string &key, const std::string &fallback) {
  auto settings = LoadSettings(MachineRootDir());
  auto it = settings.find(key);
  if (it != settings.end()) return it->second;
  auto def = DefaultRootSettings().find(key);
  return def != DefaultRootSettings().end() ? def->second : fallback;
}

std::map<std::string, std::string> RootSettingsWithPrefix(const std::string &prefix) {
  std::map<std::string, std::string> out;
  for (const auto &[k, v] : LoadSettings(MachineRootDir()))
    if (k.compare(0, prefix.size(), prefix) == 0) out[k] = v;
  return out;
}

bool SetRootSetting(const std::string &key, const std::string &value) {
  if (key.empty() || key.find_first_of("=\n") != std::string::npos || value.find('\n') != std::string::npos)
    return false;
  const std::string &root = MachineRootDir();
  auto settings = LoadSettings(root);
  settings[key] = value;
  return host::WriteFileAtomic(SettingsPath(root), FormatSettings(settings));
}

void ResetRootForTests() {
  std::lock_guard<std::mutex> lock(g_rootLock);
  g_rootDir.clear();
}

}  // namespace winplat
