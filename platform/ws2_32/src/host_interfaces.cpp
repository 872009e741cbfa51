// Host interfaces through getifaddrs, and names through the host's resolver.
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "host_net.h"

namespace winplat::host {
namespace {

int PrefixLength(const sockaddr *mask) {
  if (!mask) return 0;
  const uint8_t *bytes = nullptr;
  size_t size = 0;
  if (mask->sa_family == AF_INET) {
    bytes = reinterpret_cast<const uint8_t *>(&reinterpret_cast<const sockaddr_in *>(mask)->sin_addr);
    size = 4;
  } else if (mask->sa_family == AF_INET6) {
    bytes = reinterpret_cast<const uint8_t *>(&reinterpret_cast<const sockaddr_in6 *>(mask)->sin6_addr);
    size = 16;
  }
  int bits = 0;
  for (size_t i = 0; i < size; ++i)
    for (int b = 7; b >= 0; --b)
      if (bytes[i] & (1 << b)) ++bits;
  return bits;
}

bool ToNetAddress(const sockaddr *sa, NetAddress *out) {
  *out = NetAddress();
  if (sa->sa_family == AF_INET) {
    out->family = 4;
    std::memcpy(out->bytes, &reinterpret_cast<const sockaddr_in *>(sa)->sin_addr, 4);
    return true;
  }
  if (sa->sa_family == AF_INET6) {
    const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(sa);
    out->family = 6;
    std::memcpy(out->bytes, &in6->sin6_addr, 16);
    out->scopeId = in6->sin6_scope_id;
    return true;
  }
  return false;
}

}  // namespace

bool NetInterfaces(std::vector<NetInterface> *out) {
  out->clear();
  ifaddrs *list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  std::map<std::string, NetInterface> byName;
  for (ifaddrs *ifa = list; ifa; ifa = ifa->ifa_next) {
    if (!ifa->ifa_name) continue;
    NetInterface &entry = byName[ifa->ifa_name];
    if (entry.name.empty()) {
      entry.name = ifa->ifa_name;
      entry.index = ::if_nametoindex(ifa->ifa_name);
    }
    entry.up = entry.up || (ifa->ifa_flags & IFF_UP);
    entry.running = entry.running || (ifa->ifa_flags & IFF_RUNNING);
    entry.loopback = entry.loopback || (ifa->ifa_flags & IFF_LOOPBACK);
    entry.multicast = entry.multicast || (ifa->ifa_flags & IFF_MULTICAST);
    if (!ifa->ifa_addr) continue;
    if (ifa->ifa_addr->sa_family == AF_PACKET) {
      const auto *ll = reinterpret_cast<const sockaddr_ll *>(ifa->ifa_addr);
      entry.hardwareLength = std::min<size_t>(ll->sll_halen, sizeof(entry.hardware));
      std::memcpy(entry.hardware, ll->sll_addr, entry.hardwareLength);
      continue;
    }
    NetInterfaceAddress address;
    if (!ToNetAddress(ifa->ifa_addr, &address.address)) continue;
    address.prefixLength = PrefixLength(ifa->ifa_netmask);
    entry.addresses.push_back(address);
  }
  ::freeifaddrs(list);
  int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  for (auto &[name, entry] : byName) {
    struct ifreq request = {};
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
    if (probe >= 0 && ::ioctl(probe, SIOCGIFMTU, &request) == 0) entry.mtu = static_cast<unsigned>(request.ifr_mtu);
    out->push_back(entry);
  }
  if (probe >= 0) ::close(probe);
  std::sort(out->begin(), out->end(), [](const NetInterface &a, const NetInterface &b) {
    if (a.loopback != b.loopback) return !a.loopback;
    return a.index < b.index;
  });
  return true;
}

int NetResolve(const std::string &name, int family, std::vector<NetAddress> *out) {
  out->clear();
  addrinfo hints = {};
  hints.ai_family = family == 4 ? AF_INET : family == 6 ? AF_INET6 : AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo *result = nullptr;
  int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &result);
  switch (rc) {
    case 0: break;
    case EAI_AGAIN: return kResolveAgain;
    case EAI_MEMORY: return kResolveMemory;
    case EAI_NONAME:
    case EAI_NODATA:
    case EAI_ADDRFAMILY: return kResolveNoName;
    default: return kResolveFail;
  }
  for (addrinfo *ai = result; ai; ai = ai->ai_next) {
    NetAddress address;
    if (ai->ai_addr && ToNetAddress(ai->ai_addr, &address)) out->push_back(address);
  }
  ::freeaddrinfo(result);
  return out->empty() ? kResolveNoName : kResolveOk;
}

}  // namespace winplat::host
