// The computer's own network side for discovery: local IPv4 addresses, its host address and
// whether its first adapter is IPv6-only.
#include <vector>

#include "iphlpapi.h"
#include "net_search.h"
#include "winsock2.h"
#include "ws2tcpip.h"

int GetLocalIpv4Addresses(WCHAR (&out)[kMaxLocalAddresses][16]) {
  ULONG size = 0;
  if (GetIpAddrTable(nullptr, &size, TRUE) != ERROR_INSUFFICIENT_BUFFER || size == 0) return 0;
  std::vector<BYTE> buffer(size);
  auto *table = reinterpret_cast<PMIB_IPADDRTABLE>(buffer.data());
  if (GetIpAddrTable(table, &size, TRUE) != NO_ERROR) return 0;
  int count = 0;
  // The first rows of the table, the loopback row among them.
  for (DWORD row = 0; row < table->dwNumEntries && row < DWORD(kMaxLocalAddresses); ++row) {
    const BYTE *a = reinterpret_cast<const BYTE *>(&table->table[row].dwAddr);
    WCHAR text[16];
    swprintf(text, 16, TEXT("%d.%d.%d.%d"), a[0], a[1], a[2], a[3]);
    if (WideView(text) == TEXT("127.0.0.1")) continue;
    CopyToField(out[count++], text);
  }
  return count;
}

void GetLocalHostAddress(WCHAR (&out)[128]) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
  char name[256];
  if (gethostname(name, sizeof(name)) == 0) {
    hostent *entry = gethostbyname(name);
    if (entry && entry->h_addrtype == AF_INET && entry->h_addr_list[0]) {
      char text[INET_ADDRSTRLEN];
      if (inet_ntop(AF_INET, entry->h_addr_list[0], text, sizeof(text))) CopyToField(out, WidenUtf8(text));
    }
  }
  WSACleanup();
}

bool IsIpv6OnlyAdapter() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 0), &data) != 0) return false;
  bool result = false;
  ULONG size = 0;
  if (GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, nullptr, &size) == ERROR_BUFFER_OVERFLOW) {
    std::vector<BYTE> buffer(size);
    auto *adapters = reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.data());
    if (GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, adapters, &size) != NO_ERROR) {
      result = true;
    } else {
      bool ipv4 = adapters->Flags & IP_ADAPTER_IPV4_ENABLED;
      bool ipv6 = adapters->Flags & IP_ADAPTER_IPV6_ENABLED;
      result = !ipv4 && (ipv6 || adapters->IfIndex == 0);
    }
  }
  WSACleanup();
  return result;
}
