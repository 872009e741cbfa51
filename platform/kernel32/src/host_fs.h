// Host file-system primitives used by the Windows semantics of this folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "winplat/host_files.h"

namespace winplat::host {

bool Exists(const std::string &path);
bool IsDirectory(const std::string &path);
bool IsSymlink(const std::string &path);
std::string RealPath(const std::string &path);
std::string HomeDir();
std::string HostUserName();

// File primitives below return 0 or the host errno of the failure.

struct FileStat {
  bool isDirectory = false;
  bool isRegular = false;
  bool ownerWritable = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  // Nanoseconds since 1970; birthNs is 0 when the file system does not record it.
  int64_t accessNs = 0;
  int64_t writeNs = 0;
  int64_t birthNs = 0;
};
int Stat(const std::string &path, FileStat *out);  // follows links
int FdStat(int fd, FileStat *out);

struct OpenMode {
  bool read = false;
  bool write = false;
  bool create = false;     // O_CREAT
  bool exclusive = false;  // with create: fail when it exists
  bool truncate = false;
  bool append = false;     // O_APPEND: every write goes to the end of file atomically
  bool directory = false;  // open a folder (read-only)
  bool readOnlyFile = false;  // a new file gets no write permission
};
int Open(const std::string &path, const OpenMode &mode, int *fd);
void Close(int fd);
// Loops over short transfers; |offset| < 0 uses and advances the descriptor's position.
int Read(int fd, void *buffer, size_t size, int64_t offset, size_t *done);
int Write(int fd, const void *buffer, size_t size, int64_t offset, size_t *done);
int Seek(int fd, int64_t offset, int whence, int64_t *position);  // whence: 0 set, 1 current, 2 end
int Truncate(int fd, uint64_t size);
int Sync(int fd);
// Unset times are left unchanged.
int SetTimes(int fd, std::optional<int64_t> accessNs, std::optional<int64_t> writeNs);
int CopyContents(int from, int to);
// Gives |to| the execute permission bits |from| has (a copied program stays runnable).
int CopyExecuteBits(int from, int to);

int Unlink(const std::string &path);
int MakeDir(const std::string &path);
int RemoveDir(const std::string &path);
int Rename(const std::string &from, const std::string &to);
// Adds or removes every write permission bit.
int SetWritable(const std::string &path, bool writable);
// True when the folder has entries besides "." and "..".
bool HasEntries(const std::string &path);

// Extended attributes in the "user." namespace. ENOTSUP/EOPNOTSUPP when the file system has none.
int GetXattr(const std::string &path, const char *name, std::string *value);
int SetXattr(const std::string &path, const char *name, const std::string &value);
int RemoveXattr(const std::string &path, const char *name);

int VolumeSpace(const std::string &path, uint64_t *available, uint64_t *total, uint64_t *free);

// Appends |data| in one write (O_APPEND), making the file when missing.
int AppendToFile(const std::string &path, const std::string &data);

// A stdio stream on a host path with a host fopen mode.
FILE *OpenStream(const std::string &path, const char *mode, int *error);

// A number that differs between calls and processes, for unique names.
uint32_t UniqueSeed();

}  // namespace winplat::host
