// Host file primitives behind the hive files: stamps, whole-file reads, locks, atomic replacement.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "winplat/host_files.h"

namespace winplat::reg::host {

// What identifies one version of a file: a replaced file gets a new inode and new times.
struct FileStamp {
  bool exists = false;
  uint64_t device = 0, inode = 0, size = 0;
  int64_t mtimeNs = 0, ctimeNs = 0;
  bool operator==(const FileStamp &) const = default;
};

FileStamp Stamp(const std::string &path);
enum class ReadStatus { Ok, Absent, Failed };
// Reads the whole file and the stamp of what was read.
ReadStatus ReadFile(const std::string &path, std::string *out, FileStamp *stamp);
// Forces the file and its folder entry to the disk.
bool SyncFile(const std::string &path);

using winplat::host::FileLock;
using winplat::host::ListDirectory;
using winplat::host::MakeDirs;
using winplat::host::WriteFileAtomic;

}  // namespace winplat::reg::host
