// GetIpAddrTable and GetAdaptersAddresses over the interfaces of a network namespace.
#include <string>
#include <vector>

#include "iphlpapi.h"
#include "ws2_test_support.h"

namespace {

std::string Text4(DWORD address) {
  char text[INET_ADDRSTRLEN];
  return inet_ntop(AF_INET, &address, text, sizeof(text));
}

// Two interfaces beside the loopback one: d0 with IPv4 only, d1 with an IPv4 address below d0's
// and an IPv6 address.
class IpHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WS2_ISOLATE_NETWORK("ip link add d0 type bridge && ip link add d1 type bridge && "
                                 "sysctl -q -w net.ipv6.conf.d0.disable_ipv6=1 && ip addr add 192.168.5.1/24 dev d0 && ip addr add 10.1.0.9/16 dev d1 && "
                                 "ip -6 addr add fd00::9/64 dev d1 nodad && ip link set d0 up && ip link set d1 up");
  }
  std::vector<BYTE> Table(BOOL order) {
    ULONG size = 0;
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetIpAddrTable(nullptr, &size, order));
    EXPECT_EQ(4u + 3 * sizeof(MIB_IPADDRROW), size);
    std::vector<BYTE> buffer(size);
    EXPECT_EQ(DWORD(NO_ERROR), GetIpAddrTable(reinterpret_cast<PMIB_IPADDRTABLE>(buffer.data()), &size, order));
    return buffer;
  }
  wintest::TestRoot root_;
};

TEST_F(IpHelperTest, AddressTableListsLoopbackLastAndSortsOnRequest) {
  static const struct {
    BOOL order;
    const char *rows[3];
  } cases[] = {
      {FALSE, {"192.168.5.1", "10.1.0.9", "127.0.0.1"}},
      {TRUE, {"10.1.0.9", "127.0.0.1", "192.168.5.1"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.order ? "sorted" : "interface order");
    std::vector<BYTE> buffer = Table(c.order);
    auto *table = reinterpret_cast<PMIB_IPADDRTABLE>(buffer.data());
    ASSERT_EQ(3u, table->dwNumEntries);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.rows[i], Text4(table->table[i].dwAddr));
  }
  std::vector<BYTE> buffer = Table(FALSE);
  auto *table = reinterpret_cast<PMIB_IPADDRTABLE>(buffer.data());
  EXPECT_EQ("255.255.255.0", Text4(table->table[0].dwMask));
  EXPECT_EQ("255.255.0.0", Text4(table->table[1].dwMask));
  EXPECT_EQ("255.0.0.0", Text4(table->table[2].dwMask));
  EXPECT_EQ(1u, table->table[0].dwBCastAddr);
  EXPECT_NE(table->table[0].dwIndex, table->table[1].dwIndex);

  EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetIpAddrTable(nullptr, nullptr, FALSE));
}

TEST_F(IpHelperTest, AdaptersCarryTheirFamiliesAndAddresses) {
  static const struct {
    ULONG family;
    std::vector<std::string> names;
  } cases[] = {
      {AF_UNSPEC, {"d0", "d1", "lo"}},
      {AF_INET, {"d0", "d1", "lo"}},
      {AF_INET6, {"d1", "lo"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.family);
    ULONG size = 0;
    ASSERT_EQ(DWORD(ERROR_BUFFER_OVERFLOW), GetAdaptersAddresses(c.family, 0, nullptr, nullptr, &size));
    std::vector<BYTE> buffer(size);
    auto *first = reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.data());
    ULONG small = size - 1;
    ASSERT_EQ(DWORD(ERROR_BUFFER_OVERFLOW), GetAdaptersAddresses(c.family, 0, nullptr, first, &small));
    EXPECT_EQ(size, small);
    ASSERT_EQ(DWORD(NO_ERROR), GetAdaptersAddresses(c.family, 0, nullptr, first, &size));
    std::vector<std::string> names;
    for (auto *a = first; a; a = a->Next) {
      names.push_back(a->AdapterName);
      EXPECT_EQ(sizeof(IP_ADAPTER_ADDRESSES), a->Length);
      bool v4 = a->Flags & IP_ADAPTER_IPV4_ENABLED, v6 = a->Flags & IP_ADAPTER_IPV6_ENABLED;
      EXPECT_EQ(v4, a->IfIndex != 0);
      EXPECT_EQ(v6, a->Ipv6IfIndex != 0);
      for (auto *u = a->FirstUnicastAddress; u; u = u->Next) {
        int family = u->Address.lpSockaddr->sa_family;
        if (c.family != AF_UNSPEC) {
          EXPECT_EQ(int(c.family), family);
        }
        EXPECT_TRUE(family == AF_INET ? v4 : v6);
      }
    }
    EXPECT_EQ(c.names, names);
  }

  ULONG size = 0;
  GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, nullptr, &size);
  std::vector<BYTE> buffer(size);
  auto *first = reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.data());
  ASSERT_EQ(DWORD(NO_ERROR), GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, first, &size));
  // d0: IPv4 only.
  EXPECT_EQ(DWORD(IP_ADAPTER_IPV4_ENABLED), first->Flags & (IP_ADAPTER_IPV4_ENABLED | IP_ADAPTER_IPV6_ENABLED));
  ASSERT_NE(nullptr, first->FirstUnicastAddress);
  EXPECT_EQ(24, first->FirstUnicastAddress->OnLinkPrefixLength);
  EXPECT_EQ(std::u16string(u"d0"), std::u16string(first->FriendlyName));
  // The loopback adapter comes last.
  auto *last = first;
  while (last->Next) last = last->Next;
  EXPECT_EQ(ULONG(IF_TYPE_SOFTWARE_LOOPBACK), last->IfType);

  EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetAdaptersAddresses(7, 0, nullptr, nullptr, &size));
}

TEST(IpHelperEmpty, NoAdapterOfTheFamily) {
  WS2_ISOLATE_NETWORK("sysctl -q -w net.ipv6.conf.lo.disable_ipv6=1");
  wintest::TestRoot root;
  ULONG size = 0;
  EXPECT_EQ(DWORD(ERROR_NO_DATA), GetAdaptersAddresses(AF_INET6, 0, nullptr, nullptr, &size));
}

}  // namespace
