// Address texts, getaddrinfo, gethostname and gethostbyname.
#include <string>

#include "ws2_test_support.h"

namespace {

TEST(Ws2AddressText, ParsesAndFormatsBothFamilies) {
  static const struct {
    int af;
    const char *text;
    int result;
    const char *formatted;  // when parsed
  } cases[] = {
      {AF_INET, "192.168.1.20", 1, "192.168.1.20"},
      {AF_INET, "255.255.255.255", 1, "255.255.255.255"},
      {AF_INET, "256.1.1.1", 0, nullptr},
      {AF_INET, "1.2.3", 0, nullptr},
      {AF_INET, "1.2.3.4 ", 0, nullptr},
      {AF_INET, "host", 0, nullptr},
      {AF_INET, "", 0, nullptr},
      {AF_INET6, "FF02::116", 1, "ff02::116"},
      {AF_INET6, "fe80::1", 1, "fe80::1"},
      {AF_INET6, "::ffff:10.0.0.1", 1, "::ffff:10.0.0.1"},
      {AF_INET6, "1::2::3", 0, nullptr},
      {AF_INET6, "10.0.0.1", 0, nullptr},
      {AF_INET6, "fe80::1%2", 0, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    BYTE bytes[16] = {};
    EXPECT_EQ(c.result, inet_pton(c.af, c.text, bytes));
    if (!c.formatted) continue;
    char out[INET6_ADDRSTRLEN];
    ASSERT_EQ(out, inet_ntop(c.af, bytes, out, sizeof(out)));
    EXPECT_STREQ(c.formatted, out);
  }
  BYTE bytes[16] = {};
  SetLastError(0xdeadbeef);
  EXPECT_EQ(-1, inet_pton(AF_UNSPEC, "1.2.3.4", bytes));
  EXPECT_EQ(WSAEAFNOSUPPORT, WSAGetLastError());
  char tiny[8];
  ASSERT_EQ(1, inet_pton(AF_INET, "192.168.100.200", bytes));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, inet_ntop(AF_INET, bytes, tiny, sizeof(tiny)));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

class Ws2NamesTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_{{{"ComputerName", "SCANPC"}}};
  ws2test::Winsock winsock_;
};

TEST_F(Ws2NamesTest, GetAddrInfoAnswersNumericHostsAndRefusesBadRequests) {
  static const struct {
    const char *what;
    const char *node;
    const char *service;
    int family, socktype, flags;
    int result;
    int answerFamily;
    const char *answer;  // first address, when found
    u_short port;
  } cases[] = {
      {"numeric IPv6 multicast", "FF02::116", "427", AF_INET6, SOCK_DGRAM, AI_NUMERICHOST, 0, AF_INET6, "ff02::116",
       427},
      {"numeric IPv4", "10.0.0.7", "0", AF_INET, 0, 0, 0, AF_INET, "10.0.0.7", 0},
      {"IPv4 text for IPv6", "10.0.0.7", "0", AF_INET6, 0, 0, WSAHOST_NOT_FOUND, 0, nullptr, 0},
      {"scope of a link-local address", "fe80::1%3", nullptr, AF_INET6, 0, 0, 0, AF_INET6, "fe80::1", 0},
      {"name with AI_NUMERICHOST", "printer", "427", AF_UNSPEC, 0, AI_NUMERICHOST, WSAHOST_NOT_FOUND, 0, nullptr, 0},
      {"named service", "10.0.0.7", "snmp", AF_INET, 0, 0, WSATYPE_NOT_FOUND, 0, nullptr, 0},
      {"port out of range", "10.0.0.7", "65536", AF_INET, 0, 0, WSATYPE_NOT_FOUND, 0, nullptr, 0},
      {"no node and no service", nullptr, nullptr, AF_INET, 0, 0, WSAHOST_NOT_FOUND, 0, nullptr, 0},
      {"unknown family", "10.0.0.7", nullptr, 5, 0, 0, WSAEAFNOSUPPORT, 0, nullptr, 0},
      {"passive wildcard", nullptr, "161", AF_INET, SOCK_DGRAM, AI_PASSIVE, 0, AF_INET, "0.0.0.0", 161},
      {"loopback without a node", nullptr, "161", AF_INET6, SOCK_DGRAM, 0, 0, AF_INET6, "::1", 161},
      {"localhost", "localhost", "9100", AF_INET, SOCK_STREAM, 0, 0, AF_INET, "127.0.0.1", 9100},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ADDRINFOA hints = {};
    hints.ai_family = c.family;
    hints.ai_socktype = c.socktype;
    hints.ai_flags = c.flags;
    ADDRINFOA *result = reinterpret_cast<ADDRINFOA *>(1);
    SetLastError(0xdeadbeef);
    ASSERT_EQ(c.result, getaddrinfo(c.node, c.service, &hints, &result));
    if (c.result) {
      EXPECT_EQ(c.result, WSAGetLastError());
      EXPECT_EQ(nullptr, result);
      continue;
    }
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(nullptr, result->ai_next);
    EXPECT_EQ(c.answerFamily, result->ai_family);
    EXPECT_EQ(c.socktype, result->ai_socktype);
    char text[INET6_ADDRSTRLEN] = {};
    if (c.answerFamily == AF_INET) {
      ASSERT_EQ(sizeof(SOCKADDR_IN), result->ai_addrlen);
      auto *in = reinterpret_cast<SOCKADDR_IN *>(result->ai_addr);
      EXPECT_EQ(c.port, ntohs(in->sin_port));
      inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text));
    } else {
      ASSERT_EQ(sizeof(SOCKADDR_IN6), result->ai_addrlen);
      auto *in6 = reinterpret_cast<SOCKADDR_IN6 *>(result->ai_addr);
      EXPECT_EQ(c.port, ntohs(in6->sin6_port));
      inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof(text));
      if (std::string(c.node ? c.node : "").find('%') != std::string::npos) {
        EXPECT_EQ(3u, in6->sin6_scope_id);
      }
    }
    EXPECT_STREQ(c.answer, text);
    freeaddrinfo(result);
  }
}

TEST_F(Ws2NamesTest, HostNameIsTheComputerName) {
  char name[64];
  ASSERT_EQ(0, gethostname(name, sizeof(name)));
  EXPECT_STREQ("SCANPC", name);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(SOCKET_ERROR, gethostname(name, 6));
  EXPECT_EQ(WSAEFAULT, WSAGetLastError());
}

// The own name resolves to the addresses of the interfaces, whatever a hosts file says.
TEST(Ws2OwnName, ResolvesToTheInterfaceAddresses) {
  WS2_ISOLATE_NETWORK("ip link add d0 type bridge && ip addr add 10.9.8.7/24 dev d0 && "
                               "ip addr add 10.9.8.8/24 dev d0 && ip link set d0 up");
  wintest::TestRoot root{{{"ComputerName", "SCANPC"}}};
  ws2test::Winsock winsock;
  hostent *entry = gethostbyname("scanpc");
  ASSERT_NE(nullptr, entry);
  EXPECT_EQ(AF_INET, entry->h_addrtype);
  EXPECT_EQ(4, entry->h_length);
  std::vector<std::string> addresses;
  for (char **a = entry->h_addr_list; *a; ++a) {
    char text[INET_ADDRSTRLEN];
    addresses.push_back(inet_ntop(AF_INET, *a, text, sizeof(text)));
  }
  EXPECT_EQ((std::vector<std::string>{"10.9.8.7", "10.9.8.8"}), addresses);

  ADDRINFOA hints = {};
  hints.ai_family = AF_INET;
  ADDRINFOA *result = nullptr;
  ASSERT_EQ(0, getaddrinfo("SCANPC", nullptr, &hints, &result));
  char text[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, &reinterpret_cast<SOCKADDR_IN *>(result->ai_addr)->sin_addr, text, sizeof(text));
  EXPECT_STREQ("10.9.8.7", text);
  freeaddrinfo(result);

  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, gethostbyname("fe80::1"));
  EXPECT_EQ(WSAHOST_NOT_FOUND, WSAGetLastError());
}

}  // namespace
