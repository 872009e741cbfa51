// IP Helper: GetIpAddrTable and GetAdaptersAddresses from the interfaces of the host.
#include <algorithm>
#include <cstring>

#include "iphlpapi.h"
#include "winplat/text.h"
#include "ws2_private.h"

using namespace winplat;
using namespace winplat::ws2;

namespace {

uint32_t Prefix4Mask(int bits) {
  return bits <= 0 ? 0 : bits >= 32 ? 0xffffffffu : ~((1u << (32 - bits)) - 1);
}

bool HasFamily(const host::NetInterface &i, int family) {
  for (const host::NetInterfaceAddress &a : i.addresses)
    if (a.address.family == family) return true;
  return false;
}

// Lays out the adapter list in one buffer: records first, then what they point at.
class Layout {
 public:
  explicit Layout(BYTE *base) : base_(base) {}
  // Reserves |size| bytes aligned to 8; returns where they go (nullptr while only measuring).
  BYTE *Take(size_t size) {
    used_ = (used_ + 7) & ~size_t(7);
    BYTE *at = base_ ? base_ + used_ : nullptr;
    used_ += size;
    return at;
  }
  size_t used() const { return used_; }

 private:
  BYTE *base_;
  size_t used_ = 0;
};

WCHAR *PutWide(Layout &layout, const wstring &text) {
  auto *at = reinterpret_cast<WCHAR *>(layout.Take((text.size() + 1) * sizeof(WCHAR)));
  if (at) {
    std::memcpy(at, text.data(), text.size() * sizeof(WCHAR));
    at[text.size()] = 0;
  }
  return at;
}

void Build(Layout &layout, const std::vector<host::NetInterface> &interfaces, ULONG family, ULONG flags) {
  IP_ADAPTER_ADDRESSES *previous = nullptr;
  for (const host::NetInterface &i : interfaces) {
    bool v4 = HasFamily(i, 4), v6 = HasFamily(i, 6);
    if ((family == AF_INET && !v4) || (family == AF_INET6 && !v6)) continue;
    auto *adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES *>(layout.Take(sizeof(IP_ADAPTER_ADDRESSES)));
    if (adapter) {
      std::memset(adapter, 0, sizeof(*adapter));
      adapter->Length = sizeof(IP_ADAPTER_ADDRESSES);
      adapter->IfIndex = v4 ? i.index : 0;
      adapter->Ipv6IfIndex = v6 ? i.index : 0;
      adapter->Flags = (v4 ? IP_ADAPTER_IPV4_ENABLED : 0) | (v6 ? IP_ADAPTER_IPV6_ENABLED : 0) |
                       (i.multicast ? 0 : IP_ADAPTER_NO_MULTICAST);
      adapter->Mtu = i.mtu;
      adapter->IfType = i.loopback ? IF_TYPE_SOFTWARE_LOOPBACK : i.hardwareLength ? IF_TYPE_ETHERNET_CSMACD
                                                                                    : IF_TYPE_OTHER;
      adapter->OperStatus = i.up && i.running ? IfOperStatusUp : IfOperStatusDown;
      adapter->PhysicalAddressLength = static_cast<ULONG>(i.loopback ? 0 : i.hardwareLength);
      std::memcpy(adapter->PhysicalAddress, i.hardware, adapter->PhysicalAddressLength);
      adapter->Luid.Info.IfType = adapter->IfType;
      adapter->Luid.Info.NetLuidIndex = i.index;
      adapter->ConnectionType = NET_IF_CONNECTION_DEDICATED;
      adapter->Ipv4Metric = adapter->Ipv6Metric = i.loopback ? 75 : 25;
      adapter->TransmitLinkSpeed = adapter->ReceiveLinkSpeed = 1000000000ull;
      if (previous) previous->Next = adapter;
    }
    previous = adapter;
    auto *name = reinterpret_cast<char *>(layout.Take(i.name.size() + 1));
    if (name) {
      std::memcpy(name, i.name.c_str(), i.name.size() + 1);
      adapter->AdapterName = name;
    }
    wstring wide = FromUtf8(i.name);
    WCHAR *friendly = PutWide(layout, (flags & GAA_FLAG_SKIP_FRIENDLY_NAME) ? wstring() : wide);
    WCHAR *description = PutWide(layout, wide);
    WCHAR *suffix = PutWide(layout, wstring());
    if (adapter) {
      adapter->FriendlyName = friendly;
      adapter->Description = description;
      adapter->DnsSuffix = suffix;
    }
    if (flags & GAA_FLAG_SKIP_UNICAST) continue;
    IP_ADAPTER_UNICAST_ADDRESS *last = nullptr;
    for (const host::NetInterfaceAddress &a : i.addresses) {
      if ((family == AF_INET && a.address.family != 4) || (family == AF_INET6 && a.address.family != 6)) continue;
      auto *u = reinterpret_cast<IP_ADAPTER_UNICAST_ADDRESS *>(layout.Take(sizeof(IP_ADAPTER_UNICAST_ADDRESS)));
      int size = a.address.family == 4 ? sizeof(SOCKADDR_IN) : sizeof(SOCKADDR_IN6);
      auto *sa = reinterpret_cast<sockaddr *>(layout.Take(static_cast<size_t>(size)));
      if (!u) continue;
      std::memset(u, 0, sizeof(*u));
      u->Length = sizeof(*u);
      FromHost(a.address, sa, &size);
      u->Address.lpSockaddr = sa;
      u->Address.iSockaddrLength = size;
      bool linkLocal6 = a.address.family == 6 && a.address.bytes[0] == 0xfe && (a.address.bytes[1] & 0xc0) == 0x80;
      u->PrefixOrigin = i.loopback ? IpPrefixOriginWellKnown : IpPrefixOriginManual;
      u->SuffixOrigin = i.loopback ? IpSuffixOriginWellKnown
                        : linkLocal6 ? IpSuffixOriginLinkLayerAddress
                                     : IpSuffixOriginManual;
      u->DadState = IpDadStatePreferred;
      u->ValidLifetime = u->PreferredLifetime = u->LeaseLifetime = 0xffffffff;
      u->OnLinkPrefixLength = static_cast<UINT8>(a.prefixLength);
      if (last) {
        last->Next = u;
      } else {
        adapter->FirstUnicastAddress = u;
      }
      last = u;
    }
  }
}

}  // namespace

ULONG WINAPI GetIpAddrTable(PMIB_IPADDRTABLE pIpAddrTable, PULONG pdwSize, BOOL bOrder) {
  if (!pdwSize) return ERROR_INVALID_PARAMETER;
  std::vector<host::NetInterface> interfaces;
  if (!host::NetInterfaces(&interfaces)) return ERROR_NOT_SUPPORTED;
  std::vector<MIB_IPADDRROW> rows;
  for (const host::NetInterface &i : interfaces) {
    bool first = true;
    for (const host::NetInterfaceAddress &a : i.addresses) {
      if (a.address.family != 4) continue;
      MIB_IPADDRROW row = {};
      std::memcpy(&row.dwAddr, a.address.bytes, 4);
      row.dwIndex = i.index;
      row.dwMask = htonl(Prefix4Mask(a.prefixLength));
      row.dwBCastAddr = 1;
      row.dwReasmSize = 0xffff;
      row.wType = first ? MIB_IPADDR_PRIMARY : 0;
      first = false;
      rows.push_back(row);
    }
  }
  if (bOrder) {
    std::stable_sort(rows.begin(), rows.end(), [](const MIB_IPADDRROW &a, const MIB_IPADDRROW &b) {
      return ntohl(a.dwAddr) < ntohl(b.dwAddr);
    });
  }
  ULONG needed = static_cast<ULONG>(offsetof(MIB_IPADDRTABLE, table) + rows.size() * sizeof(MIB_IPADDRROW));
  if (!pIpAddrTable || *pdwSize < needed) {
    *pdwSize = needed;
    return ERROR_INSUFFICIENT_BUFFER;
  }
  pIpAddrTable->dwNumEntries = static_cast<DWORD>(rows.size());
  if (!rows.empty()) std::memcpy(pIpAddrTable->table, rows.data(), rows.size() * sizeof(MIB_IPADDRROW));
  return NO_ERROR;
}

ULONG WINAPI GetAdaptersAddresses(ULONG Family, ULONG Flags, PVOID Reserved, PIP_ADAPTER_ADDRESSES AdapterAddresses,
                                  PULONG SizePointer) {
  if (!SizePointer || Reserved) return ERROR_INVALID_PARAMETER;
  if (Family != AF_UNSPEC && Family != AF_INET && Family != AF_INET6) return ERROR_INVALID_PARAMETER;
  std::vector<host::NetInterface> interfaces;
  if (!host::NetInterfaces(&interfaces)) return ERROR_NOT_SUPPORTED;
  Layout measure(nullptr);
  Build(measure, interfaces, Family, Flags);
  if (measure.used() == 0) return ERROR_NO_DATA;
  ULONG needed = static_cast<ULONG>(measure.used());
  if (!AdapterAddresses || *SizePointer < needed) {
    *SizePointer = needed;
    return ERROR_BUFFER_OVERFLOW;
  }
  Layout fill(reinterpret_cast<BYTE *>(AdapterAddresses));
  Build(fill, interfaces, Family, Flags);
  return NO_ERROR;
}
