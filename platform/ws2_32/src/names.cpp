// Names and address texts: getaddrinfo, gethostname, gethostbyname, inet_pton, inet_ntop.
#include <cstdlib>
#include <cstring>
#include <string>

#include "errhandlingapi.h"
#include "sysinfoapi.h"
#include "ws2_private.h"

using namespace winplat;
using namespace winplat::ws2;

namespace {

std::string ComputerName() {
  char name[256] = {};
  DWORD size = sizeof(name);
  DWORD saved = GetLastError();
  if (!GetComputerNameA(name, &size)) name[0] = 0;
  SetLastError(saved);
  return name;
}

bool EqualNoCase(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

host::NetAddress Loopback(int family) {
  host::NetAddress a;
  a.family = family;
  if (family == 4) {
    a.bytes[0] = 127;
    a.bytes[3] = 1;
  } else {
    a.bytes[15] = 1;
  }
  return a;
}

// The computer's own addresses of |family| (0: both) in interface order, without the loopback
// ones; the loopback address only when there is no other.
std::vector<host::NetAddress> OwnAddresses(int family) {
  std::vector<host::NetAddress> out;
  std::vector<host::NetInterface> interfaces;
  if (host::NetInterfaces(&interfaces)) {
    for (const host::NetInterface &i : interfaces) {
      if (i.loopback || !i.up) continue;
      for (const host::NetInterfaceAddress &a : i.addresses)
        if (family == 0 || a.address.family == family) out.push_back(a.address);
    }
  }
  if (out.empty()) {
    if (family == 0 || family == 6) out.push_back(Loopback(6));
    if (family == 0 || family == 4) out.push_back(Loopback(4));
  }
  return out;
}

// A numeric host text of |family| (0: either); IPv6 texts may carry "%<number>" as scope.
bool ParseNumeric(const char *text, int family, host::NetAddress *out) {
  *out = host::NetAddress();
  if ((family == 0 || family == 4) && host::NetParseAddress(4, text, out->bytes) == 1) {
    out->family = 4;
    return true;
  }
  if (family == 0 || family == 6) {
    std::string s(text);
    uint32_t scope = 0;
    size_t percent = s.find('%');
    if (percent != std::string::npos) {
      std::string digits = s.substr(percent + 1);
      if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
        return false;
      scope = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 10));
      s.resize(percent);
    }
    if (host::NetParseAddress(6, s.c_str(), out->bytes) == 1) {
      out->family = 6;
      out->scopeId = scope;
      return true;
    }
  }
  return false;
}

int ResolveError(int code) {
  switch (code) {
    case host::kResolveAgain: return WSATRY_AGAIN;
    case host::kResolveMemory: return WSA_NOT_ENOUGH_MEMORY;
    case host::kResolveNoName: return WSAHOST_NOT_FOUND;
    default: return WSANO_RECOVERY;
  }
}

// Addresses of |node| for family 0/4/6, or a Winsock error.
int Lookup(const char *node, int family, bool numericOnly, bool passive, std::vector<host::NetAddress> *out) {
  out->clear();
  if (!node) {
    if (family == 0 || family == 6) out->push_back(passive ? host::NetAddress{6} : Loopback(6));
    if (family == 0 || family == 4) out->push_back(passive ? host::NetAddress{4} : Loopback(4));
    return 0;
  }
  host::NetAddress numeric;
  if (ParseNumeric(node, family, &numeric)) {
    out->push_back(numeric);
    return 0;
  }
  if (numericOnly) return WSAHOST_NOT_FOUND;
  std::string name(node);
  if (name.empty() || EqualNoCase(name, ComputerName())) {
    *out = OwnAddresses(family);
    return 0;
  }
  if (EqualNoCase(name, "localhost")) {
    if (family == 0 || family == 6) out->push_back(Loopback(6));
    if (family == 0 || family == 4) out->push_back(Loopback(4));
    return 0;
  }
  int rc = host::NetResolve(name, family, out);
  return rc == host::kResolveOk ? 0 : ResolveError(rc);
}

struct HostEntryStorage {
  std::string name;
  std::vector<std::string> addresses;
  std::vector<char *> list;
  char *noAliases[1] = {nullptr};
  hostent entry = {};
};

}  // namespace

int WINAPI getaddrinfo(PCSTR pNodeName, PCSTR pServiceName, const ADDRINFOA *pHints, PADDRINFOA *ppResult) {
  auto fail = [](int error) {
    SetLastError(static_cast<DWORD>(error));
    return error;
  };
  if (!ppResult) return fail(WSAEINVAL);
  *ppResult = nullptr;
  if (!Started()) return WSANOTINITIALISED;
  int flags = pHints ? pHints->ai_flags : 0;
  int family = pHints ? pHints->ai_family : AF_UNSPEC;
  int socktype = pHints ? pHints->ai_socktype : 0;
  int protocol = pHints ? pHints->ai_protocol : 0;
  if (pHints && (pHints->ai_addrlen || pHints->ai_canonname || pHints->ai_addr || pHints->ai_next))
    return fail(WSAEINVAL);
  if (family != AF_UNSPEC && family != AF_INET && family != AF_INET6) return fail(WSAEAFNOSUPPORT);
  if (socktype < 0 || socktype > SOCK_RAW) return fail(WSAESOCKTNOSUPPORT);
  if (!pNodeName && !pServiceName) return fail(WSAHOST_NOT_FOUND);
  if ((flags & AI_CANONNAME) && !pNodeName) return fail(WSAEINVAL);

  uint16_t port = 0;
  if (pServiceName) {
    std::string service(pServiceName);
    if (service.empty() || service.size() > 5 || service.find_first_not_of("0123456789") != std::string::npos ||
        std::strtoul(service.c_str(), nullptr, 10) > 65535)
      return fail(WSATYPE_NOT_FOUND);
    port = static_cast<uint16_t>(std::strtoul(service.c_str(), nullptr, 10));
  }
  int hostFamily = family == AF_INET ? 4 : family == AF_INET6 ? 6 : 0;
  std::vector<host::NetAddress> addresses;
  int rc = Lookup(pNodeName, hostFamily, flags & AI_NUMERICHOST, flags & AI_PASSIVE, &addresses);
  if (rc) return fail(rc);
  if (addresses.empty()) return fail(WSAHOST_NOT_FOUND);

  ADDRINFOA *head = nullptr, **tail = &head;
  for (const host::NetAddress &a : addresses) {
    auto *entry = static_cast<ADDRINFOA *>(std::calloc(1, sizeof(ADDRINFOA) + sizeof(SOCKADDR_STORAGE)));
    if (!entry) {
      freeaddrinfo(head);
      return fail(WSA_NOT_ENOUGH_MEMORY);
    }
    host::NetAddress withPort = a;
    withPort.port = port;
    entry->ai_family = WindowsFamily(a.family);
    entry->ai_socktype = socktype;
    entry->ai_protocol = protocol;
    entry->ai_addr = reinterpret_cast<sockaddr *>(entry + 1);
    int len = sizeof(SOCKADDR_STORAGE);
    FromHost(withPort, entry->ai_addr, &len);
    entry->ai_addrlen = static_cast<size_t>(len);
    *tail = entry;
    tail = &entry->ai_next;
  }
  if ((flags & AI_CANONNAME) && pNodeName) head->ai_canonname = strdup(pNodeName);
  *ppResult = head;
  return 0;
}

void WINAPI freeaddrinfo(PADDRINFOA pAddrInfo) {
  while (pAddrInfo) {
    ADDRINFOA *next = pAddrInfo->ai_next;
    std::free(pAddrInfo->ai_canonname);
    std::free(pAddrInfo);
    pAddrInfo = next;
  }
}

int WINAPI gethostname(char *name, int namelen) {
  if (!Started()) return SOCKET_ERROR;
  std::string own = ComputerName();
  if (!name || namelen < 0 || static_cast<size_t>(namelen) <= own.size()) return Fail(WSAEFAULT);
  std::memcpy(name, own.c_str(), own.size() + 1);
  return 0;
}

struct hostent *WINAPI gethostbyname(const char *name) {
  if (!Started()) return nullptr;
  static thread_local HostEntryStorage storage;
  std::string own = ComputerName();
  std::vector<host::NetAddress> addresses;
  int rc = Lookup(name ? name : own.c_str(), 4, false, false, &addresses);
  if (rc) {
    SetLastError(static_cast<DWORD>(rc));
    return nullptr;
  }
  storage.name = name ? name : own;
  storage.addresses.clear();
  for (const host::NetAddress &a : addresses)
    if (a.family == 4) storage.addresses.emplace_back(reinterpret_cast<const char *>(a.bytes), 4);
  if (storage.addresses.empty()) {
    SetLastError(WSANO_DATA);
    return nullptr;
  }
  storage.list.clear();
  for (std::string &a : storage.addresses) storage.list.push_back(a.data());
  storage.list.push_back(nullptr);
  storage.entry.h_name = storage.name.data();
  storage.entry.h_aliases = storage.noAliases;
  storage.entry.h_addrtype = AF_INET;
  storage.entry.h_length = 4;
  storage.entry.h_addr_list = storage.list.data();
  return &storage.entry;
}

INT WINAPI inet_pton(INT Family, PCSTR pszAddrString, PVOID pAddrBuf) {
  if (Family != AF_INET && Family != AF_INET6) {
    SetLastError(WSAEAFNOSUPPORT);
    return -1;
  }
  if (!pszAddrString || !pAddrBuf) {
    SetLastError(WSAEFAULT);
    return -1;
  }
  return host::NetParseAddress(Family == AF_INET ? 4 : 6, pszAddrString, static_cast<uint8_t *>(pAddrBuf));
}

PCSTR WINAPI inet_ntop(INT Family, const VOID *pAddr, PSTR pStringBuf, size_t StringBufSize) {
  if (Family != AF_INET && Family != AF_INET6) {
    SetLastError(WSAEAFNOSUPPORT);
    return nullptr;
  }
  if (!pAddr || !pStringBuf ||
      !host::NetFormatAddress(Family == AF_INET ? 4 : 6, static_cast<const uint8_t *>(pAddr), pStringBuf,
                              StringBufSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return pStringBuf;
}
