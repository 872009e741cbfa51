// Host file helpers shared by the platform's folders (kernel32 implements them): folders, whole
// files replaced atomically, and locks across the processes of a machine root.
#pragma once

#include <string>
#include <vector>

namespace winplat::host {

// Makes the folder and its parents; true when it exists afterwards.
bool MakeDirs(const std::string &path);
// The entries of a folder without "." and ".."; empty when it cannot be read.
std::vector<std::string> ListDirectory(const std::string &path);
// False when the file cannot be opened or read to its end.
bool ReadWholeFile(const std::string &path, std::string *out);
// Writes to a temporary file beside |path| (unique per call, so threads and processes never
// share one) and renames it over, so readers never see a torn file.
bool WriteFileAtomic(const std::string &path, const std::string &data);

// An exclusive lock across processes (flock on |path|, made when missing), held until destroyed.
class FileLock {
 public:
  explicit FileLock(const std::string &path);
  ~FileLock();
  FileLock(const FileLock &) = delete;
  FileLock &operator=(const FileLock &) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace winplat::host
