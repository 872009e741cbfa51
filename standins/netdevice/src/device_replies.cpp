// The simulated device's SLP and SNMP answers, and its table of malformed and hostile replies.
#include "device_replies.h"

#include <cstdlib>

namespace netdevice {

const Bytes kSysObjectIdOid = {0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x02, 0x00};
const Bytes kSysNameOid = {0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x05, 0x00};

namespace {

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A tag, its length (the two-byte form when |longForm|, else the shortest) and its content.
Bytes Tlv(uint8_t tag, const Bytes &content, bool longForm = false) {
  Bytes out = {tag};
  size_t n = content.size();
  if (longForm || n > 255) {
    out.push_back(0x82);
    out.push_back(static_cast<uint8_t>(n >> 8));
    out.push_back(static_cast<uint8_t>(n));
  } else if (n > 127) {
    out.push_back(0x81);
    out.push_back(static_cast<uint8_t>(n));
  } else {
    out.push_back(static_cast<uint8_t>(n));
  }
  return out + content;
}

Bytes Integer(long value) {
  Bytes content;
  unsigned long v = static_cast<unsigned long>(value);
  for (int shift = 24; shift > 0; shift -= 8) {
    uint8_t byte = static_cast<uint8_t>(v >> shift);
    uint8_t next = static_cast<uint8_t>(v >> (shift - 8));
    bool redundant = (byte == 0x00 && !(next & 0x80)) || (byte == 0xff && (next & 0x80));
    if (!content.empty() || !redundant) content.push_back(byte);
  }
  content.push_back(static_cast<uint8_t>(v));
  return Tlv(0x02, content);
}

void Put16(Bytes &out, size_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

size_t Get16(const Bytes &b, size_t at) { return (size_t(b[at]) << 8) | b[at + 1]; }

// A bounded reader of BER over a request.
class Reader {
 public:
  Reader(const uint8_t *p, size_t n) : p_(p), end_(p + n) {}
  bool Enter(uint8_t tag, Reader *content) {
    if (end_ - p_ < 2 || *p_ != tag) return false;
    const uint8_t *q = p_ + 1;
    size_t n = *q++;
    if (n & 0x80) {
      size_t bytes = n & 0x7f;
      if (bytes == 0 || bytes > 2 || size_t(end_ - q) < bytes) return false;
      n = 0;
      for (size_t i = 0; i < bytes; ++i) n = (n << 8) | *q++;
    }
    if (size_t(end_ - q) < n) return false;
    *content = Reader(q, n);
    p_ = q + n;
    return true;
  }
  bool Integer(long *v) {
    Reader c(nullptr, 0);
    if (!Enter(0x02, &c) || c.end_ == c.p_ || c.end_ - c.p_ > 4) return false;
    long x = (*c.p_ & 0x80) ? -1 : 0;
    for (const uint8_t *b = c.p_; b < c.end_; ++b) x = (x << 8) | *b;
    *v = x;
    return true;
  }
  bool Content(uint8_t tag, Bytes *out) {
    Reader c(nullptr, 0);
    if (!Enter(tag, &c)) return false;
    out->assign(c.p_, c.end_);
    return true;
  }
  bool AtEnd() const { return p_ == end_; }

 private:
  const uint8_t *p_;
  const uint8_t *end_;
};

// An attribute list of exactly |size| bytes: |head| followed by a filler attribute.
std::string Padded(std::string head, size_t size) {
  if (head.size() + 6 > size) return head;
  head += ",(z=";
  while (head.size() + 1 < size) head += 'z';
  return head + ")";
}

}  // namespace

Bytes EncodeOid(std::string_view dotted) {
  std::vector<unsigned long> arcs;
  size_t at = 0;
  while (at <= dotted.size()) {
    size_t dot = dotted.find('.', at);
    std::string part(dotted.substr(at, dot == std::string_view::npos ? std::string_view::npos : dot - at));
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos || part.size() > 9) return {};
    arcs.push_back(std::strtoul(part.c_str(), nullptr, 10));
    if (dot == std::string_view::npos) break;
    at = dot + 1;
  }
  if (arcs.size() < 2 || arcs[0] > 2 || arcs[1] > 39) return {};
  Bytes out = {static_cast<uint8_t>(arcs[0] * 40 + arcs[1])};
  for (size_t i = 2; i < arcs.size(); ++i) {
    Bytes digits;
    unsigned long v = arcs[i];
    do {
      digits.insert(digits.begin(), static_cast<uint8_t>((v & 0x7f) | (digits.empty() ? 0 : 0x80)));
      v >>= 7;
    } while (v);
    out = out + digits;
  }
  return out;
}

std::string SlpAttributeList(const DeviceIdentity &device) {
  return "(x-ip-addr=" + device.address + "),(printer-name=" + device.printerName +
         "),(printer-device-id=MFG:" + device.manufacturer + ";MDL:" + device.mdl +
         ";CMD:ZJS;CLS:PRINTER;),(printer-make-and-model=" + device.manufacturer + " " + device.mdl + ")";
}

Bytes BuildSlpAttrReply(uint16_t xid, std::string_view language, std::string_view attributes) {
  Bytes out = {0x02, 0x07, 0, 0, 0, 0x00, 0x00, 0, 0, 0};
  Put16(out, xid);
  Put16(out, language.size());
  out = out + Text(language);
  Put16(out, 0);  // error code
  Put16(out, attributes.size());
  out = out + Text(attributes);
  out.push_back(0);  // no attribute signatures
  out[2] = static_cast<uint8_t>(out.size() >> 16);
  out[3] = static_cast<uint8_t>(out.size() >> 8);
  out[4] = static_cast<uint8_t>(out.size());
  return out;
}

bool ParseSlpAttrRequest(const Bytes &request, uint16_t *xid, std::string *language) {
  if (request.size() < 14 || request[0] != 2 || request[1] != 6) return false;
  size_t length = (size_t(request[2]) << 16) | Get16(request, 3);
  size_t languageLength = Get16(request, 12);
  if (length != request.size() || 14 + languageLength > request.size()) return false;
  *xid = static_cast<uint16_t>(Get16(request, 10));
  language->assign(request.begin() + 14, request.begin() + 14 + static_cast<long>(languageLength));
  return true;
}

bool ParseSnmpGetRequest(const Bytes &request, SnmpRequest *out) {
  Reader datagram(request.data(), request.size()), message(nullptr, 0), pdu(nullptr, 0), list(nullptr, 0),
      binding(nullptr, 0), null(nullptr, 0);
  long version, error, index;
  Bytes community;
  if (!datagram.Enter(0x30, &message) || !message.Integer(&version) || !message.Content(0x04, &community)) return false;
  if (!message.Enter(0xA0, &pdu) || !pdu.Integer(&out->requestId) || !pdu.Integer(&error) || !pdu.Integer(&index))
    return false;
  if (!pdu.Enter(0x30, &list) || !list.Enter(0x30, &binding) || !binding.Content(0x06, &out->oid)) return false;
  out->community.assign(community.begin(), community.end());
  return version == 0;
}

Bytes BuildSnmpResponse(std::string_view community, long requestId, const Bytes &oid, uint8_t valueTag,
                        const Bytes &value, long errorStatus, bool deviceEncoding) {
  Bytes binding = Tlv(0x30, Tlv(0x06, oid) + Tlv(valueTag, value), deviceEncoding);
  Bytes pdu = Tlv(0xA2, Integer(requestId) + Integer(errorStatus) + Integer(0) + Tlv(0x30, binding, deviceEncoding),
                  deviceEncoding);
  return Tlv(0x30, Integer(0) + Tlv(0x04, Text(community)) + pdu, deviceEncoding);
}

Bytes AnswerSnmp(const DeviceIdentity &device, const SnmpRequest &request) {
  if (request.community != device.community) return {};
  if (request.oid == kSysObjectIdOid)
    return BuildSnmpResponse(device.community, request.requestId, request.oid, 0x06, device.sysObjectId);
  if (request.oid == kSysNameOid)
    return BuildSnmpResponse(device.community, request.requestId, request.oid, 0x04, Text(device.sysName));
  return {};
}

std::vector<HostileReply> HostileSlpReplies(const DeviceIdentity &device, uint16_t xid) {
  const std::string list = SlpAttributeList(device);
  const Bytes good = BuildSlpAttrReply(xid, "en", list);
  std::vector<HostileReply> out;
  auto add = [&](std::string name, Bytes bytes) { out.push_back({std::move(name), std::move(bytes)}); };

  Bytes b = good;
  b[4] = static_cast<uint8_t>(b[4] + 10);
  add("length field past the end of the datagram", b);
  add("bytes after the message's length", good + Text("trailing"));
  b = good;
  b[14 + 2 + 2] = 0x7f;  // attribute list length, high byte
  add("attribute list longer than the datagram", b);
  b = good;
  b[12] = 0xff;
  b[13] = 0xff;
  add("language tag longer than the datagram", b);
  add("truncated inside its header", Bytes(good.begin(), good.begin() + 12));
  b = good;
  b[14 + 2 + 1] = 3;
  add("an error reply", b);
  b = good;
  b[1] = 6;
  add("a request, not a reply", b);
  add("a reply to another request", BuildSlpAttrReply(static_cast<uint16_t>(xid ^ 0x5555), "en", list));
  add("an MDL without its terminator",
      BuildSlpAttrReply(xid, "en",
                        "(x-ip-addr=" + device.address + "),(printer-name=" + device.printerName +
                            "),(printer-device-id=MDL:" + device.mdl + "                                        )"));
  add("no printer name",
      BuildSlpAttrReply(xid, "en",
                        "(x-ip-addr=" + device.address + "),(printer-device-id=MFG:" + device.manufacturer +
                            ";MDL:" + device.mdl + ";CMD:ZJS;CLS:PRINTER;),(comment=" + std::string(40, 'c') + ")"));
  add("an empty printer name",
      BuildSlpAttrReply(xid, "en",
                        "(x-ip-addr=" + device.address + "),(printer-name=),(printer-device-id=MDL:" + device.mdl +
                            ";),(comment=" + std::string(40, 'c') + ")"));
  add("the MDL of another model first",
      BuildSlpAttrReply(xid, "en",
                        "(x-ip-addr=" + device.address + "),(printer-name=" + device.printerName +
                            "),(printer-device-id=MDL:other 9000;),(comment=MDL:" + device.mdl + ";)"));
  // 99 bytes in all: below the IPv4 search's smallest reply (and without an address for IPv6).
  add("a 99-byte reply",
      BuildSlpAttrReply(xid, "en",
                        Padded("(printer-name=" + device.printerName + "),(printer-device-id=MDL:" + device.mdl + ";)",
                               99 - 21)));
  add("a datagram longer than the searcher's buffer",
      BuildSlpAttrReply(xid, "en", list + ",(pad=" + std::string(2000, 'p') + ")"));
  // Over IPv6 the address comes from the reply itself.
  out.push_back({"an address that is no address",
      BuildSlpAttrReply(xid, "en",
                        "(x-ip-addr=$(reboot);../..),(printer-name=" + device.printerName +
                            "),(printer-device-id=MFG:" + device.manufacturer + ";MDL:" + device.mdl + ";CMD:ZJS;)"),
                 true});
  return out;
}

std::vector<HostileReply> HostileSnmpReplies(const DeviceIdentity &device, const SnmpRequest &request) {
  std::vector<HostileReply> out;
  auto add = [&](std::string name, Bytes bytes) { out.push_back({std::move(name), std::move(bytes)}); };
  const Bytes &oid = request.oid;
  const bool sysName = oid == kSysNameOid;
  const uint8_t tag = sysName ? 0x04 : 0x06;
  const Bytes value = sysName ? Text(device.sysName) : device.sysObjectId;
  const Bytes good = BuildSnmpResponse(device.community, request.requestId, oid, tag, value);

  // A standard agent's encoding is no device of the maker's (its name, once asked, is fine).
  if (!sysName)
    add("the shortest lengths", BuildSnmpResponse(device.community, request.requestId, oid, tag, value, 0, false));
  add("truncated", Bytes(good.begin(), good.end() - 5));
  Bytes b = good;
  b[3] = static_cast<uint8_t>(b[3] + 9);
  add("message length past the end of the datagram", b);
  add("bytes after the message", good + Text("xx"));
  add("another community", BuildSnmpResponse("private", request.requestId, oid, tag, value));
  add("a request echoed", [&] {
    Bytes e = good;
    e[9 + device.community.size()] = 0xA0;
    return e;
  }());
  add("a two-byte request id", BuildSnmpResponse(device.community, 300, oid, tag, value));
  add("an error status", BuildSnmpResponse(device.community, request.requestId, oid, tag, value, 2));
  add("a datagram longer than the searcher's buffer",
      BuildSnmpResponse(device.community, request.requestId, oid, tag, value + Bytes(2000, '9')));
  if (sysName) {
    add("another object", BuildSnmpResponse(device.community, request.requestId, EncodeOid("1.3.6.1.2.1.1.1.0"),
                                            0x04, Text(device.sysName)));
    add("a value that is not text",
        BuildSnmpResponse(device.community, request.requestId, oid, 0x06, EncodeOid("1.3.6.1.4.1.57218.1")));
    add("the model name alone, shorter than a reply", Text(device.sysName));
    add("the model name after garbage", Text("\x30\x82\xff\xff garbage ") + Text(device.sysName));
  } else {
    add("another maker's object", BuildSnmpResponse(device.community, request.requestId, oid, 0x06,
                                                    EncodeOid("1.3.6.1.4.1.8072.3.2.10")));
    add("the maker's prefix cut short",
        BuildSnmpResponse(device.community, request.requestId, oid, 0x06, EncodeOid("1.3.6.1.4.1.57218")));
    add("a value that is not an object id",
        BuildSnmpResponse(device.community, request.requestId, oid, 0x04, device.sysObjectId));
  }
  return out;
}

}  // namespace netdevice
