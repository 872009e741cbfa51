// Overlapped receives with events: pending and immediate completion, cancellation by closing.
#include "ws2_test_support.h"

namespace {

using ws2test::Address4;
using ws2test::Socket;

class OverlappedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    receiver_ = ws2test::BoundUdp4("127.0.0.1", &port_);
    to_ = Address4("127.0.0.1", port_);
    event_ = WSACreateEvent();
    ASSERT_NE(WSA_INVALID_EVENT, event_);
    overlapped_.hEvent = event_;
  }
  void TearDown() override {
    if (receiver_ != INVALID_SOCKET) closesocket(receiver_);
    WSACloseEvent(event_);
  }
  void Send(const char *text) {
    ASSERT_EQ(int(strlen(text)), sendto(sender_.get(), text, int(strlen(text)), 0,
                                        reinterpret_cast<sockaddr *>(&to_), sizeof(to_)));
  }
  int Post() {
    buf_.buf = data_;
    buf_.len = sizeof(data_);
    flags_ = 0;
    fromLen_ = sizeof(from_);
    DWORD got = 0;
    return WSARecvFrom(receiver_, &buf_, 1, &got, &flags_, reinterpret_cast<sockaddr *>(&from_), &fromLen_,
                       &overlapped_, nullptr);
  }

  wintest::TestRoot root_;
  ws2test::Winsock winsock_;
  Socket sender_{AF_INET, SOCK_DGRAM, 0};
  SOCKET receiver_ = INVALID_SOCKET;
  u_short port_ = 0;
  SOCKADDR_IN to_ = {};
  WSAEVENT event_ = WSA_INVALID_EVENT;
  WSAOVERLAPPED overlapped_ = {};
  WSABUF buf_ = {};
  char data_[1024] = {};
  DWORD flags_ = 0;
  SOCKADDR_IN from_ = {};
  int fromLen_ = 0;
};

TEST_F(OverlappedTest, PendingReceiveSignalsItsEventWhenADatagramArrives) {
  SetLastError(0xdeadbeef);
  ASSERT_EQ(SOCKET_ERROR, Post());
  ASSERT_EQ(WSA_IO_PENDING, WSAGetLastError());
  EXPECT_EQ(DWORD(WSA_WAIT_TIMEOUT), WSAWaitForMultipleEvents(1, &event_, FALSE, 100, FALSE));
  DWORD bytes = 0, flags = 0;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(WSAGetOverlappedResult(receiver_, &overlapped_, &bytes, FALSE, &flags));
  EXPECT_EQ(WSA_IO_INCOMPLETE, WSAGetLastError());

  Send("echo");
  ASSERT_EQ(DWORD(WSA_WAIT_EVENT_0), WSAWaitForMultipleEvents(1, &event_, FALSE, 2000, FALSE));
  ASSERT_TRUE(WSAGetOverlappedResult(receiver_, &overlapped_, &bytes, FALSE, &flags));
  EXPECT_EQ(4u, bytes);
  EXPECT_EQ(0, std::memcmp("echo", data_, 4));
  EXPECT_EQ(int(sizeof(SOCKADDR_IN)), fromLen_);
  SOCKADDR_IN senderName = {};
  int len = sizeof(senderName);
  ASSERT_EQ(0, getsockname(sender_.get(), reinterpret_cast<sockaddr *>(&senderName), &len));
  EXPECT_EQ(senderName.sin_port, from_.sin_port);
}

TEST_F(OverlappedTest, QueuedDatagramCompletesAtOnce) {
  Send("ready");
  Sleep(50);
  EXPECT_EQ(0, Post());
  EXPECT_EQ(DWORD(WSA_WAIT_EVENT_0), WSAWaitForMultipleEvents(1, &event_, FALSE, 0, FALSE));
  DWORD bytes = 0, flags = 0;
  ASSERT_TRUE(WSAGetOverlappedResult(receiver_, &overlapped_, &bytes, FALSE, &flags));
  EXPECT_EQ(5u, bytes);
}

TEST_F(OverlappedTest, ClosingTheSocketAbortsThePendingReceive) {
  ASSERT_EQ(SOCKET_ERROR, Post());
  ASSERT_EQ(WSA_IO_PENDING, WSAGetLastError());
  ASSERT_EQ(0, closesocket(receiver_));
  SOCKET closed = receiver_;
  receiver_ = INVALID_SOCKET;
  // Once closesocket returns, the buffers are not written any more.
  std::memset(data_, 0x55, sizeof(data_));
  ASSERT_EQ(DWORD(WSA_WAIT_EVENT_0), WSAWaitForMultipleEvents(1, &event_, FALSE, 0, FALSE));
  DWORD bytes = 1, flags = 0;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(WSAGetOverlappedResult(closed, &overlapped_, &bytes, FALSE, &flags));
  EXPECT_EQ(WSA_OPERATION_ABORTED, WSAGetLastError());
  EXPECT_EQ(0u, bytes);
  EXPECT_EQ(0x55, data_[0]);
}

TEST_F(OverlappedTest, CompletionRoutinesAreRefused) {
  buf_.buf = data_;
  buf_.len = sizeof(data_);
  DWORD flags = 0;
  SetLastError(0xdeadbeef);
  EXPECT_EQ(SOCKET_ERROR, WSARecvFrom(receiver_, &buf_, 1, nullptr, &flags, nullptr, nullptr, &overlapped_,
                                      [](DWORD, DWORD, LPWSAOVERLAPPED, DWORD) {}));
  EXPECT_EQ(WSAEINVAL, WSAGetLastError());
}

}  // namespace
