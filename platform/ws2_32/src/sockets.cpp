// Socket objects and handles: socket, closesocket, bind, getsockname, socket options.
#include <cstring>
#include <set>

#include "errhandlingapi.h"
#include "ws2_private.h"

namespace winplat::ws2 {
namespace {

std::mutex g_tableLock;
std::set<SOCKET> &Table() {
  static auto *table = new std::set<SOCKET>();
  return *table;
}

SOCKET HandleValue(HANDLE h) { return reinterpret_cast<SOCKET>(h); }

}  // namespace

SocketObject::~SocketObject() {
  // Only a receive thread that ends after the handle went some other way than closesocket can
  // still be listed here; it no longer touches the socket.
  for (PendingReceive &p : pending_)
    if (p.worker.joinable()) p.worker.detach();
  host::NetClose(fd);
  host::NetClose(wake);
}

void SocketObject::Shutdown() {
  closed = true;
  host::NetWakeSignal(wake);
  std::vector<PendingReceive> pending;
  {
    std::lock_guard<std::mutex> lock(lock_);
    pending.swap(pending_);
  }
  for (PendingReceive &p : pending)
    if (p.worker.joinable()) p.worker.join();
}

void SocketObject::AddPending(PendingReceive pending) {
  std::lock_guard<std::mutex> lock(lock_);
  // Threads of receives that completed are joined here, so they do not pile up.
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->done->load()) {
      it->worker.join();
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  pending_.push_back(std::move(pending));
}

std::shared_ptr<SocketObject> LookupSocket(SOCKET s) {
  {
    std::lock_guard<std::mutex> lock(g_tableLock);
    if (!Table().count(s)) {
      SetLastError(WSAENOTSOCK);
      return nullptr;
    }
  }
  auto object = std::dynamic_pointer_cast<SocketObject>(LookupHandle(reinterpret_cast<HANDLE>(s)));
  if (!object || object->closed) {
    SetLastError(WSAENOTSOCK);
    return nullptr;
  }
  return object;
}

SOCKET InsertSocket(std::shared_ptr<SocketObject> socket) {
  std::lock_guard<std::mutex> lock(g_tableLock);
  SOCKET s = HandleValue(InsertHandle(std::move(socket)));
  Table().insert(s);
  return s;
}

std::shared_ptr<SocketObject> RemoveSocket(SOCKET s) {
  std::lock_guard<std::mutex> lock(g_tableLock);
  if (!Table().erase(s)) return nullptr;
  return std::dynamic_pointer_cast<SocketObject>(RemoveHandle(reinterpret_cast<HANDLE>(s)));
}

std::vector<SOCKET> OpenSockets() {
  std::lock_guard<std::mutex> lock(g_tableLock);
  return std::vector<SOCKET>(Table().begin(), Table().end());
}

int WindowsFamily(int hostFamily) { return hostFamily == 6 ? AF_INET6 : hostFamily == 4 ? AF_INET : AF_UNSPEC; }

bool ToHost(const sockaddr *name, int namelen, host::NetAddress *out) {
  *out = host::NetAddress();
  if (!name || namelen < static_cast<int>(sizeof(ADDRESS_FAMILY))) {
    Fail(WSAEFAULT);
    return false;
  }
  if (name->sa_family == AF_INET) {
    if (namelen < static_cast<int>(sizeof(SOCKADDR_IN))) {
      Fail(WSAEFAULT);
      return false;
    }
    SOCKADDR_IN in;
    std::memcpy(&in, name, sizeof(in));
    out->family = 4;
    out->port = ntohs(in.sin_port);
    std::memcpy(out->bytes, &in.sin_addr, 4);
    return true;
  }
  if (name->sa_family == AF_INET6) {
    if (namelen < static_cast<int>(sizeof(SOCKADDR_IN6))) {
      Fail(WSAEFAULT);
      return false;
    }
    SOCKADDR_IN6 in6;
    std::memcpy(&in6, name, sizeof(in6));
    out->family = 6;
    out->port = ntohs(in6.sin6_port);
    out->flowInfo = ntohl(in6.sin6_flowinfo);
    out->scopeId = in6.sin6_scope_id;
    std::memcpy(out->bytes, &in6.sin6_addr, 16);
    return true;
  }
  Fail(WSAEAFNOSUPPORT);
  return false;
}

bool FromHost(const host::NetAddress &address, sockaddr *name, int *namelen) {
  if (!name || !namelen) {
    Fail(WSAEFAULT);
    return false;
  }
  if (address.family == 4) {
    if (*namelen < static_cast<int>(sizeof(SOCKADDR_IN))) {
      Fail(WSAEFAULT);
      return false;
    }
    SOCKADDR_IN in = {};
    in.sin_family = AF_INET;
    in.sin_port = htons(address.port);
    std::memcpy(&in.sin_addr, address.bytes, 4);
    std::memcpy(name, &in, sizeof(in));
    *namelen = sizeof(in);
    return true;
  }
  if (*namelen < static_cast<int>(sizeof(SOCKADDR_IN6))) {
    Fail(WSAEFAULT);
    return false;
  }
  SOCKADDR_IN6 in6 = {};
  in6.sin6_family = AF_INET6;
  in6.sin6_port = htons(address.port);
  in6.sin6_flowinfo = htonl(address.flowInfo);
  in6.sin6_scope_id = address.scopeId;
  std::memcpy(&in6.sin6_addr, address.bytes, 16);
  std::memcpy(name, &in6, sizeof(in6));
  *namelen = sizeof(in6);
  return true;
}

}  // namespace winplat::ws2

using namespace winplat;
using namespace winplat::ws2;

namespace {

// An option value of at least a DWORD, read as one; Windows BOOL options take any non-zero.
bool ReadDword(const char *optval, int optlen, DWORD *value) {
  if (!optval || optlen < static_cast<int>(sizeof(DWORD))) return false;
  std::memcpy(value, optval, sizeof(DWORD));
  return true;
}

bool WriteDword(DWORD value, char *optval, int *optlen) {
  if (!optval || !optlen || *optlen < static_cast<int>(sizeof(DWORD))) return false;
  std::memcpy(optval, &value, sizeof(DWORD));
  *optlen = sizeof(DWORD);
  return true;
}

struct IntOption {
  int level;
  int name;
  host::NetOption option;
  bool boolean;
  int family;  // 0: any socket; AF_INET / AF_INET6: sockets of that family only
};

const IntOption kIntOptions[] = {
    {SOL_SOCKET, SO_BROADCAST, host::NetOption::Broadcast, true, 0},
    {SOL_SOCKET, SO_REUSEADDR, host::NetOption::ReuseAddress, true, 0},
    {SOL_SOCKET, SO_RCVBUF, host::NetOption::ReceiveBuffer, false, 0},
    {SOL_SOCKET, SO_SNDBUF, host::NetOption::SendBuffer, false, 0},
    {IPPROTO_IP, IP_TTL, host::NetOption::Ttl, false, AF_INET},
    {IPPROTO_IP, IP_MULTICAST_TTL, host::NetOption::MulticastTtl, false, AF_INET},
    {IPPROTO_IP, IP_MULTICAST_LOOP, host::NetOption::MulticastLoop, true, AF_INET},
    {IPPROTO_IPV6, IPV6_UNICAST_HOPS, host::NetOption::UnicastHops6, false, AF_INET6},
    {IPPROTO_IPV6, IPV6_MULTICAST_HOPS, host::NetOption::MulticastHops6, false, AF_INET6},
    {IPPROTO_IPV6, IPV6_MULTICAST_LOOP, host::NetOption::MulticastLoop6, true, AF_INET6},
    {IPPROTO_IPV6, IPV6_MULTICAST_IF, host::NetOption::MulticastInterface6, false, AF_INET6},
    {IPPROTO_IPV6, IPV6_V6ONLY, host::NetOption::V6Only, true, AF_INET6},
};

const IntOption *FindIntOption(int level, int optname) {
  for (const IntOption &o : kIntOptions)
    if (o.level == level && o.name == optname) return &o;
  return nullptr;
}

// WSAENOPROTOOPT for an option this layer does not know, or one of another family.
bool CheckLevel(const SocketObject &socket, int level, int optname, const IntOption *o) {
  if (level != SOL_SOCKET && level != IPPROTO_IP && level != IPPROTO_IPV6) return false;
  if (level == IPPROTO_IP && socket.family != AF_INET) return false;
  if (level == IPPROTO_IPV6 && socket.family != AF_INET6) return false;
  return o || (level == SOL_SOCKET && (optname == SO_RCVTIMEO || optname == SO_SNDTIMEO ||
                                       optname == SO_ERROR || optname == SO_TYPE)) ||
         (level == IPPROTO_IP && (optname == IP_MULTICAST_IF || optname == IP_ADD_MEMBERSHIP ||
                                  optname == IP_DROP_MEMBERSHIP)) ||
         (level == IPPROTO_IPV6 && (optname == IPV6_JOIN_GROUP || optname == IPV6_LEAVE_GROUP));
}

}  // namespace

SOCKET WINAPI socket(int af, int type, int protocol) {
  if (!Started()) return INVALID_SOCKET;
  if (af != AF_INET && af != AF_INET6) {
    Fail(WSAEAFNOSUPPORT);
    return INVALID_SOCKET;
  }
  if (type != SOCK_STREAM && type != SOCK_DGRAM && type != SOCK_RAW) {
    Fail(WSAESOCKTNOSUPPORT);
    return INVALID_SOCKET;
  }
  int fd = host::NetSocket(af == AF_INET6 ? 6 : 4, type, protocol);
  if (fd < 0) {
    Fail(WsaErrorFromErrno(-fd));
    return INVALID_SOCKET;
  }
  int wake = host::NetWakeCreate();
  if (wake < 0) {
    host::NetClose(fd);
    Fail(WSAEMFILE);
    return INVALID_SOCKET;
  }
  return InsertSocket(std::make_shared<SocketObject>(fd, wake, af, type, protocol));
}

int WINAPI closesocket(SOCKET s) {
  if (!Started()) return SOCKET_ERROR;
  auto socket = RemoveSocket(s);
  if (!socket) return Fail(WSAENOTSOCK);
  socket->Shutdown();
  return 0;
}

int WINAPI bind(SOCKET s, const struct sockaddr *name, int namelen) {
  if (!Started()) return SOCKET_ERROR;
  auto socket = LookupSocket(s);
  if (!socket) return SOCKET_ERROR;
  host::NetAddress address;
  if (!ToHost(name, namelen, &address)) return SOCKET_ERROR;
  if (WindowsFamily(address.family) != socket->family) return Fail(WSAEFAULT);
  int rc = host::NetBind(socket->fd, address);
  return rc < 0 ? Fail(WsaErrorFromErrno(-rc)) : 0;
}

int WINAPI getsockname(SOCKET s, struct sockaddr *name, int *namelen) {
  if (!Started()) return SOCKET_ERROR;
  auto socket = LookupSocket(s);
  if (!socket) return SOCKET_ERROR;
  host::NetAddress address;
  int rc = host::NetLocalAddress(socket->fd, &address);
  if (rc < 0) return Fail(WsaErrorFromErrno(-rc));
  // A socket that is neither bound nor used yet has no name.
  if (address.port == 0 && socket->type != SOCK_RAW) {
    bool any = true;
    for (uint8_t b : address.bytes) any = any && b == 0;
    if (any) return Fail(WSAEINVAL);
  }
  return FromHost(address, name, namelen) ? 0 : SOCKET_ERROR;
}

int WINAPI setsockopt(SOCKET s, int level, int optname, const char *optval, int optlen) {
  if (!Started()) return SOCKET_ERROR;
  auto socket = LookupSocket(s);
  if (!socket) return SOCKET_ERROR;
  const IntOption *o = FindIntOption(level, optname);
  if (!CheckLevel(*socket, level, optname, o)) return Fail(WSAENOPROTOOPT);
  if (level == SOL_SOCKET && (optname == SO_ERROR || optname == SO_TYPE)) return Fail(WSAENOPROTOOPT);
  if (level == IPPROTO_IP && (optname == IP_ADD_MEMBERSHIP || optname == IP_DROP_MEMBERSHIP)) {
    if (!optval || optlen < static_cast<int>(sizeof(IP_MREQ))) return Fail(WSAEFAULT);
    IP_MREQ m;
    std::memcpy(&m, optval, sizeof(m));
    int rc = host::NetMembership4(socket->fd, optname == IP_ADD_MEMBERSHIP,
                                  reinterpret_cast<const uint8_t *>(&m.imr_multiaddr),
                                  reinterpret_cast<const uint8_t *>(&m.imr_interface));
    return rc < 0 ? Fail(WsaErrorFromErrno(-rc)) : 0;
  }
  if (level == IPPROTO_IPV6 && (optname == IPV6_JOIN_GROUP || optname == IPV6_LEAVE_GROUP)) {
    if (!optval || optlen < static_cast<int>(sizeof(IPV6_MREQ))) return Fail(WSAEFAULT);
    IPV6_MREQ m;
    std::memcpy(&m, optval, sizeof(m));
    int rc = host::NetMembership6(socket->fd, optname == IPV6_JOIN_GROUP, m.ipv6mr_multiaddr.u.Byte,
                                  m.ipv6mr_interface);
    return rc < 0 ? Fail(WsaErrorFromErrno(-rc)) : 0;
  }
  DWORD value = 0;
  if (!ReadDword(optval, optlen, &value)) return Fail(WSAEFAULT);
  if (level == SOL_SOCKET && optname == SO_RCVTIMEO) {
    socket->receiveTimeoutMs = value;
    return 0;
  }
  if (level == SOL_SOCKET && optname == SO_SNDTIMEO) {
    socket->sendTimeoutMs = value;
    return 0;
  }
  if (level == IPPROTO_IP && optname == IP_MULTICAST_IF) {
    int rc = host::NetSetMulticastInterface4(socket->fd, reinterpret_cast<const uint8_t *>(&value));
    return rc < 0 ? Fail(WsaErrorFromErrno(-rc)) : 0;
  }
  int hostValue = o->boolean ? (value != 0) : static_cast<int>(value);
  int rc = host::NetSetInt(socket->fd, o->option, hostValue);
  return rc < 0 ? Fail(WsaErrorFromErrno(-rc)) : 0;
}

int WINAPI getsockopt(SOCKET s, int level, int optname, char *optval, int *optlen) {
  if (!Started()) return SOCKET_ERROR;
  auto socket = LookupSocket(s);
  if (!socket) return SOCKET_ERROR;
  const IntOption *o = FindIntOption(level, optname);
  if (!CheckLevel(*socket, level, optname, o)) return Fail(WSAENOPROTOOPT);
  DWORD value = 0;
  if (level == SOL_SOCKET && optname == SO_RCVTIMEO) {
    value = socket->receiveTimeoutMs;
  } else if (level == SOL_SOCKET && optname == SO_SNDTIMEO) {
    value = socket->sendTimeoutMs;
  } else if (level == SOL_SOCKET && optname == SO_TYPE) {
    value = static_cast<DWORD>(socket->type);
  } else if (level == SOL_SOCKET && optname == SO_ERROR) {
    int err = 0;
    int rc = host::NetGetInt(socket->fd, host::NetOption::Error, &err);
    if (rc < 0) return Fail(WsaErrorFromErrno(-rc));
    value = err ? static_cast<DWORD>(WsaErrorFromErrno(err)) : 0;
  } else if (o) {
    int hostValue = 0;
    int rc = host::NetGetInt(socket->fd, o->option, &hostValue);
    if (rc < 0) return Fail(WsaErrorFromErrno(-rc));
    value = static_cast<DWORD>(hostValue);
  } else {
    return Fail(WSAENOPROTOOPT);
  }
  return WriteDword(value, optval, optlen) ? 0 : Fail(WSAEFAULT);
}
