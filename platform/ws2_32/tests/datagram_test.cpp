// UDP datagrams on loopback: send and receive, truncation, time-outs, select, options, closing.
#include <thread>

#include "ws2_test_support.h"

namespace {

using ws2test::Address4;
using ws2test::Address6;
using ws2test::Socket;

class DatagramTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
  ws2test::Winsock winsock_;
};

TEST_F(DatagramTest, DeliversDatagramsWithTheirSenderOverIPv4AndIPv6) {
  static const struct {
    int af;
    const char *address;
  } cases[] = {{AF_INET, "127.0.0.1"}, {AF_INET6, "::1"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.address);
    Socket receiver(c.af, SOCK_DGRAM, 0), sender(c.af, SOCK_DGRAM, 0);
    SOCKADDR_STORAGE bound = {};
    int boundLen;
    if (c.af == AF_INET) {
      SOCKADDR_IN a = Address4(c.address, 0);
      std::memcpy(&bound, &a, sizeof(a));
      boundLen = sizeof(a);
    } else {
      SOCKADDR_IN6 a = Address6(c.address, 0);
      std::memcpy(&bound, &a, sizeof(a));
      boundLen = sizeof(a);
    }
    ASSERT_EQ(0, bind(receiver.get(), reinterpret_cast<sockaddr *>(&bound), boundLen));
    ASSERT_EQ(0, getsockname(receiver.get(), reinterpret_cast<sockaddr *>(&bound), &boundLen));
    ASSERT_EQ(0, bind(sender.get(), reinterpret_cast<sockaddr *>(&bound), boundLen) == 0 ? 1 : 0);  // port taken
    EXPECT_EQ(WSAEADDRINUSE, WSAGetLastError());

    const char payload[] = "\x02\x06hello";
    ASSERT_EQ(int(sizeof(payload)), sendto(sender.get(), payload, sizeof(payload), 0,
                                           reinterpret_cast<sockaddr *>(&bound), boundLen));
    char buffer[64] = {};
    SOCKADDR_STORAGE from = {};
    int fromLen = sizeof(from);
    ASSERT_EQ(int(sizeof(payload)), recvfrom(receiver.get(), buffer, sizeof(buffer), 0,
                                             reinterpret_cast<sockaddr *>(&from), &fromLen));
    EXPECT_EQ(0, std::memcmp(payload, buffer, sizeof(payload)));
    EXPECT_EQ(c.af, from.ss_family);
    EXPECT_EQ(c.af == AF_INET ? int(sizeof(SOCKADDR_IN)) : int(sizeof(SOCKADDR_IN6)), fromLen);
    SOCKADDR_STORAGE senderName = {};
    int senderLen = sizeof(senderName);
    ASSERT_EQ(0, getsockname(sender.get(), reinterpret_cast<sockaddr *>(&senderName), &senderLen));
    // The sender was bound to the wildcard address when it sent; the port is the one it got.
    EXPECT_EQ(reinterpret_cast<SOCKADDR_IN *>(&senderName)->sin_port, reinterpret_cast<SOCKADDR_IN *>(&from)->sin_port);
  }
}

TEST_F(DatagramTest, LongDatagramFillsTheBufferAndFailsWithMsgSize) {
  u_short port;
  Socket receiver(ws2test::BoundUdp4("127.0.0.1", &port));
  Socket sender(AF_INET, SOCK_DGRAM, 0);
  SOCKADDR_IN to = Address4("127.0.0.1", port);
  char big[2000];
  for (size_t i = 0; i < sizeof(big); ++i) big[i] = static_cast<char>(i);
  ASSERT_EQ(2000, sendto(sender.get(), big, sizeof(big), 0, reinterpret_cast<sockaddr *>(&to), sizeof(to)));
  ASSERT_EQ(3, sendto(sender.get(), "abc", 3, 0, reinterpret_cast<sockaddr *>(&to), sizeof(to)));
  char buffer[1024];
  SetLastError(0xdeadbeef);
  EXPECT_EQ(SOCKET_ERROR, recvfrom(receiver.get(), buffer, sizeof(buffer), 0, nullptr, nullptr));
  EXPECT_EQ(WSAEMSGSIZE, WSAGetLastError());
  EXPECT_EQ(0, std::memcmp(big, buffer, sizeof(buffer)));
  // The rest of the long datagram is gone; the next one follows.
  EXPECT_EQ(3, recvfrom(receiver.get(), buffer, sizeof(buffer), 0, nullptr, nullptr));
}

TEST_F(DatagramTest, ReceiveTimeOutEndsWithTimedOut) {
  u_short port;
  Socket receiver(ws2test::BoundUdp4("127.0.0.1", &port));
  DWORD timeout = 200;
  ASSERT_EQ(0, setsockopt(receiver.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char *>(&timeout),
                          sizeof(timeout)));
  DWORD read = 0;
  int len = sizeof(read);
  ASSERT_EQ(0, getsockopt(receiver.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char *>(&read), &len));
  EXPECT_EQ(200u, read);
  char buffer[16];
  SetLastError(0xdeadbeef);
  EXPECT_EQ(SOCKET_ERROR, recvfrom(receiver.get(), buffer, sizeof(buffer), 0, nullptr, nullptr));
  EXPECT_EQ(WSAETIMEDOUT, WSAGetLastError());
}

TEST_F(DatagramTest, ClosingEndsABlockedReceiveAndASecondCloseFails) {
  u_short port;
  SOCKET s = ws2test::BoundUdp4("127.0.0.1", &port);
  int result = 0, error = 0;
  std::thread blocked([&] {
    char buffer[16];
    result = recvfrom(s, buffer, sizeof(buffer), 0, nullptr, nullptr);
    error = WSAGetLastError();
  });
  Sleep(100);
  EXPECT_EQ(0, closesocket(s));
  blocked.join();
  EXPECT_EQ(SOCKET_ERROR, result);
  EXPECT_EQ(WSAEINTR, error);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(SOCKET_ERROR, closesocket(s));
  EXPECT_EQ(WSAENOTSOCK, WSAGetLastError());
  // The port is free again.
  Socket again(AF_INET, SOCK_DGRAM, 0);
  SOCKADDR_IN a = Address4("127.0.0.1", port);
  EXPECT_EQ(0, bind(again.get(), reinterpret_cast<sockaddr *>(&a), sizeof(a)));
}

TEST_F(DatagramTest, BroadcastNeedsTheBroadcastOption) {
  u_short port;
  Socket receiver(ws2test::BoundUdp4("0.0.0.0", &port));
  Socket sender(AF_INET, SOCK_DGRAM, 0);
  // The loopback network's broadcast address: nothing leaves the loopback interface.
  SOCKADDR_IN to = Address4("127.255.255.255", port);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(SOCKET_ERROR, sendto(sender.get(), "x", 1, 0, reinterpret_cast<sockaddr *>(&to), sizeof(to)));
  EXPECT_EQ(WSAEACCES, WSAGetLastError());
  BOOL on = TRUE;
  ASSERT_EQ(0, setsockopt(sender.get(), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<char *>(&on), sizeof(on)));
  EXPECT_EQ(1, sendto(sender.get(), "x", 1, 0, reinterpret_cast<sockaddr *>(&to), sizeof(to)));
}

TEST_F(DatagramTest, SelectKeepsTheReadySockets) {
  u_short port1, port2;
  Socket a(ws2test::BoundUdp4("127.0.0.1", &port1)), b(ws2test::BoundUdp4("127.0.0.1", &port2));
  Socket sender(AF_INET, SOCK_DGRAM, 0);
  fd_set set;
  FD_ZERO(&set);
  FD_SET(a.get(), &set);
  FD_SET(b.get(), &set);
  FD_SET(a.get(), &set);
  EXPECT_EQ(2u, set.fd_count);
  timeval zero = {0, 0};
  EXPECT_EQ(0, select(0, &set, nullptr, nullptr, &zero));
  EXPECT_EQ(0u, set.fd_count);

  SOCKADDR_IN to = Address4("127.0.0.1", port2);
  ASSERT_EQ(1, sendto(sender.get(), "x", 1, 0, reinterpret_cast<sockaddr *>(&to), sizeof(to)));
  FD_SET(a.get(), &set);
  FD_SET(b.get(), &set);
  timeval second = {1, 0};
  EXPECT_EQ(1, select(0, &set, nullptr, nullptr, &second));
  EXPECT_FALSE(FD_ISSET(a.get(), &set));
  EXPECT_TRUE(FD_ISSET(b.get(), &set));

  fd_set empty;
  FD_ZERO(&empty);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(SOCKET_ERROR, select(0, &empty, nullptr, nullptr, &zero));
  EXPECT_EQ(WSAEINVAL, WSAGetLastError());
}

TEST_F(DatagramTest, OptionsAreCheckedByLevelFamilyAndSize) {
  Socket v4(AF_INET, SOCK_DGRAM, 0), v6(AF_INET6, SOCK_DGRAM, 0);
  DWORD value = 128;
  static const struct {
    const char *what;
    bool ipv6;
    int level, name, size;
    int error;  // 0: succeeds
  } cases[] = {
      {"IP_TTL", false, IPPROTO_IP, IP_TTL, 4, 0},
      {"IP_TTL on an IPv6 socket", true, IPPROTO_IP, IP_TTL, 4, WSAENOPROTOOPT},
      {"IPV6_UNICAST_HOPS", true, IPPROTO_IPV6, IPV6_UNICAST_HOPS, 4, 0},
      {"SO_BROADCAST too short", false, SOL_SOCKET, SO_BROADCAST, 2, WSAEFAULT},
      {"unknown socket option", false, SOL_SOCKET, 0x7777, 4, WSAENOPROTOOPT},
      {"unknown level", false, 99, IP_TTL, 4, WSAENOPROTOOPT},
      {"SO_TYPE is read-only", false, SOL_SOCKET, SO_TYPE, 4, WSAENOPROTOOPT},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0xdeadbeef);
    int rc = setsockopt(c.ipv6 ? v6.get() : v4.get(), c.level, c.name, reinterpret_cast<char *>(&value), c.size);
    if (c.error) {
      EXPECT_EQ(SOCKET_ERROR, rc);
      EXPECT_EQ(c.error, WSAGetLastError());
    } else {
      EXPECT_EQ(0, rc);
    }
  }
  DWORD ttl = 0;
  int len = sizeof(ttl);
  ASSERT_EQ(0, getsockopt(v4.get(), IPPROTO_IP, IP_TTL, reinterpret_cast<char *>(&ttl), &len));
  EXPECT_EQ(128u, ttl);
  DWORD v6only = 0;
  len = sizeof(v6only);
  ASSERT_EQ(0, getsockopt(v6.get(), IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<char *>(&v6only), &len));
  EXPECT_EQ(1u, v6only);
}

TEST_F(DatagramTest, AddressesAreChecked) {
  Socket s(AF_INET, SOCK_DGRAM, 0);
  SOCKADDR_IN a = Address4("127.0.0.1", 9);
  SOCKADDR_IN6 a6 = Address6("::1", 9);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(SOCKET_ERROR, bind(s.get(), reinterpret_cast<sockaddr *>(&a), sizeof(a) - 1));
  EXPECT_EQ(WSAEFAULT, WSAGetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_EQ(SOCKET_ERROR, sendto(s.get(), "x", 1, 0, reinterpret_cast<sockaddr *>(&a6), sizeof(a6)));
  EXPECT_EQ(WSAEAFNOSUPPORT, WSAGetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_EQ(SOCKET_ERROR, sendto(s.get(), "x", 1, 0, nullptr, 0));
  EXPECT_EQ(WSAEDESTADDRREQ, WSAGetLastError());
  SetLastError(0xdeadbeef);
  int len = sizeof(a);
  EXPECT_EQ(SOCKET_ERROR, getsockname(s.get(), reinterpret_cast<sockaddr *>(&a), &len));
  EXPECT_EQ(WSAEINVAL, WSAGetLastError());
  // Room for an IPv4 sender is too little on an IPv6 socket; the datagram stays queued.
  Socket v6(AF_INET6, SOCK_DGRAM, 0);
  SOCKADDR_IN6 bound = Address6("::1", 0);
  ASSERT_EQ(0, bind(v6.get(), reinterpret_cast<sockaddr *>(&bound), sizeof(bound)));
  len = sizeof(bound);
  ASSERT_EQ(0, getsockname(v6.get(), reinterpret_cast<sockaddr *>(&bound), &len));
  Socket sender(AF_INET6, SOCK_DGRAM, 0);
  ASSERT_EQ(1, sendto(sender.get(), "x", 1, 0, reinterpret_cast<sockaddr *>(&bound), sizeof(bound)));
  char buffer[8];
  SOCKADDR_STORAGE from;
  int fromLen = sizeof(SOCKADDR_IN);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(SOCKET_ERROR, recvfrom(v6.get(), buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr *>(&from), &fromLen));
  EXPECT_EQ(WSAEFAULT, WSAGetLastError());
  fromLen = sizeof(from);
  EXPECT_EQ(1, recvfrom(v6.get(), buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr *>(&from), &fromLen));
}

}  // namespace
