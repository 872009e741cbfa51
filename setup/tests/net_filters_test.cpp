// The discovery run's filters and naming over found-printer lists, and the IPv6 address test.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "net_search.h"

namespace {

NetPrinterList Finds(std::initializer_list<const WCHAR *> addresses) {
  NetPrinterList list;
  for (const WCHAR *a : addresses) list.push_back(MakeNetPrinterInfo(TEXT("M"), a, TEXT("")));
  return list;
}

std::vector<WideString> Addresses(const NetPrinterList &list) {
  std::vector<WideString> out;
  for (const NetPrinterInfo &i : list) out.push_back(i.szAddress);
  return out;
}

TEST(DiscoveryFilters, DuplicateAddressesKeepTheFirstFind) {
  NetPrinterList list = Finds({TEXT("10.0.0.5"), TEXT("10.0.0.6"), TEXT("10.0.0.5"), TEXT("10.0.0.50")});
  list[0].szPrinterNameOrPort[0] = TEXT('a');
  list[2].szPrinterNameOrPort[0] = TEXT('b');
  RemoveDuplicateAddresses(list);
  EXPECT_EQ((std::vector<WideString>{TEXT("10.0.0.5"), TEXT("10.0.0.6"), TEXT("10.0.0.50")}), Addresses(list));
  EXPECT_EQ(TEXT('a'), list[0].szPrinterNameOrPort[0]);
}

TEST(DiscoveryFilters, PrefixIsCutBeforeTheSecondDot) {
  static const struct {
    const WCHAR *address, *prefix;
  } cases[] = {
      {TEXT("192.168.1.20"), TEXT("192.168")}, {TEXT("169.254.3.4"), TEXT("169.254")},
      {TEXT("10.1"), TEXT("10.1")},            {TEXT("fd00::1"), TEXT("fd00::1")},
      {TEXT(""), TEXT("")},
  };
  for (const auto &c : cases) EXPECT_EQ(WideString(c.prefix), AddressPrefix(c.address));
}

TEST(DiscoveryFilters, LinkLocalFindsMustAnswerAPing) {
  const std::set<WideString> answering = {TEXT("169.254.9.1"), TEXT("10.0.0.7")};
  static const struct {
    const char *what;
    const WCHAR *localPrefix;
    bool ipv6Only;
    std::vector<WideString> kept;
    std::vector<WideString> pinged;
  } cases[] = {
      {"routable computer: only link-local finds are pinged", TEXT("10.0"), false,
       {TEXT("10.0.0.7"), TEXT("10.0.0.8"), TEXT("169.254.9.1")},
       {TEXT("169.254.9.1"), TEXT("169.254.9.2")}},
      {"link-local computer: every find is pinged", TEXT("169.254"), false,
       {TEXT("10.0.0.7"), TEXT("169.254.9.1")},
       {TEXT("10.0.0.7"), TEXT("10.0.0.8"), TEXT("169.254.9.1"), TEXT("169.254.9.2")}},
      {"IPv6-only adapter: nothing is pinged", TEXT("10.0"), true,
       {TEXT("10.0.0.7"), TEXT("10.0.0.8"), TEXT("169.254.9.1"), TEXT("169.254.9.2")},
       {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    NetPrinterList list = Finds({TEXT("10.0.0.7"), TEXT("10.0.0.8"), TEXT("169.254.9.1"), TEXT("169.254.9.2")});
    std::vector<WideString> pinged;
    DropSilentLinkLocal(list, c.localPrefix, c.ipv6Only, [&](LPCWSTR host) {
      pinged.push_back(host);
      return answering.count(host) > 0;
    });
    EXPECT_EQ(c.kept, Addresses(list));
    EXPECT_EQ(c.pinged, pinged);
  }
}

TEST(DiscoveryFilters, UniquePrinterNamesGoAboveInstalledOnes) {
  static const struct {
    const char *what;
    std::vector<WideString> installed;
    int counter;
    const WCHAR *name;
    int after;
  } cases[] = {
      {"no printers", {}, 0, TEXT("M 0000"), 0},
      {"a numbered printer raises the counter", {TEXT("M 0003"), TEXT("M Fax")}, 0, TEXT("M 0004"), 4},
      {"a counter above it stays", {TEXT("M 0003"), TEXT("M Fax")}, 7, TEXT("M 0007"), 7},
      {"the name itself is not longer than the base", {TEXT("M")}, 0, TEXT("M 0000"), 0},
      {"the base anywhere in the name", {TEXT("Copy of M 0012")}, 2, TEXT("M 0013"), 13},
      {"other printers", {TEXT("Other 0099")}, 1, TEXT("M 0001"), 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    int counter = c.counter;
    EXPECT_EQ(WideString(c.name), MakeUniquePrinterNameFrom(c.installed, TEXT("M"), counter));
    EXPECT_EQ(c.after, counter);
  }

  // Three finds of one run on a computer without printers of the model.
  NetPrinterList list = Finds({TEXT("10.0.0.1"), TEXT("10.0.0.2"), TEXT("10.0.0.3")});
  std::vector<WideString> none;
  NameFoundPrinters(list, [&](const WideString &base, int &counter) {
    return MakeUniquePrinterNameFrom(none, base, counter);
  });
  EXPECT_EQ(WideString(TEXT("M 0000")), list[0].szName);
  EXPECT_EQ(WideString(TEXT("M 0001")), list[1].szName);
  EXPECT_EQ(WideString(TEXT("M 0002")), list[2].szName);
}

TEST(DiscoveryFilters, Ipv6AddressTest) {
  static const struct {
    const WCHAR *text;
    bool valid;
  } cases[] = {
      {TEXT("fe80::1"), true},
      {TEXT("FD00:0:0:0:0:0:0:20"), true},
      {TEXT("::1"), true},
      {TEXT("2001:db8::"), true},
      {TEXT("::ffff:192.168.1.20"), true},
      {TEXT("1:2:3:4:5:6:7:8:9"), true},  // eight colons, and the patterns match anywhere
      {TEXT("1:2:3:4:5:6:7:8:9:0"), false},  // nine colons
      {TEXT("192.168.1.20"), false},
      {TEXT(""), false},
      {TEXT("fe80::1%3"), false},
      {TEXT("printer.local"), false},
      {TEXT("12345"), false},
      {TEXT("1:2"), false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(NarrowUtf8(c.text));
    EXPECT_EQ(c.valid, IsValidIpAddress(c.text));
  }
  EXPECT_FALSE(IsValidIpAddress(nullptr));
}

}  // namespace
