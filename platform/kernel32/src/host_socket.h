// Host Unix-domain SOCK_SEQPACKET primitives behind the named pipes.
#pragma once

#include <cstdint>
#include <string>

namespace winplat::host {

// A folder held open, so that socket names in it stay short ("/proc/self/fd/<n>/<name>").
class DirHandle {
 public:
  explicit DirHandle(const std::string &path);
  ~DirHandle();
  DirHandle(const DirHandle &) = delete;
  DirHandle &operator=(const DirHandle &) = delete;
  bool ok() const { return fd_ >= 0; }
  int error() const { return error_; }
  std::string SocketPath(const std::string &name) const;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

// A listening socket bound as |name| in |dir| with |mode|, accepting one pending connection; it
// appears under its name only once it listens. -1 with errno on failure.
int ListenAt(const DirHandle &dir, const std::string &name, unsigned mode);
// Connects without waiting: the descriptor, or -1 with errno (EAGAIN: a client is already
// queued; ECONNREFUSED or ENOENT: not listening; EACCES: not allowed).
// |inode| receives the socket file's inode.
int ConnectTo(const DirHandle &dir, const std::string &name, uint64_t *inode);
// Takes the name of the listener just connected to away (when it still names socket |inode|),
// so that the taken instance no longer looks free.
void UnlinkConnected(const DirHandle &dir, const std::string &name, uint64_t inode);
// The queued connection of a listener, or -1.
int AcceptQueued(int listenFd);
bool PeerCredentials(int fd, int *pid, uint32_t *uid);

enum class PacketResult { kOk, kWouldBlock, kClosed, kError };
// One packet: |header| byte then |size| bytes. kClosed: the peer is gone.
PacketResult SendPacket(int fd, uint8_t header, const void *data, size_t size);
// One whole packet into |out| (header included). kClosed: the peer closed its end.
PacketResult ReceivePacket(int fd, std::string *out);

// Waits until |fd| is readable (|writable|: writable) or |wakeFd| is signalled. 1: fd ready,
// 0: woken, -1: timed out. |timeoutMs| < 0 waits without limit.
int WaitSocket(int fd, bool writable, int wakeFd, int timeoutMs);
bool IsReadable(int fd);
// Bytes sent but not yet read by the peer.
size_t UnreadByPeer(int fd);
void ShutdownSocket(int fd);

// An exclusive advisory lock on |path| (made if missing); -1 when it cannot be opened.
int LockFile(const std::string &path);
void UnlockFile(int fd);

}  // namespace winplat::host
