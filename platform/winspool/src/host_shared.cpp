// Host primitives of the queue: mmap of a shadow file's header, getpid and kill(pid, 0).
#include "host_shared.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace winspool {

std::shared_ptr<SharedWords> SharedWords::Map(const std::string &hostPath, size_t bytes) {
  int fd = open(hostPath.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st{};
  void *base = MAP_FAILED;
  if (fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) >= bytes)
    base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (base == MAP_FAILED) return nullptr;
  return std::shared_ptr<SharedWords>(new SharedWords(base, bytes));
}

SharedWords::~SharedWords() { munmap(base_, bytes_); }

uint32_t HostProcessId() { return static_cast<uint32_t>(getpid()); }

bool HostProcessAlive(uint32_t pid) {
  if (pid == 0) return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace winspool
