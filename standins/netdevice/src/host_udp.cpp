// UDP sockets of the simulated device: wildcard binding, IPv6 group membership, datagrams.
#include "host_udp.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

namespace netdevice {

int OpenUdp(int family, uint16_t port) {
  int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_storage s = {};
  socklen_t len;
  if (family == AF_INET6) {
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on));
    auto *in6 = reinterpret_cast<sockaddr_in6 *>(&s);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    len = sizeof(*in6);
  } else {
    auto *in = reinterpret_cast<sockaddr_in *>(&s);
    in->sin_family = AF_INET;
    in->sin_port = htons(port);
    len = sizeof(*in);
  }
  if (::bind(fd, reinterpret_cast<sockaddr *>(&s), len) != 0) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

void CloseUdp(int fd) {
  if (fd >= 0) ::close(fd);
}

bool JoinIpv6Group(int fd, const char *group) {
  ipv6_mreq m = {};
  if (::inet_pton(AF_INET6, group, &m.ipv6mr_multiaddr) != 1) return false;
  ifaddrs *list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  std::set<unsigned> joined;
  for (ifaddrs *i = list; i; i = i->ifa_next) {
    if (!i->ifa_name || !(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_MULTICAST)) continue;
    unsigned index = ::if_nametoindex(i->ifa_name);
    if (!index || joined.count(index)) continue;
    m.ipv6mr_interface = index;
    if (::setsockopt(fd, IPPROTO_IPV6, IPV6_JOIN_GROUP, &m, sizeof(m)) == 0) joined.insert(index);
  }
  ::freeifaddrs(list);
  return !joined.empty();
}

bool ReceiveDatagram(int fd, Bytes *data, Peer *from) {
  data->resize(65536);
  from->length = sizeof(from->address);
  ssize_t n = ::recvfrom(fd, data->data(), data->size(), 0, reinterpret_cast<sockaddr *>(&from->address),
                         &from->length);
  if (n < 0) return false;
  data->resize(static_cast<size_t>(n));
  return true;
}

void SendDatagram(int fd, const Bytes &data, const Peer &to) {
  ::sendto(fd, data.data(), data.size(), 0, reinterpret_cast<const sockaddr *>(&to.address), to.length);
}

std::string PeerText(const Peer &peer) {
  char text[INET6_ADDRSTRLEN] = "?";
  if (peer.address.ss_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(&peer.address)->sin_addr, text, sizeof(text));
  else if (peer.address.ss_family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 *>(&peer.address)->sin6_addr, text, sizeof(text));
  return text;
}

}  // namespace netdevice
