// PingHost: one ICMP echo over a raw socket, answered by an echo reply of the pinged host.
#include "net_packets.h"
#include "net_search.h"
#include "winsock2.h"
#include "ws2tcpip.h"

namespace {

struct AddressInfo {
  ADDRINFOA *info = nullptr;
  ~AddressInfo() {
    if (info) freeaddrinfo(info);
  }
};

int Resolve(const char *node, int flags, AddressInfo &out) {
  ADDRINFOA hints = {};
  hints.ai_flags = flags;
  hints.ai_family = AF_INET;
  return getaddrinfo(node, "0", &hints, &out.info);
}

// Posts the overlapped receive of the next ICMP packet.
bool PostReceive(SOCKET s, WSABUF &buffer, WSAOVERLAPPED &overlapped, SOCKADDR_IN &from, int &fromLen,
                 DWORD &flags) {
  DWORD got = 0;
  flags = 0;
  fromLen = sizeof(from);
  WSAResetEvent(overlapped.hEvent);
  int rc = WSARecvFrom(s, &buffer, 1, &got, &flags, reinterpret_cast<sockaddr *>(&from), &fromLen, &overlapped,
                       nullptr);
  return rc == 0 || WSAGetLastError() == WSA_IO_PENDING;
}

// Closes the socket when it goes out of scope; declared after the receive's buffers, so a pending
// receive has ended before they go away.
struct SocketCloser {
  SOCKET s;
  ~SocketCloser() { closesocket(s); }
};

bool Ping(const SOCKADDR_IN &target, const ADDRINFOA &local, WSAEVENT event) {
  char data[1024];
  WSABUF buffer = {sizeof(data), data};
  WSAOVERLAPPED overlapped = {};
  overlapped.hEvent = event;
  SOCKADDR_IN from = {};
  int fromLen = 0;
  DWORD flags = 0;

  SOCKET s = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
  if (s == INVALID_SOCKET) return false;
  SocketCloser closer{s};
  DWORD ttl = 128;
  setsockopt(s, IPPROTO_IP, IP_TTL, reinterpret_cast<const char *>(&ttl), sizeof(ttl));
  if (bind(s, local.ai_addr, static_cast<int>(local.ai_addrlen)) != 0) return false;
  if (!PostReceive(s, buffer, overlapped, from, fromLen, flags)) return false;

  WORD identifier = static_cast<WORD>(GetCurrentProcessId() & 0xffff);
  DWORD sent = GetTickCount();
  WORD sequence = static_cast<WORD>(sent & 0xffff);
  IcmpEchoPacket packet = BuildIcmpEchoPacket(identifier, sequence);
  if (sendto(s, reinterpret_cast<const char *>(&packet), sizeof(packet), 0,
             reinterpret_cast<const sockaddr *>(&target), sizeof(target)) == SOCKET_ERROR)
    return false;

  // Other ICMP traffic reaches a raw socket too: only our echo's reply from the host counts.
  for (;;) {
    DWORD waited = GetTickCount() - sent;
    if (waited >= kPingTimeoutMs) return false;
    if (WSAWaitForMultipleEvents(1, &event, FALSE, kPingTimeoutMs - waited, FALSE) != WSA_WAIT_EVENT_0) return false;
    DWORD bytes = 0;
    if (WSAGetOverlappedResult(s, &overlapped, &bytes, FALSE, &flags) &&
        IsEchoReplyFor(reinterpret_cast<const BYTE *>(data), bytes,
                       reinterpret_cast<const BYTE *>(&target.sin_addr), identifier, sequence))
      return true;
    if (!PostReceive(s, buffer, overlapped, from, fromLen, flags)) return false;
  }
}

}  // namespace

bool PingHost(LPCWSTR host) {
  WSADATA data;
  if (!host || WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  bool answered = false;
  {
    AddressInfo target, local;
    if (Resolve(NarrowUtf8(host).c_str(), 0, target) == 0 && Resolve(nullptr, AI_PASSIVE, local) == 0) {
      WSAEVENT event = WSACreateEvent();
      if (event != WSA_INVALID_EVENT) {
        answered = Ping(*reinterpret_cast<const SOCKADDR_IN *>(target.info->ai_addr), *local.info, event);
        WSACloseEvent(event);
      }
    }
  }
  WSACleanup();
  return answered;
}
