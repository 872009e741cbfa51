// Host sockets, interfaces and the resolver, in terms free of both POSIX and Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace winplat::host {

// An IPv4 or IPv6 endpoint; port in host byte order, address bytes in network order.
struct NetAddress {
  int family = 0;  // 4 or 6; 0 = none
  uint8_t bytes[16] = {};
  uint16_t port = 0;
  uint32_t flowInfo = 0;
  uint32_t scopeId = 0;
};

// Calls answer 0 (or a count) on success and a negative errno on failure.
int NetSocket(int family, int type, int protocol);  // the descriptor (IPv6 sockets are IPv6-only)
void NetClose(int fd);
int NetBind(int fd, const NetAddress &address);
int NetLocalAddress(int fd, NetAddress *address);

enum class NetOption {
  Broadcast,
  ReuseAddress,
  ReceiveBuffer,
  SendBuffer,
  Error,
  Ttl,
  MulticastTtl,
  MulticastLoop,
  UnicastHops6,
  MulticastHops6,
  MulticastLoop6,
  MulticastInterface6,
  V6Only,
};
int NetSetInt(int fd, NetOption option, int value);
int NetGetInt(int fd, NetOption option, int *value);
// IPv4 multicast interface and memberships by interface address (4 bytes each).
int NetSetMulticastInterface4(int fd, const uint8_t address[4]);
int NetMembership4(int fd, bool join, const uint8_t group[4], const uint8_t interfaceAddress[4]);
int NetMembership6(int fd, bool join, const uint8_t group[16], uint32_t interfaceIndex);

// Whole datagram or nothing; never blocks longer than the host's send buffer takes.
long NetSendTo(int fd, const void *data, size_t size, bool dontRoute, const NetAddress *to);
// Without waiting: the datagram's full size (which may exceed |capacity|; the rest is dropped)
// or -EAGAIN when none is queued.
long NetReceiveNow(int fd, void *buffer, size_t capacity, bool peek, NetAddress *from);

// A descriptor that wakes waits (an eventfd).
int NetWakeCreate();
void NetWakeSignal(int fd);

struct NetPollEntry {
  int fd;
  bool wantRead;
  bool wantWrite;
  bool readable = false;
  bool writable = false;
  bool failed = false;  // error or hang-up
};
// Waits until an entry is ready or |timeoutMs| passes (-1: no limit). Returns the ready count,
// 0 on time-out, or a negative errno.
int NetPoll(std::vector<NetPollEntry> &entries, int timeoutMs);

// Interfaces of the host (of the network namespace the process is in).
struct NetInterfaceAddress {
  NetAddress address;
  int prefixLength = 0;
};
struct NetInterface {
  std::string name;
  unsigned index = 0;
  bool up = false;
  bool running = false;
  bool loopback = false;
  bool multicast = false;
  unsigned mtu = 0;
  uint8_t hardware[8] = {};
  size_t hardwareLength = 0;
  std::vector<NetInterfaceAddress> addresses;
};
// By interface index, the loopback interfaces last; false when the host cannot list them.
bool NetInterfaces(std::vector<NetInterface> *out);

// Host resolver lookup of a name (family 0, 4 or 6). Returns 0 or one of the NetResolve codes.
enum NetResolveError { kResolveOk = 0, kResolveNoName, kResolveAgain, kResolveFail, kResolveMemory };
int NetResolve(const std::string &name, int family, std::vector<NetAddress> *out);

// Address texts: 1 parsed, 0 not an address of the family. Formatting fails (false) only for a
// buffer that is too small.
int NetParseAddress(int family, const char *text, uint8_t *bytes);
bool NetFormatAddress(int family, const uint8_t *bytes, char *out, size_t capacity);

}  // namespace winplat::host
