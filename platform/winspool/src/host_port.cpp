// Host primitives of port delivery: sockets (getaddrinfo, non-blocking connect, send, shutdown)
// and device files (open, write).
#include "host_port.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace winspool {
namespace {

int WaitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    int n = poll(&p, 1, timeoutMs);
    if (n > 0) return 0;
    if (n == 0) return ETIMEDOUT;
    if (errno != EINTR) return errno;
  }
}

int ConnectOne(const addrinfo *ai, int timeoutMs, int *out) {
  int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
  if (fd < 0) return errno;
  int err = 0;
  if (connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
    err = errno;
    if (err == EINPROGRESS) {
      err = WaitFor(fd, POLLOUT, timeoutMs);
      socklen_t len = sizeof err;
      if (err == 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    }
  }
  if (err == 0) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) err = errno;
  }
  if (err) {
    close(fd);
    return err;
  }
  *out = fd;
  return 0;
}

}  // namespace

HostStream::~HostStream() {
  if (fd_ >= 0) close(fd_);
}

int HostStream::ConnectTcp(const std::string &host, uint16_t port, int timeoutMs) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo *list = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0 || !list) return ENOENT;
  int err = EHOSTUNREACH;
  for (const addrinfo *ai = list; ai; ai = ai->ai_next) {
    err = ConnectOne(ai, timeoutMs, &fd_);
    if (err == 0) break;
  }
  freeaddrinfo(list);
  if (err == 0) {
    socket_ = true;
    timeval tv{60, 0};
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  }
  return err;
}

int HostStream::OpenDevice(const std::string &path) {
  fd_ = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
  return fd_ < 0 ? errno : 0;
}

int HostStream::WriteAll(const void *data, size_t size) {
  const char *p = static_cast<const char *>(data);
  while (size) {
    ssize_t n = socket_ ? send(fd_, p, size, MSG_NOSIGNAL) : write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN ? ETIMEDOUT : errno;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

int HostStream::Finish(int timeoutMs) {
  int err = 0;
  if (socket_) {
    if (shutdown(fd_, SHUT_WR) != 0) {
      err = errno;
    } else {
      // Whatever the printer answers is read and dropped until it closes its side.
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
      char sink[4096];
      for (;;) {
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
        if (left <= 0 || WaitFor(fd_, POLLIN, left) != 0) break;
        ssize_t n = recv(fd_, sink, sizeof sink, 0);
        if (n == 0) break;
        if (n < 0 && errno != EINTR) {
          if (errno != ECONNRESET) err = errno;
          break;
        }
      }
    }
  }
  if (close(fd_) != 0 && err == 0 && errno != EINTR) err = errno;
  fd_ = -1;
  return err;
}

}  // namespace winspool
