// Platform-internal access to the machine root: the folder that stands for one Windows machine.
#pragma once

#include <map>
#include <string>

namespace winplat {

// Environment variable naming the machine root; without it a per-user default is used.
constexpr const char *kRootEnvVar = "WINROOT";

// Settings a root is made with (stored in <root>/machine.conf, editable later).
struct RootOptions {
  std::map<std::string, std::string> settings;  // overrides of the defaults below
};

// Defaults: UserName, ComputerName, OSMajor/OSMinor/OSBuild, CSDVersion, ProductType,
// Architecture ("x64" or "x86"), SystemLCID, UserLCID, UILanguage (hex LCIDs/LANGIDs), SessionId,
// TimeZoneBias (minutes, UTC = local time + bias).
// Optional keys, host or derived values when absent: SystemUILanguage (UILanguage), ProcessorCount,
// MemoryTotalBytes, MemoryAvailBytes, PageFileTotalBytes, PageFileAvailBytes, VirtualTotalBytes,
// VirtualAvailBytes (see sysinfoapi.h and heapapi.h), DiskFreeBytes, DiskTotalBytes (fileapi.h).
const std::map<std::string, std::string> &DefaultRootSettings();

// Makes (or completes) a machine root in |dir|. Existing files are kept.
bool InitMachineRoot(const std::string &dir, const RootOptions &options = {});

// The host folder of this process's machine root; made on first use when absent.
const std::string &MachineRootDir();
// <root>/run: named objects and pipes.
std::string RuntimeDir();
// <root>/registry: hive files.
std::string RegistryDir();

std::string RootSetting(const std::string &key, const std::string &fallback = std::string());
bool SetRootSetting(const std::string &key, const std::string &value);
// The settings whose keys begin with |prefix| (e.g. "UsbPrinter."), as stored.
std::map<std::string, std::string> RootSettingsWithPrefix(const std::string &prefix);

// Forget cached state so the next call reads WINROOT again (tests switching roots).
void ResetRootForTests();

}  // namespace winplat
