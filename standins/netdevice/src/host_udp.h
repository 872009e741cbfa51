// UDP sockets of the simulated device over POSIX.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>

#include "device_replies.h"

namespace netdevice {

struct Peer {
  sockaddr_storage address = {};
  socklen_t length = 0;
};

// A UDP socket bound to the wildcard address of |family| (AF_INET or AF_INET6) and |port|;
// -1 (and errno) on failure.
int OpenUdp(int family, uint16_t port);
void CloseUdp(int fd);
// Joins an IPv6 multicast group ("ff02::116") on every interface that can take it.
bool JoinIpv6Group(int fd, const char *group);
// One datagram (up to 64 KiB) and its sender; false when nothing could be read.
bool ReceiveDatagram(int fd, Bytes *data, Peer *from);
void SendDatagram(int fd, const Bytes &data, const Peer &to);
std::string PeerText(const Peer &peer);

}  // namespace netdevice
