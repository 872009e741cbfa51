// Host Unix-domain SOCK_SEQPACKET primitives (Linux) behind the named pipes.
#include "host_socket.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace winplat::host {
namespace {

bool FillAddress(const std::string &path, sockaddr_un *addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  if (path.size() >= sizeof addr->sun_path) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

int NewSocket() { return socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0); }

}  // namespace

DirHandle::DirHandle(const std::string &path) {
  fd_ = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) error_ = errno;
}

DirHandle::~DirHandle() {
  if (fd_ >= 0) close(fd_);
}

std::string DirHandle::SocketPath(const std::string &name) const {
  return "/proc/self/fd/" + std::to_string(fd_) + "/" + name;
}

int ListenAt(const DirHandle &dir, const std::string &name, unsigned mode) {
  std::string tmp = name + ".new";
  sockaddr_un addr;
  if (!FillAddress(dir.SocketPath(tmp), &addr)) return -1;
  int fd = NewSocket();
  if (fd < 0) return -1;
  unlinkat(dir.fd(), tmp.c_str(), 0);
  if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd, 0) != 0 ||
      fchmodat(dir.fd(), tmp.c_str(), mode, 0) != 0 || renameat(dir.fd(), tmp.c_str(), dir.fd(), name.c_str()) != 0) {
    int error = errno;
    unlinkat(dir.fd(), tmp.c_str(), 0);
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

int ConnectTo(const DirHandle &dir, const std::string &name, uint64_t *inode) {
  struct stat named;
  if (fstatat(dir.fd(), name.c_str(), &named, 0) != 0) return -1;
  *inode = static_cast<uint64_t>(named.st_ino);
  sockaddr_un addr;
  if (!FillAddress(dir.SocketPath(name), &addr)) return -1;
  int fd = NewSocket();
  if (fd < 0) return -1;
  int r;
  do {
    r = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

void UnlinkConnected(const DirHandle &dir, const std::string &name, uint64_t inode) {
  struct stat named;
  if (fstatat(dir.fd(), name.c_str(), &named, 0) == 0 && static_cast<uint64_t>(named.st_ino) == inode)
    unlinkat(dir.fd(), name.c_str(), 0);
}

int AcceptQueued(int listenFd) {
  int fd;
  do {
    fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool PeerCredentials(int fd, int *pid, uint32_t *uid) {
  ucred cred;
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  *pid = cred.pid;
  *uid = cred.uid;
  return true;
}

PacketResult SendPacket(int fd, uint8_t header, const void *data, size_t size) {
  iovec parts[2] = {{&header, 1}, {const_cast<void *>(data), size}};
  msghdr msg{};
  msg.msg_iov = parts;
  msg.msg_iovlen = size ? 2 : 1;
  for (;;) {
    ssize_t n = sendmsg(fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) return PacketResult::kOk;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return PacketResult::kWouldBlock;
    if (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN) return PacketResult::kClosed;
    return PacketResult::kError;
  }
}

PacketResult ReceivePacket(int fd, std::string *out) {
  for (;;) {
    char probe;
    ssize_t size = recv(fd, &probe, 1, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    if (size < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return PacketResult::kWouldBlock;
      if (errno == ECONNRESET || errno == ENOTCONN) return PacketResult::kClosed;
      return PacketResult::kError;
    }
    if (size == 0) return PacketResult::kClosed;  // every packet holds at least its header
    out->resize(static_cast<size_t>(size));
    ssize_t n = recv(fd, out->data(), out->size(), MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0 ? PacketResult::kClosed : PacketResult::kError;
    out->resize(static_cast<size_t>(n));
    return PacketResult::kOk;
  }
}

int WaitSocket(int fd, bool writable, int wakeFd, int timeoutMs) {
  pollfd polls[2] = {{fd, static_cast<short>(writable ? POLLOUT : POLLIN), 0}, {wakeFd, POLLIN, 0}};
  for (;;) {
    int r = poll(polls, wakeFd >= 0 ? 2 : 1, timeoutMs);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return -1;
    if (wakeFd >= 0 && polls[1].revents) return 0;
    return 1;
  }
}

bool IsReadable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR));
}

size_t UnreadByPeer(int fd) {
  int pending = 0;
  if (ioctl(fd, SIOCOUTQ, &pending) != 0 || pending < 0) return 0;
  return static_cast<size_t>(pending);
}

void ShutdownSocket(int fd) { shutdown(fd, SHUT_RDWR); }

int LockFile(const std::string &path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  fchmod(fd, 0666);
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  return fd;
}

void UnlockFile(int fd) {
  if (fd < 0) return;
  flock(fd, LOCK_UN);
  close(fd);
}

}  // namespace winplat::host
