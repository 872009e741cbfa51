// Sending and receiving: sendto, recvfrom and select.
#include <cerrno>
#include <chrono>
#include <cstring>

#include "errhandlingapi.h"
#include "ws2_private.h"

using namespace winplat;
using namespace winplat::ws2;

namespace {

using Clock = std::chrono::steady_clock;

// Waits until the socket is readable: 1 ready, 0 time-out (|timeoutMs| 0 = no limit), or -1
// after setting the error (closed meanwhile: WSAEINTR).
int WaitReadable(SocketObject &socket, DWORD timeoutMs) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int wait = -1;
    if (timeoutMs) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return 0;
      wait = static_cast<int>(left);
    }
    std::vector<host::NetPollEntry> entries = {{socket.fd, true, false}, {socket.wake, true, false}};
    int n = host::NetPoll(entries, wait);
    if (socket.closed || entries[1].readable) {
      Fail(WSAEINTR);
      return -1;
    }
    if (n < 0 && n != -EINTR) {
      Fail(WsaErrorFromErrno(-n));
      return -1;
    }
    if (n > 0 && (entries[0].readable || entries[0].failed)) return 1;
  }
}

}  // namespace

int WINAPI sendto(SOCKET s, const char *buf, int len, int flags, const struct sockaddr *to, int tolen) {
  if (!Started()) return SOCKET_ERROR;
  auto socket = LookupSocket(s);
  if (!socket) return SOCKET_ERROR;
  if (len < 0 || (!buf && len > 0)) return Fail(WSAEFAULT);
  if (flags & ~(MSG_DONTROUTE | MSG_OOB)) return Fail(WSAEOPNOTSUPP);
  if (flags & MSG_OOB) return Fail(WSAEOPNOTSUPP);
  host::NetAddress address;
  host::NetAddress *target = nullptr;
  if (to) {
    if (!ToHost(to, tolen, &address)) return SOCKET_ERROR;
    if (WindowsFamily(address.family) != socket->family) return Fail(WSAEAFNOSUPPORT);
    target = &address;
  } else if (socket->type != SOCK_STREAM) {
    return Fail(WSAEDESTADDRREQ);
  }
  long sent = host::NetSendTo(socket->fd, buf, static_cast<size_t>(len), flags & MSG_DONTROUTE, target);
  if (sent < 0) return Fail(WsaErrorFromErrno(static_cast<int>(-sent)));
  return static_cast<int>(sent);
}

int WINAPI recvfrom(SOCKET s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen) {
  if (!Started()) return SOCKET_ERROR;
  auto socket = LookupSocket(s);
  if (!socket) return SOCKET_ERROR;
  if (len < 0 || (!buf && len > 0)) return Fail(WSAEFAULT);
  if (flags & ~(MSG_PEEK | MSG_OOB)) return Fail(WSAEOPNOTSUPP);
  if (flags & MSG_OOB) return Fail(WSAEOPNOTSUPP);
  int nameSize = socket->family == AF_INET6 ? sizeof(SOCKADDR_IN6) : sizeof(SOCKADDR_IN);
  if (from && (!fromlen || *fromlen < nameSize)) return Fail(WSAEFAULT);
  for (;;) {
    int ready = WaitReadable(*socket, socket->receiveTimeoutMs);
    if (ready < 0) return SOCKET_ERROR;
    if (ready == 0) return Fail(WSAETIMEDOUT);
    host::NetAddress sender;
    long got = host::NetReceiveNow(socket->fd, buf, static_cast<size_t>(len), flags & MSG_PEEK, &sender);
    if (got == -EAGAIN) continue;  // taken by another thread meanwhile
    if (got < 0) return Fail(WsaErrorFromErrno(static_cast<int>(-got)));
    if (from && sender.family && !FromHost(sender, from, fromlen)) return SOCKET_ERROR;
    if (got > len && socket->type != SOCK_STREAM) return Fail(WSAEMSGSIZE);
    return static_cast<int>(got);
  }
}

int WINAPI __WSAFDIsSet(SOCKET fd, fd_set *set) {
  if (!set) return 0;
  for (u_int i = 0; i < set->fd_count && i < FD_SETSIZE; ++i)
    if (set->fd_array[i] == fd) return 1;
  return 0;
}

int WINAPI select(int nfds, fd_set *readfds, fd_set *writefds, fd_set *exceptfds, const struct timeval *timeout) {
  if (!Started()) return SOCKET_ERROR;
  fd_set *sets[3] = {readfds, writefds, exceptfds};
  struct Watched {
    SOCKET s;
    int set;
    size_t entry;
  };
  std::vector<host::NetPollEntry> entries;
  std::vector<Watched> watched;
  std::vector<std::shared_ptr<SocketObject>> keep;
  for (int k = 0; k < 3; ++k) {
    if (!sets[k]) continue;
    if (sets[k]->fd_count > FD_SETSIZE) return Fail(WSAEINVAL);
    for (u_int i = 0; i < sets[k]->fd_count; ++i) {
      auto socket = LookupSocket(sets[k]->fd_array[i]);
      if (!socket) return SOCKET_ERROR;
      watched.push_back({sets[k]->fd_array[i], k, entries.size()});
      entries.push_back({socket->fd, k == 0, k == 1});
      keep.push_back(socket);
    }
  }
  if (entries.empty()) return Fail(WSAEINVAL);
  int wait = -1;
  if (timeout) {
    if (timeout->tv_sec < 0 || timeout->tv_usec < 0) return Fail(WSAEINVAL);
    long long ms = static_cast<long long>(timeout->tv_sec) * 1000 + (timeout->tv_usec + 999) / 1000;
    wait = ms > 0x7fffffff ? 0x7fffffff : static_cast<int>(ms);
  }
  int n;
  do {
    n = host::NetPoll(entries, wait);
  } while (n == -EINTR);
  if (n < 0) return Fail(WsaErrorFromErrno(-n));
  for (int k = 0; k < 3; ++k)
    if (sets[k]) sets[k]->fd_count = 0;
  int count = 0;
  for (const Watched &w : watched) {
    const host::NetPollEntry &e = entries[w.entry];
    bool ready = w.set == 0 ? (e.readable || e.failed) : w.set == 1 ? e.writable : false;
    if (!ready) continue;
    sets[w.set]->fd_array[sets[w.set]->fd_count++] = w.s;
    ++count;
  }
  return count;
}
