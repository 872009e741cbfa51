// Host sockets through POSIX: descriptors, options, datagrams, waits and address texts.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host_net.h"

namespace winplat::host {
namespace {

int HostFamily(int family) { return family == 6 ? AF_INET6 : family == 4 ? AF_INET : -1; }

socklen_t ToSockaddr(const NetAddress &a, sockaddr_storage *out) {
  std::memset(out, 0, sizeof(*out));
  if (a.family == 4) {
    auto *in = reinterpret_cast<sockaddr_in *>(out);
    in->sin_family = AF_INET;
    in->sin_port = htons(a.port);
    std::memcpy(&in->sin_addr, a.bytes, 4);
    return sizeof(sockaddr_in);
  }
  auto *in6 = reinterpret_cast<sockaddr_in6 *>(out);
  in6->sin6_family = AF_INET6;
  in6->sin6_port = htons(a.port);
  in6->sin6_flowinfo = htonl(a.flowInfo);
  in6->sin6_scope_id = a.scopeId;
  std::memcpy(&in6->sin6_addr, a.bytes, 16);
  return sizeof(sockaddr_in6);
}

void FromSockaddr(const sockaddr_storage &s, NetAddress *out) {
  *out = NetAddress();
  if (s.ss_family == AF_INET) {
    const auto *in = reinterpret_cast<const sockaddr_in *>(&s);
    out->family = 4;
    out->port = ntohs(in->sin_port);
    std::memcpy(out->bytes, &in->sin_addr, 4);
  } else if (s.ss_family == AF_INET6) {
    const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(&s);
    out->family = 6;
    out->port = ntohs(in6->sin6_port);
    out->flowInfo = ntohl(in6->sin6_flowinfo);
    out->scopeId = in6->sin6_scope_id;
    std::memcpy(out->bytes, &in6->sin6_addr, 16);
  }
}

int Fail() { return -errno; }

struct OptionName {
  int level;
  int name;
};

bool HostOption(NetOption option, OptionName *out) {
  switch (option) {
    case NetOption::Broadcast: *out = {SOL_SOCKET, SO_BROADCAST}; return true;
    case NetOption::ReuseAddress: *out = {SOL_SOCKET, SO_REUSEADDR}; return true;
    case NetOption::ReceiveBuffer: *out = {SOL_SOCKET, SO_RCVBUF}; return true;
    case NetOption::SendBuffer: *out = {SOL_SOCKET, SO_SNDBUF}; return true;
    case NetOption::Error: *out = {SOL_SOCKET, SO_ERROR}; return true;
    case NetOption::Ttl: *out = {IPPROTO_IP, IP_TTL}; return true;
    case NetOption::MulticastTtl: *out = {IPPROTO_IP, IP_MULTICAST_TTL}; return true;
    case NetOption::MulticastLoop: *out = {IPPROTO_IP, IP_MULTICAST_LOOP}; return true;
    case NetOption::UnicastHops6: *out = {IPPROTO_IPV6, IPV6_UNICAST_HOPS}; return true;
    case NetOption::MulticastHops6: *out = {IPPROTO_IPV6, IPV6_MULTICAST_HOPS}; return true;
    case NetOption::MulticastLoop6: *out = {IPPROTO_IPV6, IPV6_MULTICAST_LOOP}; return true;
    case NetOption::MulticastInterface6: *out = {IPPROTO_IPV6, IPV6_MULTICAST_IF}; return true;
    case NetOption::V6Only: *out = {IPPROTO_IPV6, IPV6_V6ONLY}; return true;
  }
  return false;
}

}  // namespace

int NetSocket(int family, int type, int protocol) {
  int hostFamily = HostFamily(family);
  if (hostFamily < 0) return -EAFNOSUPPORT;
  int fd = ::socket(hostFamily, type | SOCK_CLOEXEC, protocol);
  if (fd < 0) return Fail();
  if (hostFamily == AF_INET6) {
    int on = 1;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on));
  }
  return fd;
}

void NetClose(int fd) {
  if (fd >= 0) ::close(fd);
}

int NetBind(int fd, const NetAddress &address) {
  sockaddr_storage s;
  socklen_t len = ToSockaddr(address, &s);
  return ::bind(fd, reinterpret_cast<sockaddr *>(&s), len) == 0 ? 0 : Fail();
}

int NetLocalAddress(int fd, NetAddress *address) {
  sockaddr_storage s = {};
  socklen_t len = sizeof(s);
  if (::getsockname(fd, reinterpret_cast<sockaddr *>(&s), &len) != 0) return Fail();
  FromSockaddr(s, address);
  return 0;
}

int NetSetInt(int fd, NetOption option, int value) {
  OptionName o;
  if (!HostOption(option, &o)) return -ENOPROTOOPT;
  if (option == NetOption::MulticastTtl || option == NetOption::MulticastLoop) {
    unsigned char byte = static_cast<unsigned char>(value);
    return ::setsockopt(fd, o.level, o.name, &byte, sizeof(byte)) == 0 ? 0 : Fail();
  }
  return ::setsockopt(fd, o.level, o.name, &value, sizeof(value)) == 0 ? 0 : Fail();
}

int NetGetInt(int fd, NetOption option, int *value) {
  OptionName o;
  if (!HostOption(option, &o)) return -ENOPROTOOPT;
  if (option == NetOption::MulticastTtl || option == NetOption::MulticastLoop) {
    unsigned char byte = 0;
    socklen_t len = sizeof(byte);
    if (::getsockopt(fd, o.level, o.name, &byte, &len) != 0) return Fail();
    *value = byte;
    return 0;
  }
  socklen_t len = sizeof(*value);
  return ::getsockopt(fd, o.level, o.name, value, &len) == 0 ? 0 : Fail();
}

int NetSetMulticastInterface4(int fd, const uint8_t address[4]) {
  in_addr a;
  std::memcpy(&a, address, 4);
  return ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &a, sizeof(a)) == 0 ? 0 : Fail();
}

int NetMembership4(int fd, bool join, const uint8_t group[4], const uint8_t interfaceAddress[4]) {
  ip_mreq m = {};
  std::memcpy(&m.imr_multiaddr, group, 4);
  std::memcpy(&m.imr_interface, interfaceAddress, 4);
  return ::setsockopt(fd, IPPROTO_IP, join ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP, &m, sizeof(m)) == 0 ? 0 : Fail();
}

int NetMembership6(int fd, bool join, const uint8_t group[16], uint32_t interfaceIndex) {
  ipv6_mreq m = {};
  std::memcpy(&m.ipv6mr_multiaddr, group, 16);
  m.ipv6mr_interface = interfaceIndex;
  return ::setsockopt(fd, IPPROTO_IPV6, join ? IPV6_JOIN_GROUP : IPV6_LEAVE_GROUP, &m, sizeof(m)) == 0 ? 0 : Fail();
}

long NetSendTo(int fd, const void *data, size_t size, bool dontRoute, const NetAddress *to) {
  sockaddr_storage s;
  socklen_t len = to ? ToSockaddr(*to, &s) : 0;
  int flags = MSG_NOSIGNAL | (dontRoute ? MSG_DONTROUTE : 0);
  ssize_t sent;
  do {
    sent = ::sendto(fd, data, size, flags, to ? reinterpret_cast<sockaddr *>(&s) : nullptr, len);
  } while (sent < 0 && errno == EINTR);
  return sent < 0 ? Fail() : static_cast<long>(sent);
}

long NetReceiveNow(int fd, void *buffer, size_t capacity, bool peek, NetAddress *from) {
  sockaddr_storage s = {};
  socklen_t len = sizeof(s);
  ssize_t got;
  do {
    got = ::recvfrom(fd, buffer, capacity, MSG_DONTWAIT | MSG_TRUNC | (peek ? MSG_PEEK : 0),
                     reinterpret_cast<sockaddr *>(&s), &len);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return errno == EWOULDBLOCK ? -EAGAIN : Fail();
  if (from) FromSockaddr(s, from);
  return static_cast<long>(got);
}

int NetWakeCreate() {
  int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return fd < 0 ? Fail() : fd;
}

void NetWakeSignal(int fd) {
  uint64_t one = 1;
  ssize_t ignored = ::write(fd, &one, sizeof(one));
  (void)ignored;
}

int NetPoll(std::vector<NetPollEntry> &entries, int timeoutMs) {
  std::vector<pollfd> fds(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    fds[i].fd = entries[i].fd;
    fds[i].events = static_cast<short>((entries[i].wantRead ? POLLIN : 0) | (entries[i].wantWrite ? POLLOUT : 0));
  }
  int n = ::poll(fds.data(), fds.size(), timeoutMs);
  if (n < 0) return Fail();
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].readable = fds[i].revents & POLLIN;
    entries[i].writable = fds[i].revents & POLLOUT;
    entries[i].failed = fds[i].revents & (POLLERR | POLLHUP | POLLNVAL);
  }
  return n;
}

int NetParseAddress(int family, const char *text, uint8_t *bytes) {
  int hostFamily = HostFamily(family);
  if (hostFamily < 0 || !text) return 0;
  return ::inet_pton(hostFamily, text, bytes) == 1 ? 1 : 0;
}

bool NetFormatAddress(int family, const uint8_t *bytes, char *out, size_t capacity) {
  int hostFamily = HostFamily(family);
  if (hostFamily < 0) return false;
  return ::inet_ntop(hostFamily, bytes, out, static_cast<socklen_t>(capacity)) != nullptr;
}

}  // namespace winplat::host
