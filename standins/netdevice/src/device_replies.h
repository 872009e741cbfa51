// What the simulated network device answers: SLPv2 attribute replies and SNMPv1 responses in the
// device's own encoding, and a table of malformed and hostile replies for testing its peers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace netdevice {

typedef std::vector<uint8_t> Bytes;

// Who the device says it is.
struct DeviceIdentity {
  std::string mdl = "lumora 4K90MF";                    // SLP "MDL:" of the device id
  std::string manufacturer = "TAMREL QUIVENT";          // SLP "MFG:"
  std::string printerName = "lumora-4K90MF";            // SLP "printer-name"
  std::string address = "192.168.1.20";                 // SLP "x-ip-addr"
  std::string sysName = "TAMREL QUIVENT lumora 4K90MF";  // SNMP sysName.0
  // SNMP sysObjectID.0 as BER content bytes: 1.3.6.1.4.1.57218.1.5 unless told otherwise.
  Bytes sysObjectId = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x83, 0xBF, 0x02, 0x01, 0x05};
  std::string community = "public";
};

// Object identifiers as BER content bytes.
extern const Bytes kSysObjectIdOid;  // 1.3.6.1.2.1.1.2.0
extern const Bytes kSysNameOid;      // 1.3.6.1.2.1.1.5.0
// Dotted text to BER content ("1.3.6.1.4.1.57218.1.5"); empty for a malformed text.
Bytes EncodeOid(std::string_view dotted);

// The attribute list the device lists for the raw-TCP printer service.
std::string SlpAttributeList(const DeviceIdentity &device);
// An SLPv2 AttrRply (function 7) to the request with |xid| and |language|.
Bytes BuildSlpAttrReply(uint16_t xid, std::string_view language, std::string_view attributes);
// The request's XID and language tag when |request| is an SLPv2 AttrRqst.
bool ParseSlpAttrRequest(const Bytes &request, uint16_t *xid, std::string *language);

// An SNMPv1 request the device answers: GetRequest with one binding.
struct SnmpRequest {
  std::string community;
  long requestId = 0;
  Bytes oid;
};
bool ParseSnmpGetRequest(const Bytes &request, SnmpRequest *out);
// GetResponse with one binding. The device's encoding puts every length of a constructed value
// in the two-byte form; a standard agent's (|deviceEncoding| false) uses the shortest forms.
// |valueTag| 0x06 for an OID value, 0x04 for an OCTET STRING.
Bytes BuildSnmpResponse(std::string_view community, long requestId, const Bytes &oid, uint8_t valueTag,
                        const Bytes &value, long errorStatus = 0, bool deviceEncoding = true);
// The device's answer to a request it understands, or nothing (empty) for any other.
Bytes AnswerSnmp(const DeviceIdentity &device, const SnmpRequest &request);

// Replies a careful searcher must drop without harm, each named for what is wrong with it.
struct HostileReply {
  std::string name;
  Bytes bytes;
  bool ipv6Only = false;  // harmless over IPv4, where the sender's address is taken instead
};
// SLP replies, in answer to a request with |xid|; every one names the device's MDL somewhere.
std::vector<HostileReply> HostileSlpReplies(const DeviceIdentity &device, uint16_t xid);
// SNMP responses to a sysObjectID or sysName request.
std::vector<HostileReply> HostileSnmpReplies(const DeviceIdentity &device, const SnmpRequest &request);

}  // namespace netdevice
