// Host file primitives behind the hive files: stamps, whole-file reads, locks, atomic replacement.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
// Writes |data| to a temporary file beside |path| and renames it over |path|, so a reader or a
// crash never meets a half-written file.
bool ReplaceFile(const std::string &path, const std::string &data);
// Forces the file and its folder entry to the disk.
bool SyncFile(const std::string &path);
bool MakeDir(const std::string &path);
std::vector<std::string> ListDir(const std::string &path);

// An exclusive lock across processes (flock on |path|, made when missing), held until destroyed.
class FileLock {
 public:
  explicit FileLock(const std::string &path);
  ~FileLock();
  FileLock(const FileLock &) = delete;
  FileLock &operator=(const FileLock &) = delete;
  bool locked() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace winplat::reg::host
