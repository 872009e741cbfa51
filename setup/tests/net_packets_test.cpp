// Discovery packets byte for byte, and the reply checks over good, malformed and hostile replies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_replies.h"
#include "net_packets.h"

namespace {

using netdevice::Bytes;

TEST(DiscoveryPackets, RequestsAreTheFixedBytes) {
  const std::string slp(reinterpret_cast<const char *>(SlpAttrRqstPacket), sizeof(SlpAttrRqstPacket));
  EXPECT_EQ(std::string("\x02\x06\x00\x00\x38\x20\x00\x00\x00\x00\x31\xCC\x00\x02"
                        "en\x00\x00\x00\x17service:printer:raw-tcp\x00\x07"
                        "DEFAULT\x00\x00\x00\x00",
                        56),
            slp);

  static const struct {
    const char *what;
    const BYTE *oid;
    Bytes expected;
  } cases[] = {
      {"sysObjectID", kSysObjectIdOid,
       {0x30, 0x26, 0x02, 0x01, 0x00, 0x04, 0x06, 'p',  'u',  'b',  'l',  'i',  'c',  0xA0,
        0x19, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x0E, 0x30, 0x0C,
        0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x02, 0x00, 0x05, 0x00}},
      {"sysName", kSysNameOid,
       {0x30, 0x26, 0x02, 0x01, 0x00, 0x04, 0x06, 'p',  'u',  'b',  'l',  'i',  'c',  0xA0,
        0x19, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x0E, 0x30, 0x0C,
        0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x05, 0x00, 0x05, 0x00}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const BYTE(&oid)[8] = *reinterpret_cast<const BYTE(*)[8]>(c.oid);
    EXPECT_EQ(c.expected, BuildSnmpGetRequest("public", oid));
    EXPECT_EQ(c.expected, Bytes(SnmpGetRequestPacket[c.oid == kSysNameOid], SnmpGetRequestPacket[c.oid == kSysNameOid] + 40));
    EXPECT_EQ(c.expected, BuildSnmpGetRequest(kDefaultSnmpCommunity, oid));
    // A community the packet cannot carry falls back to the default.
    EXPECT_EQ(c.expected, BuildSnmpGetRequest("bad community", oid));
  }
  // Another community: the lengths follow it, and the device understands the request.
  std::vector<BYTE> request = BuildSnmpGetRequest("lab", kSysNameOid);
  ASSERT_EQ(37u, request.size());
  EXPECT_EQ(0x23, request[1]);
  netdevice::SnmpRequest parsed;
  ASSERT_TRUE(netdevice::ParseSnmpGetRequest(Bytes(request.begin(), request.end()), &parsed));
  EXPECT_EQ("lab", parsed.community);
  EXPECT_EQ(netdevice::kSysNameOid, parsed.oid);
}

TEST(DiscoveryPackets, EchoRequestCarriesItsChecksum) {
  IcmpEchoPacket p = BuildIcmpEchoPacket(0x1234, 0xBEEF);
  const BYTE *bytes = reinterpret_cast<const BYTE *>(&p);
  EXPECT_EQ(8, bytes[0]);
  EXPECT_EQ(0, bytes[1]);
  EXPECT_EQ(0x34, bytes[4]);  // machine byte order
  EXPECT_EQ(0xEF, bytes[6]);
  for (int i = 8; i < 40; ++i) EXPECT_EQ(0x45, bytes[i]);
  EXPECT_EQ(0, InternetChecksum(bytes, sizeof(p)));
  // RFC 1071's example bytes sum to 0xddf2 as big-endian words, 0xf2dd as little-endian ones.
  const BYTE sample[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
  EXPECT_EQ(WORD(~0xf2dd), InternetChecksum(sample, sizeof(sample)));
}

// An IPv4 packet as a raw socket hands it over: header, then the ICMP message.
Bytes IpPacket(const BYTE source[4], BYTE type, WORD identifier, WORD sequence, int headerWords = 5) {
  IcmpEchoPacket icmp = BuildIcmpEchoPacket(identifier, sequence);
  icmp.type = type;
  icmp.checksum = 0;
  icmp.checksum = InternetChecksum(reinterpret_cast<const BYTE *>(&icmp), sizeof(icmp));
  size_t header = size_t(headerWords) * 4;
  Bytes p(header, 0);
  p[0] = static_cast<BYTE>(0x40 | headerWords);
  size_t total = header + sizeof(icmp);
  p[2] = static_cast<BYTE>(total >> 8);
  p[3] = static_cast<BYTE>(total);
  p[8] = 64;
  p[9] = 1;
  std::memcpy(&p[12], source, 4);
  const BYTE *m = reinterpret_cast<const BYTE *>(&icmp);
  p.insert(p.end(), m, m + sizeof(icmp));
  return p;
}

TEST(DiscoveryPackets, OnlyOurEchoReplyFromThePingedHostCounts) {
  const BYTE host[4] = {169, 254, 7, 7}, other[4] = {169, 254, 7, 8};
  Bytes good = IpPacket(host, 0, 0x1234, 0x0042);
  Bytes corrupt = good;
  corrupt[30] ^= 0xff;
  Bytes withOptions = IpPacket(host, 0, 0x1234, 0x0042, 6);
  struct Case {
    const char *what;
    Bytes packet;
    bool counts;
  };
  const Case cases[] = {
      {"our reply", good, true},
      {"our reply after IP options", withOptions, true},
      {"another host's reply", IpPacket(other, 0, 0x1234, 0x0042), false},
      {"our own request", IpPacket(host, 8, 0x1234, 0x0042), false},
      {"destination unreachable", IpPacket(host, 3, 0x1234, 0x0042), false},
      {"another identifier", IpPacket(host, 0, 0x1235, 0x0042), false},
      {"another sequence", IpPacket(host, 0, 0x1234, 0x0043), false},
      {"a bad checksum", corrupt, false},
      {"cut after the IP header", Bytes(good.begin(), good.begin() + 24), false},
      {"nothing", Bytes(), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.counts, IsEchoReplyFor(c.packet.data(), c.packet.size(), host, 0x1234, 0x0042));
  }
}

TEST(DiscoveryReplies, VendorObjectIdInTheDeviceEncoding) {
  netdevice::DeviceIdentity device;
  netdevice::SnmpRequest request{"public", 0, netdevice::kSysObjectIdOid};
  Bytes good = netdevice::AnswerSnmp(device, request);
  ASSERT_EQ(58u, good.size());
  EXPECT_TRUE(IsVendorSysObjectId(good.data(), good.size(), "public"));
  // The first 57 bytes hold everything the test looks at; one byte fewer is too short.
  netdevice::DeviceIdentity bare = device;
  bare.sysObjectId = netdevice::EncodeOid("1.3.6.1.4.1.57218.1");
  Bytes exact = netdevice::AnswerSnmp(bare, request);
  ASSERT_EQ(57u, exact.size());
  EXPECT_TRUE(IsVendorSysObjectId(exact.data(), exact.size(), "public"));
  EXPECT_FALSE(IsVendorSysObjectId(exact.data(), exact.size() - 1, "public"));

  // Another community moves every position after it.
  netdevice::DeviceIdentity lab = device;
  lab.community = "lab-7";
  Bytes labReply = netdevice::AnswerSnmp(lab, {"lab-7", 0, netdevice::kSysObjectIdOid});
  EXPECT_TRUE(IsVendorSysObjectId(labReply.data(), labReply.size(), "lab-7"));
  EXPECT_FALSE(IsVendorSysObjectId(labReply.data(), labReply.size(), "public"));
  EXPECT_FALSE(IsVendorSysObjectId(good.data(), good.size(), "lab-7"));

  for (const netdevice::HostileReply &r : netdevice::HostileSnmpReplies(device, request)) {
    SCOPED_TRACE(r.name);
    EXPECT_FALSE(IsVendorSysObjectId(r.bytes.data(), r.bytes.size(), "public"));
  }
}

TEST(DiscoveryReplies, SysNameOfAWellFormedResponse) {
  netdevice::DeviceIdentity device;
  const std::string model = "TAMREL QUIVENT lumora 4K90MF";
  netdevice::SnmpRequest request{"public", 0, netdevice::kSysNameOid};
  Bytes good = netdevice::AnswerSnmp(device, request);
  std::string_view sysName;
  ASSERT_TRUE(ParseSysNameReply(good.data(), good.size(), "public", &sysName));
  EXPECT_EQ(device.sysName, sysName);
  EXPECT_TRUE(SysNameReplyMatches(good.data(), good.size(), model.size(), "lumora 4K90MF"));
  EXPECT_FALSE(SysNameReplyMatches(good.data(), good.size(), model.size(), "LUMORA 4K90MF"));  // case counts
  // A standard agent's encoding is read as well.
  Bytes shortest = netdevice::BuildSnmpResponse("public", 0, netdevice::kSysNameOid, 0x04,
                                                Bytes(device.sysName.begin(), device.sysName.end()), 0, false);
  ASSERT_TRUE(ParseSysNameReply(shortest.data(), shortest.size(), "public", &sysName));
  EXPECT_EQ(device.sysName, sysName);
  // Only the reply's last model-length bytes are looked at.
  netdevice::DeviceIdentity longName = device;
  longName.sysName = "lumora 4K90MF in the office on the second floor";
  Bytes far = netdevice::AnswerSnmp(longName, request);
  EXPECT_FALSE(SysNameReplyMatches(far.data(), far.size(), model.size(), "lumora 4K90MF"));

}

TEST(DiscoveryReplies, SlpAttributeListOfAWellFormedReply) {
  netdevice::DeviceIdentity device;
  Bytes good = netdevice::BuildSlpAttrReply(0x31CC, "en", netdevice::SlpAttributeList(device));
  ASSERT_GE(good.size(), 100u);
  std::string_view attributes;
  ASSERT_TRUE(ParseSlpAttrReply(good.data(), good.size(), &attributes));
  std::string mdl, name, address;
  EXPECT_EQ(13u, GetSlpAttribute(attributes, "MDL:", mdl, ';'));
  EXPECT_EQ("lumora 4K90MF", mdl);
  EXPECT_EQ(13u, GetSlpAttribute(attributes, "(printer-name=", name, ')'));
  EXPECT_EQ("lumora-4K90MF", name);
  EXPECT_EQ(12u, GetSlpAddressAttribute(attributes, "x-ip-addr=", address));
  EXPECT_EQ("192.168.1.20", address);
}

// The searchers' filters over the device's own replies and its hostile table, as datagrams of at
// most 1024 bytes reach them.
TEST(DiscoveryReplies, SlpFindsOfTheModelOnly) {
  netdevice::DeviceIdentity device;
  device.address = "fd00::20";
  const WideString mdl = TEXT("LUMORA 4k90mf");  // compared without case
  Bytes good = netdevice::BuildSlpAttrReply(0x31CC, "en", netdevice::SlpAttributeList(device));
  std::string printerName, address;
  std::string_view attributes;
  ASSERT_TRUE(AcceptSlpReply(good.data(), good.size(), 100, mdl, &printerName, &attributes));
  EXPECT_EQ("lumora-4K90MF", printerName);
  ASSERT_TRUE(SlpFindAddress(attributes, &address));
  EXPECT_EQ("fd00::20", address);
  EXPECT_FALSE(AcceptSlpReply(good.data(), good.size(), 100, TEXT("lumora 4K90"), &printerName, &attributes));

  // The smallest replies: 99 bytes fail over IPv4, 69 over IPv6, whatever they hold.
  for (size_t size : {size_t(69), size_t(70), size_t(99), size_t(100)}) {
    SCOPED_TRACE(size);
    std::string head = "(printer-name=p),(MDL:lumora 4K90MF;)";
    head += ",(z=" + std::string(size - 21 - head.size() - 5, 'z') + ")";
    Bytes reply = netdevice::BuildSlpAttrReply(0x31CC, "en", head);
    ASSERT_EQ(size, reply.size());
    EXPECT_EQ(size >= 100, AcceptSlpReply(reply.data(), reply.size(), 100, mdl, &printerName, &attributes));
    EXPECT_EQ(size >= 70, AcceptSlpReply(reply.data(), reply.size(), 70, mdl, &printerName, &attributes));
  }

  for (const netdevice::HostileReply &r : netdevice::HostileSlpReplies(device, 0x31CC)) {
    SCOPED_TRACE(r.name);
    size_t size = r.bytes.size() < 1024 ? r.bytes.size() : 1024;
    bool v4 = AcceptSlpReply(r.bytes.data(), size, 100, mdl, &printerName, &attributes);
    bool v6 = AcceptSlpReply(r.bytes.data(), size, 70, mdl, &printerName, &attributes) &&
              SlpFindAddress(attributes, &address);
    EXPECT_FALSE(v6);
    EXPECT_EQ(r.ipv6Only, v4);
  }
}

TEST(DiscoveryReplies, SysNameFindsOfTheModelOnly) {
  netdevice::DeviceIdentity device;
  const size_t model = std::string("TAMREL QUIVENT lumora 4K90MF").size();
  netdevice::SnmpRequest request{"public", 0, netdevice::kSysNameOid};
  Bytes good = netdevice::AnswerSnmp(device, request);
  EXPECT_TRUE(AcceptSysNameReply(good.data(), good.size(), "public", model, "lumora 4K90MF"));
  EXPECT_FALSE(AcceptSysNameReply(good.data(), good.size(), "public", model, "lumora 4K90"  "X"));
  for (const netdevice::HostileReply &r : netdevice::HostileSnmpReplies(device, request)) {
    SCOPED_TRACE(r.name);
    size_t size = r.bytes.size() < 1024 ? r.bytes.size() : 1024;
    bool accepted = AcceptSysNameReply(r.bytes.data(), size, "public", model, "lumora 4K90MF");
    EXPECT_FALSE(accepted);
  }
}

TEST(DiscoveryReplies, SlpAttributeWindows) {
  static const struct {
    const char *what;
    const char *list;
    const char *key;
    char terminator;
    size_t window;
    size_t length;
    const char *value;
  } cases[] = {
      {"value up to its terminator", "(a=1),(MDL:abc;x)", "MDL:", ';', 32, 3, "abc"},
      {"first occurrence", "MDL:one;MDL:two;", "MDL:", ';', 32, 3, "one"},
      {"31 characters fit", "MDL:1234567890123456789012345678901;", "MDL:", ';', 32, 31, "1234567890123456789012345678901"},
      {"32 characters do not", "MDL:12345678901234567890123456789012;", "MDL:", ';', 32, 0, "unchanged"},
      {"no terminator before the end", "MDL:abc", "MDL:", ';', 32, 0, "unchanged"},
      {"no key", "(printer-name=x)", "MDL:", ';', 32, 0, "unchanged"},
      {"empty value", "(printer-name=)", "(printer-name=", ')', 32, 0, ""},
      {"address window of 256", "x-ip-addr=fd00::20)", "x-ip-addr=", ')', 256, 8, "fd00::20"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::string out = "unchanged";
    EXPECT_EQ(c.length, GetSlpAttribute(c.list, c.key, out, c.terminator, c.window));
    EXPECT_EQ(c.value, out);
  }
}

}  // namespace
