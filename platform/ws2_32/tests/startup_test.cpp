// WSAStartup versions, calls before start-up, and the last WSACleanup closing what is open.
#include "ws2_test_support.h"

namespace {

TEST(WinsockStartup, AnswersTheVersionItCanGive) {
  wintest::TestRoot root;
  static const struct {
    WORD requested;
    int result;
    WORD version;
  } cases[] = {
      {MAKEWORD(1, 1), 0, MAKEWORD(1, 1)},
      {MAKEWORD(2, 0), 0, MAKEWORD(2, 0)},
      {MAKEWORD(2, 2), 0, MAKEWORD(2, 2)},
      {MAKEWORD(2, 5), 0, MAKEWORD(2, 2)},
      {MAKEWORD(3, 0), 0, MAKEWORD(2, 2)},
      {MAKEWORD(0, 9), WSAVERNOTSUPPORTED, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "requested " << std::hex << c.requested);
    WSADATA data = {};
    ASSERT_EQ(c.result, WSAStartup(c.requested, &data));
    if (c.result) continue;
    EXPECT_EQ(c.version, data.wVersion);
    EXPECT_EQ(MAKEWORD(2, 2), data.wHighVersion);
    EXPECT_EQ(0, WSACleanup());
  }
  EXPECT_EQ(WSAEFAULT, WSAStartup(MAKEWORD(2, 2), nullptr));
}

TEST(WinsockStartup, CallsFailUntilStartedAndAfterTheLastCleanup) {
  wintest::TestRoot root;
  SetLastError(0xdeadbeef);
  EXPECT_EQ(INVALID_SOCKET, socket(AF_INET, SOCK_DGRAM, 0));
  EXPECT_EQ(WSANOTINITIALISED, WSAGetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_EQ(SOCKET_ERROR, WSACleanup());
  EXPECT_EQ(WSANOTINITIALISED, WSAGetLastError());

  WSADATA data;
  ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
  ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
  SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_NE(INVALID_SOCKET, s);
  EXPECT_EQ(0, WSACleanup());
  // Still started once: the socket lives on.
  int type = 0, len = sizeof(type);
  EXPECT_EQ(0, getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char *>(&type), &len));
  EXPECT_EQ(SOCK_DGRAM, type);
  EXPECT_EQ(0, WSACleanup());

  // The last cleanup closed it.
  ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(SOCKET_ERROR, closesocket(s));
  EXPECT_EQ(WSAENOTSOCK, WSAGetLastError());
  EXPECT_EQ(0, WSACleanup());
}

TEST(WinsockStartup, SocketArgumentsAreChecked) {
  wintest::TestRoot root;
  ws2test::Winsock winsock;
  static const struct {
    int af, type, protocol;
    int error;
  } cases[] = {
      {AF_UNSPEC, SOCK_DGRAM, 0, WSAEAFNOSUPPORT},
      {17, SOCK_DGRAM, 0, WSAEAFNOSUPPORT},
      {AF_INET, 9, 0, WSAESOCKTNOSUPPORT},
      {AF_INET, SOCK_DGRAM, IPPROTO_TCP, WSAEPROTONOSUPPORT},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.af << "/" << c.type << "/" << c.protocol);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(INVALID_SOCKET, socket(c.af, c.type, c.protocol));
    EXPECT_EQ(c.error, WSAGetLastError());
  }
}

}  // namespace
