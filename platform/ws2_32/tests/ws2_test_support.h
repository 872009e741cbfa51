// Helpers of the Winsock tests: a started Winsock, owned sockets, loopback addresses and a
// network namespace of the test process's own.
#pragma once

#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <string>

#include "windows.h"
#include "winsock2.h"
#include "ws2tcpip.h"
#include "wintest/test_root.h"

namespace ws2test {

class Winsock {
 public:
  Winsock() { EXPECT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data_)); }
  ~Winsock() { WSACleanup(); }

 private:
  WSADATA data_;
};

class Socket {
 public:
  Socket() = default;
  explicit Socket(SOCKET s) : s_(s) {}
  Socket(int af, int type, int protocol) : s_(::socket(af, type, protocol)) {}
  ~Socket() {
    if (s_ != INVALID_SOCKET) closesocket(s_);
  }
  Socket(const Socket &) = delete;
  Socket &operator=(const Socket &) = delete;
  SOCKET get() const { return s_; }
  SOCKET release() {
    SOCKET s = s_;
    s_ = INVALID_SOCKET;
    return s;
  }

 private:
  SOCKET s_ = INVALID_SOCKET;
};

inline SOCKADDR_IN Address4(const char *text, u_short port) {
  SOCKADDR_IN a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  EXPECT_EQ(1, inet_pton(AF_INET, text, &a.sin_addr));
  return a;
}

inline SOCKADDR_IN6 Address6(const char *text, u_short port) {
  SOCKADDR_IN6 a = {};
  a.sin6_family = AF_INET6;
  a.sin6_port = htons(port);
  EXPECT_EQ(1, inet_pton(AF_INET6, text, &a.sin6_addr));
  return a;
}

// A UDP socket bound to a free port of |address|; its port in *port.
inline SOCKET BoundUdp4(const char *address, u_short *port) {
  SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  SOCKADDR_IN a = Address4(address, 0);
  EXPECT_EQ(0, bind(s, reinterpret_cast<sockaddr *>(&a), sizeof(a)));
  int len = sizeof(a);
  EXPECT_EQ(0, getsockname(s, reinterpret_cast<sockaddr *>(&a), &len));
  *port = ntohs(a.sin_port);
  return s;
}

// Moves the test process into a network namespace of its own (only the loopback interface, up)
// and runs |setup| there with the shell. False when namespaces cannot be made here.
inline bool IsolateNetwork(const std::string &setup = std::string()) {
  if (unshare(CLONE_NEWNET) != 0) return false;
  std::string commands = "ip link set lo up";
  if (!setup.empty()) commands += " && " + setup;
  return std::system(commands.c_str()) == 0;
}

}  // namespace ws2test

// Runs the test in a network namespace of its own; skips where none can be made, except under CI
// (which runs as root), where that is a failure.
#define WS2_ISOLATE_NETWORK(setup)                                                           \
  do {                                                                                      \
    if (!ws2test::IsolateNetwork(setup)) {                                                  \
      if (std::getenv("CI")) FAIL() << "cannot make a network namespace under CI";          \
      GTEST_SKIP() << "network namespaces cannot be made here (needs root and iproute2)";   \
    }                                                                                       \
  } while (0)
