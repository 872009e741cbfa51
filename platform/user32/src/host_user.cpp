// Host primitives of the window system: POSIX processes, files and abstract Unix sockets.
#include "host_user.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace user32::host {

int CurrentPid() { return static_cast<int>(getpid()); }

void PinThisLibrary() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void *>(&PinThisLibrary), &info) && info.dli_fname)
    dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

bool ProcessAlive(int pid) {
  if (pid <= 0) return false;
  return kill(pid, 0) == 0 || errno == EPERM;
}


bool RemoveFile(const std::string &path) { return unlink(path.c_str()) == 0; }

namespace {

bool Address(const std::string &name, sockaddr_un *addr, socklen_t *length) {
  memset(addr, 0, sizeof(*addr));
  addr->sun_family = AF_UNIX;
  if (name.size() + 1 > sizeof(addr->sun_path)) return false;
  memcpy(addr->sun_path + 1, name.data(), name.size());  // abstract: sun_path[0] stays 0
  *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return true;
}

}  // namespace

int ListenChannel(const std::string &name) {
  sockaddr_un addr;
  socklen_t length;
  if (!Address(name, &addr, &length)) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (bind(fd, reinterpret_cast<sockaddr *>(&addr), length) != 0 || listen(fd, 16) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int AcceptChannel(int listener) {
  for (;;) {
    int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

int ConnectChannel(const std::string &name) {
  sockaddr_un addr;
  socklen_t length;
  if (!Address(name, &addr, &length)) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr *>(&addr), length) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const void *data, size_t size) {
  const char *p = static_cast<const char *>(data);
  while (size > 0) {
    ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReceiveAll(int fd, void *data, size_t size) {
  char *p = static_cast<char *>(data);
  while (size > 0) {
    ssize_t n = read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void CloseChannel(int fd) {
  if (fd >= 0) close(fd);
}

}  // namespace user32::host
