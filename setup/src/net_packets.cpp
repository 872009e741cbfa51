// Discovery packets and reply checks: SLPv2, SNMPv1 (BER) and ICMP echo.
#include "net_packets.h"

#include <cstring>

#include "winsock2.h"
#include "ws2tcpip.h"

const BYTE SlpAttrRqstPacket[56] = {
    0x02, 0x06, 0x00, 0x00, 0x38, 0x20, 0x00, 0x00, 0x00, 0x00, 0x31, 0xCC, 0x00, 0x02, 'e', 'n',
    0x00, 0x00, 0x00, 0x17, 's',  'e',  'r',  'v',  'i',  'c',  'e',  ':',  'p',  'r',  'i', 'n',
    't',  'e',  'r',  ':',  'r',  'a',  'w',  '-',  't',  'c',  'p',  0x00, 0x07, 'D',  'E', 'F',
    'A',  'U',  'L',  'T',  0x00, 0x00, 0x00, 0x00,
};

const BYTE kSysObjectIdOid[8] = {0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x02, 0x00};
const BYTE kSysNameOid[8] = {0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x05, 0x00};
const char kDefaultSnmpCommunity[] = "public";

const BYTE SnmpGetRequestPacket[2][40] = {
    {0x30, 0x26, 0x02, 0x01, 0x00, 0x04, 0x06, 'p',  'u',  'b',  'l',  'i',  'c',  0xA0,
     0x19, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x0E, 0x30, 0x0C,
     0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x02, 0x00, 0x05, 0x00},
    {0x30, 0x26, 0x02, 0x01, 0x00, 0x04, 0x06, 'p',  'u',  'b',  'l',  'i',  'c',  0xA0,
     0x19, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x0E, 0x30, 0x0C,
     0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x05, 0x00, 0x05, 0x00},
};

namespace {

// BER content of 1.3.6.1.4.1.57218.1, the maker's enterprise arc.
const BYTE kVendorPrefix[9] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x83, 0xBF, 0x02, 0x01};
constexpr WORD kSlpXid = 0x31CC;

size_t Word16(const BYTE *p) { return (size_t(p[0]) << 8) | p[1]; }

// A bounded BER reader over one datagram.
class Ber {
 public:
  Ber(const BYTE *data, size_t size) : p_(data), end_(data + size) {}
  // Reads a tag and a definite length whose content fits; |content| is the reader of it.
  bool Enter(BYTE tag, Ber *content) {
    if (end_ - p_ < 2 || *p_ != tag) return false;
    const BYTE *q = p_ + 1;
    size_t length = *q++;
    if (length & 0x80) {
      size_t bytes = length & 0x7f;
      if (bytes == 0 || bytes > 2 || size_t(end_ - q) < bytes) return false;
      length = 0;
      for (size_t i = 0; i < bytes; ++i) length = (length << 8) | *q++;
    }
    if (size_t(end_ - q) < length) return false;
    *content = Ber(q, length);
    p_ = q + length;
    return true;
  }
  bool Integer(long *value) {
    Ber content(nullptr, 0);
    if (!Enter(0x02, &content) || content.size() == 0 || content.size() > 4) return false;
    long v = (content.p_[0] & 0x80) ? -1 : 0;
    for (const BYTE *b = content.p_; b < content.end_; ++b) v = (v << 8) | *b;
    *value = v;
    return true;
  }
  bool Bytes(BYTE tag, std::string_view *out) {
    Ber content(nullptr, 0);
    if (!Enter(tag, &content)) return false;
    *out = std::string_view(reinterpret_cast<const char *>(content.p_), content.size());
    return true;
  }
  bool AtEnd() const { return p_ == end_; }
  size_t size() const { return size_t(end_ - p_); }

 private:
  const BYTE *p_;
  const BYTE *end_;
};

}  // namespace

bool IsUsableSnmpCommunity(std::string_view community) {
  if (community.empty() || community.size() > 64) return false;
  for (char c : community)
    if (c < 0x21 || c > 0x7e) return false;
  return true;
}

std::vector<BYTE> BuildSnmpGetRequest(std::string_view community, const BYTE (&oid)[8]) {
  if (!IsUsableSnmpCommunity(community)) community = kDefaultSnmpCommunity;
  if (community == kDefaultSnmpCommunity) {
    const BYTE *stored = SnmpGetRequestPacket[std::memcmp(oid, kSysNameOid, 8) == 0 ? 1 : 0];
    if (std::memcmp(stored + 30, oid, 8) == 0) return std::vector<BYTE>(stored, stored + 40);
  }
  std::vector<BYTE> packet = {0x30, static_cast<BYTE>(32 + community.size()), 0x02, 0x01, 0x00, 0x04,
                              static_cast<BYTE>(community.size())};
  packet.insert(packet.end(), community.begin(), community.end());
  const BYTE pdu[] = {0xA0, 0x19, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x02, 0x01,
                      0x00, 0x30, 0x0E, 0x30, 0x0C, 0x06, 0x08};
  packet.insert(packet.end(), pdu, pdu + sizeof(pdu));
  packet.insert(packet.end(), oid, oid + 8);
  packet.push_back(0x05);
  packet.push_back(0x00);
  return packet;
}

WORD InternetChecksum(const BYTE *data, size_t size) {
  unsigned long sum = 0;
  size_t i = 0;
  for (; i + 1 < size; i += 2) {
    WORD w;
    std::memcpy(&w, data + i, 2);
    sum += w;
  }
  if (i < size) sum += data[i];
  sum = (sum >> 16) + (sum & 0xffff);
  sum += sum >> 16;
  return static_cast<WORD>(~sum);
}

IcmpEchoPacket BuildIcmpEchoPacket(WORD identifier, WORD sequence) {
  IcmpEchoPacket p = {};
  p.type = 8;
  p.code = 0;
  p.identifier = identifier;
  p.sequence = sequence;
  std::memset(p.data, 0x45, sizeof(p.data));
  p.checksum = InternetChecksum(reinterpret_cast<const BYTE *>(&p), sizeof(p));
  return p;
}

bool IsEchoReplyFor(const BYTE *packet, size_t size, const BYTE *source, WORD identifier, WORD sequence) {
  if (!packet || size < 20 || (packet[0] >> 4) != 4) return false;
  size_t header = size_t(packet[0] & 0x0f) * 4;
  size_t total = Word16(packet + 2);
  if (header < 20 || total > size || total < header + 8) return false;
  if (packet[9] != 1 || std::memcmp(packet + 12, source, 4) != 0) return false;
  const BYTE *icmp = packet + header;
  size_t icmpSize = total - header;
  if (icmp[0] != 0 || icmp[1] != 0 || InternetChecksum(icmp, icmpSize) != 0) return false;
  return std::memcmp(icmp + 4, &identifier, 2) == 0 && std::memcmp(icmp + 6, &sequence, 2) == 0;
}

bool IsVendorSysObjectId(const BYTE *reply, size_t size, std::string_view community) {
  if (!reply || !IsUsableSnmpCommunity(community)) return false;
  // Offsets below are those of a reply with the six-character community "public".
  auto at = [&](size_t offset) { return offset + community.size() - 6; };
  if (size < at(57)) return false;
  // Message, PDU, binding list and binding, each with a two-byte length that ends at the datagram.
  if (reply[0] != 0x30 || reply[1] != 0x82 || Word16(reply + 2) != size - 4) return false;
  if (reply[4] != 0x02 || reply[5] != 0x01 || reply[7] != 0x04 || reply[8] != community.size()) return false;
  if (std::memcmp(reply + 9, community.data(), community.size()) != 0) return false;
  if (reply[at(15)] != 0xA2 || reply[at(16)] != 0x82 || Word16(reply + at(17)) != size - at(19)) return false;
  if (reply[at(19)] != 0x02 || reply[at(20)] != 0x01) return false;  // a one-byte request id
  // No error: an answer, not a refusal.
  if (reply[at(22)] != 0x02 || reply[at(23)] != 0x01 || reply[at(24)] != 0x00 || reply[at(25)] != 0x02 ||
      reply[at(26)] != 0x01)
    return false;
  if (reply[at(28)] != 0x30 || reply[at(29)] != 0x82 || Word16(reply + at(30)) != size - at(32)) return false;
  if (reply[at(32)] != 0x30 || reply[at(33)] != 0x82 || Word16(reply + at(34)) != size - at(36)) return false;
  if (reply[at(36)] != 0x06 || reply[at(37)] != 0x08 || std::memcmp(reply + at(38), kSysObjectIdOid, 8) != 0)
    return false;
  if (reply[at(46)] != 0x06 || reply[at(47)] < sizeof(kVendorPrefix) || at(48) + reply[at(47)] != size) return false;
  return std::memcmp(reply + at(48), kVendorPrefix, sizeof(kVendorPrefix)) == 0;
}

bool ParseSysNameReply(const BYTE *reply, size_t size, std::string_view community, std::string_view *sysName) {
  if (!reply) return false;
  Ber datagram(reply, size), message(nullptr, 0), pdu(nullptr, 0), list(nullptr, 0), binding(nullptr, 0);
  long version, requestId, error, index;
  std::string_view got, oid, value;
  if (!datagram.Enter(0x30, &message) || !datagram.AtEnd()) return false;
  if (!message.Integer(&version) || !message.Bytes(0x04, &got) || got != community) return false;
  if (!message.Enter(0xA2, &pdu) || !message.AtEnd()) return false;
  if (!pdu.Integer(&requestId) || !pdu.Integer(&error) || !pdu.Integer(&index) || requestId != 0 || error != 0)
    return false;
  if (!pdu.Enter(0x30, &list) || !pdu.AtEnd() || !list.Enter(0x30, &binding) || !list.AtEnd()) return false;
  if (!binding.Bytes(0x06, &oid) || oid != std::string_view(reinterpret_cast<const char *>(kSysNameOid), 8))
    return false;
  if (!binding.Bytes(0x04, &value) || !binding.AtEnd()) return false;
  *sysName = value;
  return true;
}

bool SysNameReplyMatches(const BYTE *reply, size_t size, size_t modelLength, std::string_view mdl) {
  if (!reply || mdl.empty()) return false;
  size_t n = modelLength < size ? modelLength : size;
  std::string_view tail(reinterpret_cast<const char *>(reply) + (size - n), n);
  return tail.find(mdl) != std::string_view::npos;
}

bool ParseSlpAttrReply(const BYTE *reply, size_t size, std::string_view *attributes) {
  if (!reply || size < 14) return false;
  if (reply[0] != 2 || reply[1] != 7) return false;
  size_t length = (size_t(reply[2]) << 16) | Word16(reply + 3);
  if (length != size || Word16(reply + 10) != kSlpXid) return false;
  size_t nextExtension = (size_t(reply[7]) << 16) | Word16(reply + 8);
  if (nextExtension != 0 && nextExtension >= size) return false;
  size_t languageEnd = 14 + Word16(reply + 12);
  if (size < languageEnd + 4) return false;
  if (Word16(reply + languageEnd) != 0) return false;  // an error reply lists nothing
  size_t listLength = Word16(reply + languageEnd + 2);
  size_t listStart = languageEnd + 4;
  if (size - listStart < listLength + 1) return false;  // the list and the count of its signatures
  *attributes = std::string_view(reinterpret_cast<const char *>(reply) + listStart, listLength);
  return true;
}

size_t GetSlpAttribute(std::string_view attributes, std::string_view key, std::string &out, char terminator,
                       size_t window) {
  size_t found = attributes.find(key);
  if (key.empty() || found == std::string_view::npos) return 0;
  std::string_view after = attributes.substr(found + key.size());
  if (after.size() > window) after = after.substr(0, window);
  size_t end = after.find(terminator);
  if (end == std::string_view::npos) return 0;
  out.assign(after.substr(0, end));
  return end;
}

size_t GetSlpAddressAttribute(std::string_view attributes, std::string_view key, std::string &out) {
  return GetSlpAttribute(attributes, key, out, ')', 256);
}

bool AcceptSlpReply(const BYTE *reply, size_t size, size_t minimumSize, WideView mdl, std::string *printerName,
                    std::string_view *attributes) {
  if (size < minimumSize || !ParseSlpAttrReply(reply, size, attributes)) return false;
  std::string model;
  if (GetSlpAttribute(*attributes, "MDL:", model, ';') == 0) return false;
  if (GetSlpAttribute(*attributes, "(printer-name=", *printerName, ')') == 0) return false;
  return lstrcmpiW(WidenUtf8(model).c_str(), WideString(mdl).c_str()) == 0;
}

bool SlpFindAddress(std::string_view attributes, std::string *address) {
  if (GetSlpAddressAttribute(attributes, "x-ip-addr=", *address) == 0) return false;
  BYTE bytes[16];
  return inet_pton(AF_INET6, address->c_str(), bytes) == 1 || inet_pton(AF_INET, address->c_str(), bytes) == 1;
}

bool AcceptSysNameReply(const BYTE *reply, size_t size, std::string_view community, size_t modelLength,
                        std::string_view mdl) {
  std::string_view sysName;
  return ParseSysNameReply(reply, size, community, &sysName) && SysNameReplyMatches(reply, size, modelLength, mdl);
}
