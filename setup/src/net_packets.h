// Packets of network printer discovery (SLPv2 AttrRqst, SNMPv1 GetRequest, ICMP echo) and the
// checks of the replies, over byte buffers: every length is bounded by the datagram.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "setup_text.h"

// The SLPv2 attribute request for raw-TCP printers (56 bytes, sent as it stands).
extern const BYTE SlpAttrRqstPacket[56];

// Object identifiers the GetRequest asks for (BER content bytes).
extern const BYTE kSysObjectIdOid[8];  // 1.3.6.1.2.1.1.2.0
extern const BYTE kSysNameOid[8];      // 1.3.6.1.2.1.1.5.0
// The community of the requests unless SetupCFG.xml names another.
extern const char kDefaultSnmpCommunity[];
// The two GetRequests as the search sends them with the default community: sysObjectID, sysName.
extern const BYTE SnmpGetRequestPacket[2][40];
// A community the packets can carry: 1 to 64 printable ASCII characters.
bool IsUsableSnmpCommunity(std::string_view community);
// SNMPv1 GetRequest (request id 0) for one OID: 40 bytes with the community "public".
std::vector<BYTE> BuildSnmpGetRequest(std::string_view community, const BYTE (&oid)[8]);

// ICMP echo request: identifier and sequence in the machine's byte order, 32 bytes of 0x45.
#pragma pack(push, 1)
struct IcmpEchoPacket {
  BYTE type;
  BYTE code;
  WORD checksum;
  WORD identifier;
  WORD sequence;
  BYTE data[32];
};
#pragma pack(pop)
static_assert(sizeof(IcmpEchoPacket) == 40);
IcmpEchoPacket BuildIcmpEchoPacket(WORD identifier, WORD sequence);
// RFC 1071 Internet checksum over 16-bit words in the machine's byte order.
WORD InternetChecksum(const BYTE *data, size_t size);
// True for an IPv4 packet (IP header first, as raw sockets hand it over) carrying an ICMP echo
// reply from |source| (4 bytes, network order) with our identifier and sequence.
bool IsEchoReplyFor(const BYTE *packet, size_t size, const BYTE *source, WORD identifier, WORD sequence);

// The maker's sysObjectID reply: the agent's two-byte-length encoding, the community, a
// GetResponse without error for sysObjectID.0 whose value begins with the maker's enterprise prefix
// 1.3.6.1.4.1.57218.1, with every length consistent with the datagram.
bool IsVendorSysObjectId(const BYTE *reply, size_t size, std::string_view community);
// The value of a well-formed GetResponse (request id 0, no error, one binding) for sysName.0
// with an OCTET STRING value that ends the datagram; false for anything else.
bool ParseSysNameReply(const BYTE *reply, size_t size, std::string_view community, std::string_view *sysName);
// The sysName test: the last |modelLength| bytes of the reply (all of it when shorter) contain
// |mdl| (exact, case-sensitive).
bool SysNameReplyMatches(const BYTE *reply, size_t size, size_t modelLength, std::string_view mdl);

// The attribute list of an SLPv2 AttrRply (version 2, function 7) whose header, language tag and
// list lengths agree with the datagram; false for anything else.
bool ParseSlpAttrReply(const BYTE *reply, size_t size, std::string_view *attributes);
// out = the text after the first occurrence of |key| up to |terminator|, looking only at the
// |window| bytes after the key (32: values of at most 31 characters). Returns the value's length;
// 0 (out unchanged) when the key does not occur or no terminator follows within the window.
size_t GetSlpAttribute(std::string_view attributes, std::string_view key, std::string &out, char terminator,
                       size_t window = 32);
// The same with terminator ')' and values of at most 255 characters.
size_t GetSlpAddressAttribute(std::string_view attributes, std::string_view key, std::string &out);

// The searches' reply filters.
// An SLP reply of at least |minimumSize| bytes, well formed, whose MDL equals |mdl| without
// regard to case and which names its printer.
bool AcceptSlpReply(const BYTE *reply, size_t size, size_t minimumSize, WideView mdl, std::string *printerName,
                    std::string_view *attributes);
// The "x-ip-addr=" of an IPv6 find, kept only when it is an IPv4 or IPv6 address text.
bool SlpFindAddress(std::string_view attributes, std::string *address);
// A sysName reply of the model: well formed, and its last |modelLength| bytes hold |mdl|.
bool AcceptSysNameReply(const BYTE *reply, size_t size, std::string_view community, size_t modelLength,
                        std::string_view mdl);
