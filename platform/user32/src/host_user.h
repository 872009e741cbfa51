// Host primitives of the window system: process checks, small files shared between the
// processes of a machine root, and the message channel sockets.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace user32::host {

int CurrentPid();
// Keeps this library loaded for the life of the process, whoever loaded it (its threads and the
// callbacks it gives others must not outlive it).
void PinThisLibrary();
bool ProcessAlive(int pid);

bool MakeDirs(const std::string &path);
// Written to a temporary file and renamed over, so readers never see a torn file.
bool WriteFileAtomic(const std::string &path, const std::string &data);
bool ReadFile(const std::string &path, std::string *data);
bool RemoveFile(const std::string &path);
std::vector<std::string> ListDirectory(const std::string &path);
// Runs of the same path from several processes: an exclusive lock while the object lives.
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

// Stream sockets in the abstract namespace named |name| (no file is made). -1 on failure.
int ListenChannel(const std::string &name);
int AcceptChannel(int listener);
int ConnectChannel(const std::string &name);
bool SendAll(int fd, const void *data, size_t size);
// False when the peer closes before |size| bytes arrive.
bool ReceiveAll(int fd, void *data, size_t size);
void CloseChannel(int fd);

}  // namespace user32::host
