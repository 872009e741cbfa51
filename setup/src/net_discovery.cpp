// The IPv4 (SLP or SNMP broadcast) and IPv6 (SLP multicast) searches, and the whole run.
#include <cstring>

#include "net_packets.h"
#include "net_search.h"
#include "setup_config.h"
#include "winsock2.h"
#include "ws2tcpip.h"

namespace {

class WinsockSession {
 public:
  explicit WinsockSession(WORD version) {
    WSADATA data;
    started_ = WSAStartup(version, &data) == 0;
  }
  ~WinsockSession() {
    if (started_) WSACleanup();
  }
  bool started() const { return started_; }

 private:
  bool started_ = false;
};

WideString ExpectedMdl(const WideString &model) {
  WCHAR mdl[260] = {};
  GetCfgTextByKey(TEXT("/SERTUP_INFO/NETMDL/MDL"), model.c_str(), mdl);
  return mdl;
}

// The SNMP community: /SERTUP_INFO/NETPLATFORM/Community when it is one the packets can carry.
std::string SnmpCommunity() {
  WideString text;
  GetCfgText(TEXT("/SERTUP_INFO/NETPLATFORM/Community"), text);
  std::string community = NarrowUtf8(text);
  return IsUsableSnmpCommunity(community) ? community : std::string(kDefaultSnmpCommunity);
}

struct Reply {
  BYTE data[1024];
  int size = 0;
  SOCKADDR_STORAGE from = {};
};

// The next datagram before the socket's receive time-out. Datagrams too long for the buffer are
// passed over rather than ending the listening.
bool ReceiveReply(SOCKET s, Reply &reply) {
  for (;;) {
    int fromLen = sizeof(reply.from);
    int n = recvfrom(s, reinterpret_cast<char *>(reply.data), sizeof(reply.data), 0,
                     reinterpret_cast<sockaddr *>(&reply.from), &fromLen);
    if (n != SOCKET_ERROR) {
      reply.size = n;
      return true;
    }
    int error = WSAGetLastError();
    if (error != WSAEMSGSIZE && error != WSAECONNRESET) return false;
  }
}

// The sender's IPv4 address as dotted text, kept only when it reads back as an address.
bool SenderText(const Reply &reply, WCHAR (&out)[16]) {
  if (reply.from.ss_family != AF_INET) return false;
  const auto *in = reinterpret_cast<const SOCKADDR_IN *>(&reply.from);
  char text[INET_ADDRSTRLEN];
  IN_ADDR check;
  if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text)) || inet_pton(AF_INET, text, &check) != 1) return false;
  CopyToField(out, WidenUtf8(text));
  return true;
}

int SendPacket(SOCKET s, const BYTE *data, size_t size, const SOCKADDR_IN &to) {
  return sendto(s, reinterpret_cast<const char *>(data), static_cast<int>(size), 0,
                reinterpret_cast<const sockaddr *>(&to), sizeof(to));
}

void SearchFromAddress(NetPrinterList &found, LPCWSTR localAddress, const WideString &model, const WideString &mdl,
                       bool snmp) {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
  if (s == INVALID_SOCKET) return;
  BOOL on = TRUE;
  setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char *>(&on), sizeof(on));
  SOCKADDR_IN local = {};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, NarrowUtf8(localAddress).c_str(), &local.sin_addr);
  bind(s, reinterpret_cast<const sockaddr *>(&local), sizeof(local));
  SOCKADDR_IN broadcast = {};
  broadcast.sin_family = AF_INET;
  broadcast.sin_port = htons(snmp ? 161 : 427);
  broadcast.sin_addr.s_addr = INADDR_BROADCAST;

  std::string community = SnmpCommunity();
  if (snmp) {
    std::vector<BYTE> request = BuildSnmpGetRequest(community, kSysObjectIdOid);
    SendPacket(s, request.data(), request.size(), broadcast);
  } else {
    for (DWORD pause : kSlpSendPauses) {
      Sleep(pause);
      SendPacket(s, SlpAttrRqstPacket, sizeof(SlpAttrRqstPacket), broadcast);
    }
  }

  DWORD timeout = kReplyTimeoutMs;
  bool listening =
      setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char *>(&timeout), sizeof(timeout)) == 0;
  std::vector<SOCKADDR_IN> responders;
  Reply reply;
  while (listening && ReceiveReply(s, reply)) {
    WCHAR sender[16];
    if (!SenderText(reply, sender)) continue;
    if (snmp) {
      if (IsVendorSysObjectId(reply.data, static_cast<size_t>(reply.size), community) &&
          responders.size() < size_t(kMaxSnmpResponders))
        responders.push_back(*reinterpret_cast<const SOCKADDR_IN *>(&reply.from));
      continue;
    }
    std::string_view attributes;
    std::string printerName;
    if (AcceptSlpReply(reply.data, static_cast<size_t>(reply.size), kMinSlpReplyV4, mdl, &printerName, &attributes))
      found.push_back(MakeNetPrinterInfo(model, sender, WidenUtf8(printerName)));
  }
  Sleep(1);

  if (snmp && listening && !responders.empty()) {
    timeout = kSysNameTimeoutMs;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char *>(&timeout), sizeof(timeout));
    std::vector<BYTE> request = BuildSnmpGetRequest(community, kSysNameOid);
    std::string mdlText = NarrowUtf8(mdl);
    for (SOCKADDR_IN responder : responders) {
      responder.sin_port = htons(161);
      SendPacket(s, request.data(), request.size(), responder);
      while (ReceiveReply(s, reply)) {
        const auto *from = reinterpret_cast<const SOCKADDR_IN *>(&reply.from);
        WCHAR sender[16];
        if (!SenderText(reply, sender) || from->sin_addr.s_addr != responder.sin_addr.s_addr) continue;
        if (AcceptSysNameReply(reply.data, static_cast<size_t>(reply.size), community, model.size(), mdlText))
          found.push_back(MakeNetPrinterInfo(model, sender, WideString()));
      }
    }
  }
  closesocket(s);
}

}  // namespace

void DiscoverPrintersV4(NetPrinterList &found, const WideString &model, const WideString &nettype) {
  found.clear();
  WideString mdl = ExpectedMdl(model);
  WinsockSession winsock(MAKEWORD(2, 2));
  if (!winsock.started()) return;
  WCHAR addresses[kMaxLocalAddresses][16];
  int count = GetLocalIpv4Addresses(addresses);
  for (int i = 0; i < count; ++i) SearchFromAddress(found, addresses[i], model, mdl, nettype == TEXT("1"));
}

void DiscoverPrintersV6(NetPrinterList &found, const WideString &model) {
  found.clear();
  WideString mdl = ExpectedMdl(model);
  WinsockSession winsock(MAKEWORD(2, 2));
  if (!winsock.started()) return;
  ADDRINFOA hints = {};
  hints.ai_flags = AI_NUMERICHOST;
  hints.ai_family = AF_INET6;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  ADDRINFOA *group = nullptr;
  if (getaddrinfo("FF02::116", "427", &hints, &group) != 0) return;
  SOCKET s = socket(group->ai_family, group->ai_socktype, group->ai_protocol);
  if (s != INVALID_SOCKET) {
    Sleep(kIpv6SearchDelayMs);
    sendto(s, reinterpret_cast<const char *>(SlpAttrRqstPacket), sizeof(SlpAttrRqstPacket), 0, group->ai_addr,
           static_cast<int>(group->ai_addrlen));
    DWORD timeout = kReplyTimeoutMs;
    bool listening =
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char *>(&timeout), sizeof(timeout)) == 0;
    Reply reply;
    while (listening && ReceiveReply(s, reply)) {
      std::string_view attributes;
      std::string printerName, address;
      if (!AcceptSlpReply(reply.data, static_cast<size_t>(reply.size), kMinSlpReplyV6, mdl, &printerName,
                          &attributes) ||
          !SlpFindAddress(attributes, &address))
        continue;
      found.push_back(MakeNetPrinterInfo(model, WidenUtf8(address), WidenUtf8(printerName)));
    }
    Sleep(1);
    closesocket(s);
  }
  freeaddrinfo(group);
}

void RunNetPrinterSearch(NetPrinterList &found, const WideString &model, const PrinterNamer &namer) {
  found.clear();
  WideString nettype;
  GetCfgText(TEXT("/SERTUP_INFO/NETPLATFORM/Nettype"), nettype);
  DiscoverPrintersV4(found, model, nettype);
  RemoveDuplicateAddresses(found);
  WCHAR local[128] = {};
  GetLocalHostAddress(local);
  bool ipv6Only = !found.empty() && IsIpv6OnlyAdapter();
  DropSilentLinkLocal(found, AddressPrefix(local), ipv6Only, PingHost);
  if (found.empty() && nettype != TEXT("1")) {
    DiscoverPrintersV6(found, model);
    RemoveDuplicateAddresses(found);
  }
  NameFoundPrinters(found, namer);
}
