// Named pipes: message boundaries, byte streams, instances, connecting, broken and disconnected
// pipes, overlapped connects and reads, and clients of other users.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>

#include "ioapiset.h"
#include "pipe_helpers.h"
#include "process_helpers.h"
#include "windows.h"
#include "winplat/process.h"
#include "wintest/test_root.h"

namespace {

using pipetest::WriteText;

constexpr char16_t kName[] = u"\\\\.\\pipe\\pipetest";
constexpr DWORD kMessagePipe = PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT;

class PipeTest : public ::testing::Test {
 protected:
  HANDLE Server(DWORD openMode = PIPE_ACCESS_DUPLEX, DWORD pipeMode = kMessagePipe, DWORD instances = 1,
                LPCWSTR name = kName) {
    HANDLE h = CreateNamedPipeW(name, openMode, pipeMode, instances, 512, 512, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) handles_.push_back(h);
    return h;
  }
  HANDLE Client(DWORD access = GENERIC_READ | GENERIC_WRITE, DWORD flags = 0, LPCWSTR name = kName) {
    HANDLE h = CreateFileW(name, access, 0, nullptr, OPEN_EXISTING, flags, nullptr);
    if (h != INVALID_HANDLE_VALUE) handles_.push_back(h);
    return h;
  }
  void Close(HANDLE h) {
    std::erase(handles_, h);
    CloseHandle(h);
  }
  void TearDown() override {
    for (HANDLE h : handles_) CloseHandle(h);
  }
  wintest::TestRoot root_;
  std::vector<HANDLE> handles_;
};

std::string ReadAll(HANDLE h, DWORD size, BOOL *ok, DWORD *error) {
  std::string buffer(size, '\0');
  DWORD got = 0xdeadbeef;
  SetLastError(0xdeadbeef);
  *ok = ReadFile(h, buffer.data(), size, &got, nullptr);
  *error = *ok ? ERROR_SUCCESS : GetLastError();
  buffer.resize(got == 0xdeadbeef ? 0 : got);
  return buffer;
}

TEST_F(PipeTest, MessagesKeepTheirBoundaries) {
  HANDLE server = Server();
  ASSERT_NE(INVALID_HANDLE_VALUE, server);
  HANDLE client = Client();
  ASSERT_NE(INVALID_HANDLE_VALUE, client);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ConnectNamedPipe(server, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PIPE_CONNECTED), GetLastError());

  const std::string big(200 * 1024 + 7, 'x');
  for (const std::string &m : {std::string("hello"), std::string(100, 'a') + std::string(20, 'b'), std::string(), big})
    ASSERT_TRUE(WriteText(client, m));

  static const struct {
    DWORD buffer;
    BOOL ok;
    DWORD error;
    std::string data;
  } reads[] = {
      {512, TRUE, ERROR_SUCCESS, "hello"},
      {40, FALSE, ERROR_MORE_DATA, std::string(40, 'a')},
      {70, FALSE, ERROR_MORE_DATA, std::string(60, 'a') + std::string(10, 'b')},
      {512, TRUE, ERROR_SUCCESS, std::string(10, 'b')},
      {512, TRUE, ERROR_SUCCESS, ""},
      {static_cast<DWORD>(big.size()), TRUE, ERROR_SUCCESS, big},
  };
  for (size_t i = 0; i < sizeof reads / sizeof reads[0]; ++i) {
    SCOPED_TRACE("read " + std::to_string(i));
    BOOL ok;
    DWORD error;
    std::string got = ReadAll(server, reads[i].buffer, &ok, &error);
    EXPECT_EQ(reads[i].ok, ok);
    EXPECT_EQ(reads[i].error, error);
    EXPECT_EQ(reads[i].data, got);
  }

  // The client end reads bytes, across messages, until it asks for message reads.
  ASSERT_TRUE(WriteText(server, "OK"));
  ASSERT_TRUE(WriteText(server, "FAIL"));
  ASSERT_TRUE(WriteText(server, "third"));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  BOOL ok;
  DWORD error;
  EXPECT_EQ("OKF", ReadAll(client, 3, &ok, &error));
  EXPECT_EQ("AILthird", ReadAll(client, 100, &ok, &error));
  EXPECT_TRUE(ok);
  ASSERT_TRUE(WriteText(server, "fourth"));
  DWORD mode = PIPE_READMODE_MESSAGE;
  ASSERT_TRUE(SetNamedPipeHandleState(client, &mode, nullptr, nullptr));
  EXPECT_EQ("four", ReadAll(client, 4, &ok, &error));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MORE_DATA), error);
  EXPECT_EQ("th", ReadAll(client, 4, &ok, &error));
  EXPECT_TRUE(ok);
}

TEST_F(PipeTest, BytePipes) {
  SetLastError(0xdeadbeef);
  EXPECT_EQ(INVALID_HANDLE_VALUE, Server(PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_READMODE_MESSAGE));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());

  HANDLE server = Server(PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE);
  ASSERT_NE(INVALID_HANDLE_VALUE, server);
  HANDLE client = Client();
  ASSERT_NE(INVALID_HANDLE_VALUE, client);
  ASSERT_TRUE(WriteText(client, "abc"));
  ASSERT_TRUE(WriteText(client, "def"));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  BOOL ok;
  DWORD error;
  EXPECT_EQ("abcd", ReadAll(server, 4, &ok, &error));
  EXPECT_TRUE(ok);
  EXPECT_EQ("ef", ReadAll(server, 10, &ok, &error));
  DWORD mode = PIPE_READMODE_MESSAGE;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetNamedPipeHandleState(client, &mode, nullptr, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST_F(PipeTest, NamesAndInstances) {
  static const struct {
    const char *name;
    const char16_t *pipe;
    DWORD openMode;
    DWORD instances;
    DWORD error;
  } creates[] = {
      {"not a pipe name", u"C:\\pipetest", PIPE_ACCESS_DUPLEX, 1, ERROR_INVALID_NAME},
      {"no access", kName, 0, 1, ERROR_INVALID_PARAMETER},
      {"no instances", kName, PIPE_ACCESS_DUPLEX, 0, ERROR_INVALID_PARAMETER},
      {"too many instances", kName, PIPE_ACCESS_DUPLEX, 256, ERROR_INVALID_PARAMETER},
      {"first instance", kName, PIPE_ACCESS_DUPLEX, 2, ERROR_SUCCESS},
      {"not first any more", kName, PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE, 2, ERROR_ACCESS_DENIED},
      {"other instance count", kName, PIPE_ACCESS_DUPLEX, 3, ERROR_ACCESS_DENIED},
      {"second instance, name in other case", u"\\\\.\\PIPE\\PipeTest", PIPE_ACCESS_DUPLEX, 2, ERROR_SUCCESS},
      {"all instances taken", kName, PIPE_ACCESS_DUPLEX, 2, ERROR_PIPE_BUSY},
  };
  for (const auto &c : creates) {
    SCOPED_TRACE(c.name);
    SetLastError(0xdeadbeef);
    HANDLE h = Server(c.openMode, kMessagePipe, c.instances, c.pipe);
    if (c.error == ERROR_SUCCESS) {
      EXPECT_NE(INVALID_HANDLE_VALUE, h);
    } else {
      EXPECT_EQ(INVALID_HANDLE_VALUE, h);
      EXPECT_EQ(c.error, GetLastError());
    }
  }

  // Two instances take two clients; the third finds them busy.
  EXPECT_TRUE(WaitNamedPipeW(kName, NMPWAIT_USE_DEFAULT_WAIT));
  ASSERT_NE(INVALID_HANDLE_VALUE, Client());
  HANDLE second = Client();
  ASSERT_NE(INVALID_HANDLE_VALUE, second);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(INVALID_HANDLE_VALUE, Client());
  EXPECT_EQ(static_cast<DWORD>(ERROR_PIPE_BUSY), GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(WaitNamedPipeW(kName, 30));
  EXPECT_EQ(static_cast<DWORD>(ERROR_SEM_TIMEOUT), GetLastError());

  static const char16_t kOther[] = u"\\\\.\\pipe\\nosuch";
  SetLastError(0xdeadbeef);
  EXPECT_EQ(INVALID_HANDLE_VALUE, Client(GENERIC_READ | GENERIC_WRITE, 0, kOther));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(WaitNamedPipeW(kOther, NMPWAIT_WAIT_FOREVER));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST_F(PipeTest, UnlimitedInstancesAndReuseAfterDisconnect) {
  HANDLE servers[3];
  for (HANDLE &s : servers) {
    s = Server(PIPE_ACCESS_DUPLEX, kMessagePipe, PIPE_UNLIMITED_INSTANCES);
    ASSERT_NE(INVALID_HANDLE_VALUE, s);
  }
  HANDLE clients[3];
  for (HANDLE &c : clients) {
    c = Client();
    ASSERT_NE(INVALID_HANDLE_VALUE, c);
  }
  // Each instance serves its own client.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(WriteText(clients[i], "from " + std::to_string(i)));
  std::set<std::string> got;
  for (HANDLE s : servers) {
    BOOL ok;
    DWORD error;
    got.insert(ReadAll(s, 64, &ok, &error));
  }
  EXPECT_EQ((std::set<std::string>{"from 0", "from 1", "from 2"}), got);

  // A disconnected instance listens again once ConnectNamedPipe is called, which waits.
  ASSERT_TRUE(DisconnectNamedPipe(servers[0]));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(INVALID_HANDLE_VALUE, Client());
  EXPECT_EQ(static_cast<DWORD>(ERROR_PIPE_BUSY), GetLastError());
  BOOL connected = FALSE;
  std::thread waiter([&] { connected = ConnectNamedPipe(servers[0], nullptr); });
  ASSERT_TRUE(WaitNamedPipeW(kName, 5000));
  HANDLE next = Client();
  ASSERT_NE(INVALID_HANDLE_VALUE, next);
  waiter.join();
  EXPECT_TRUE(connected);
  ASSERT_TRUE(WriteText(next, "again"));
  BOOL ok;
  DWORD error;
  EXPECT_EQ("again", ReadAll(servers[0], 64, &ok, &error));
}

TEST_F(PipeTest, BrokenAndDisconnectedPipes) {
  HANDLE server = Server();
  ASSERT_NE(INVALID_HANDLE_VALUE, server);
  BOOL ok;
  DWORD error;
  ReadAll(server, 16, &ok, &error);
  EXPECT_EQ(static_cast<DWORD>(ERROR_PIPE_LISTENING), error);

  // The client goes: its last message can still be read, then the pipe is broken.
  HANDLE client = Client();
  ASSERT_NE(INVALID_HANDLE_VALUE, client);
  ASSERT_TRUE(WriteText(client, "last words"));
  Close(client);
  EXPECT_EQ("last words", ReadAll(server, 64, &ok, &error));
  ReadAll(server, 64, &ok, &error);
  EXPECT_FALSE(ok);
  EXPECT_EQ(static_cast<DWORD>(ERROR_BROKEN_PIPE), error);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(WriteText(server, "anyone?"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NO_DATA), GetLastError());

  // The server disconnects its next client.
  ASSERT_TRUE(DisconnectNamedPipe(server));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(DisconnectNamedPipe(server));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PIPE_NOT_CONNECTED), GetLastError());
  std::thread connector([&] { ConnectNamedPipe(server, nullptr); });
  ASSERT_TRUE(WaitNamedPipeW(kName, 5000));
  client = Client();
  connector.join();
  ASSERT_NE(INVALID_HANDLE_VALUE, client);
  ASSERT_TRUE(DisconnectNamedPipe(server));
  ReadAll(client, 64, &ok, &error);
  EXPECT_EQ(static_cast<DWORD>(ERROR_PIPE_NOT_CONNECTED), error);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(WriteText(client, "hello?"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PIPE_NOT_CONNECTED), GetLastError());
  ReadAll(server, 64, &ok, &error);
  EXPECT_EQ(static_cast<DWORD>(ERROR_PIPE_NOT_CONNECTED), error);

  // The server end goes: its reply can still be read, then the pipe is broken.
  HANDLE server2 = Server(PIPE_ACCESS_DUPLEX, kMessagePipe, 1, u"\\\\.\\pipe\\second");
  HANDLE client2 = Client(GENERIC_READ | GENERIC_WRITE, 0, u"\\\\.\\pipe\\second");
  ASSERT_NE(INVALID_HANDLE_VALUE, client2);
  ASSERT_TRUE(WriteText(server2, "bye"));
  Close(server2);
  EXPECT_EQ("bye", ReadAll(client2, 64, &ok, &error));
  ReadAll(client2, 64, &ok, &error);
  EXPECT_EQ(static_cast<DWORD>(ERROR_BROKEN_PIPE), error);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(WriteText(client2, "x"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NO_DATA), GetLastError());
  // With its last instance gone the pipe no longer exists.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(INVALID_HANDLE_VALUE, Client(GENERIC_READ | GENERIC_WRITE, 0, u"\\\\.\\pipe\\second"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST_F(PipeTest, FlushWaitsUntilTheClientHasRead) {
  HANDLE server = Server();
  HANDLE client = Client();
  ASSERT_NE(INVALID_HANDLE_VALUE, client);
  ASSERT_TRUE(WriteText(server, "reply"));
  std::atomic<bool> flushed{false};
  std::thread flusher([&] { flushed = FlushFileBuffers(server); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(flushed);
  BOOL ok;
  DWORD error;
  EXPECT_EQ("reply", ReadAll(client, 64, &ok, &error));
  flusher.join();
  EXPECT_TRUE(flushed);
}

TEST_F(PipeTest, AccessDirections) {
  HANDLE inbound = Server(PIPE_ACCESS_INBOUND);
  ASSERT_NE(INVALID_HANDLE_VALUE, inbound);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(INVALID_HANDLE_VALUE, Client(GENERIC_READ | GENERIC_WRITE));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  HANDLE writer = Client(GENERIC_WRITE);
  ASSERT_NE(INVALID_HANDLE_VALUE, writer);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(WriteText(inbound, "x"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  BOOL ok;
  DWORD error;
  ReadAll(writer, 8, &ok, &error);
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), error);
}

TEST_F(PipeTest, OverlappedConnectAndRead) {
  HANDLE server = Server(PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED);
  ASSERT_NE(INVALID_HANDLE_VALUE, server);
  OVERLAPPED ov{};
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ConnectNamedPipe(server, &ov));
  EXPECT_EQ(static_cast<DWORD>(ERROR_IO_PENDING), GetLastError());
  DWORD bytes = 0;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetOverlappedResult(server, &ov, &bytes, FALSE));
  EXPECT_EQ(static_cast<DWORD>(ERROR_IO_INCOMPLETE), GetLastError());
  HANDLE client = Client();
  ASSERT_NE(INVALID_HANDLE_VALUE, client);
  EXPECT_TRUE(GetOverlappedResult(server, &ov, &bytes, TRUE));

  // A read with nothing there waits; the client's message completes it.
  char buffer[64];
  OVERLAPPED readOv{};
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ReadFile(server, buffer, sizeof buffer, &bytes, &readOv));
  EXPECT_EQ(static_cast<DWORD>(ERROR_IO_PENDING), GetLastError());
  ASSERT_TRUE(WriteText(client, "request"));
  EXPECT_TRUE(GetOverlappedResult(server, &readOv, &bytes, TRUE));
  EXPECT_EQ("request", std::string(buffer, bytes));
  // A message longer than the buffer completes with ERROR_MORE_DATA.
  ASSERT_TRUE(WriteText(client, std::string(80, 'z')));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ReadFile(server, buffer, 50, &bytes, &readOv));
  DWORD started = GetLastError();
  EXPECT_TRUE(started == ERROR_MORE_DATA || started == ERROR_IO_PENDING) << started;
  EXPECT_FALSE(GetOverlappedResult(server, &readOv, &bytes, TRUE));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MORE_DATA), GetLastError());
  EXPECT_EQ(50u, bytes);
}

TEST_F(PipeTest, OverlappedConnectSetsTheEvent) {
  HANDLE server = Server(PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED);
  ASSERT_NE(INVALID_HANDLE_VALUE, server);
  HANDLE event = CreateEventW(nullptr, FALSE, TRUE, nullptr);  // auto-reset, set: the connect resets it
  ASSERT_NE(nullptr, event);
  OVERLAPPED ov{};
  ov.hEvent = event;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ConnectNamedPipe(server, &ov));
  EXPECT_EQ(static_cast<DWORD>(ERROR_IO_PENDING), GetLastError());
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(event, 30));
  HANDLE client = Client();
  ASSERT_NE(INVALID_HANDLE_VALUE, client);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 5000));
  DWORD bytes = 1;
  EXPECT_TRUE(GetOverlappedResult(server, &ov, &bytes, FALSE));
  EXPECT_EQ(0u, bytes);

  // A cancelled connect sets the event too.
  HANDLE second = Server(PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, kMessagePipe, 1, u"\\\\.\\pipe\\second");
  ASSERT_NE(INVALID_HANDLE_VALUE, second);
  EXPECT_FALSE(ConnectNamedPipe(second, &ov));
  EXPECT_EQ(static_cast<DWORD>(ERROR_IO_PENDING), GetLastError());
  EXPECT_TRUE(CancelIoEx(second, &ov));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 5000));
  EXPECT_FALSE(GetOverlappedResult(second, &ov, &bytes, FALSE));
  EXPECT_EQ(static_cast<DWORD>(ERROR_OPERATION_ABORTED), GetLastError());
  CloseHandle(event);
}

TEST_F(PipeTest, CancelledConnect) {
  HANDLE server = Server(PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED);
  ASSERT_NE(INVALID_HANDLE_VALUE, server);
  OVERLAPPED ov{};
  EXPECT_FALSE(ConnectNamedPipe(server, &ov));
  ASSERT_EQ(static_cast<DWORD>(ERROR_IO_PENDING), GetLastError());
  EXPECT_TRUE(CancelIo(server));
  DWORD bytes;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetOverlappedResult(server, &ov, &bytes, TRUE));
  EXPECT_EQ(static_cast<DWORD>(ERROR_OPERATION_ABORTED), GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CancelIoEx(server, &ov));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_FOUND), GetLastError());

  // The instance still listens; a client that comes before the next connect is served at once.
  HANDLE client = Client();
  ASSERT_NE(INVALID_HANDLE_VALUE, client);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ConnectNamedPipe(server, &ov));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PIPE_CONNECTED), GetLastError());

  // Closing an instance ends its pending connect.
  HANDLE second = CreateNamedPipeW(u"\\\\.\\pipe\\other", PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, kMessagePipe, 1, 0, 0,
                                   0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, second);
  OVERLAPPED ov2{};
  EXPECT_FALSE(ConnectNamedPipe(second, &ov2));
  CloseHandle(second);
  EXPECT_FALSE(GetOverlappedResult(second, &ov2, &bytes, TRUE));
  EXPECT_EQ(static_cast<DWORD>(ERROR_OPERATION_ABORTED), GetLastError());
}

TEST_F(PipeTest, ClientIdentity) {
  HANDLE server = Server();
  ASSERT_NE(INVALID_HANDLE_VALUE, server);
  ULONG pid = 0;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetNamedPipeClientProcessId(server, &pid));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PIPE_LISTENING), GetLastError());
  ASSERT_NE(INVALID_HANDLE_VALUE, Client());
  ConnectNamedPipe(server, nullptr);
  ASSERT_TRUE(GetNamedPipeClientProcessId(server, &pid));
  EXPECT_EQ(GetCurrentProcessId(), pid);
  DWORD session = 99;
  ASSERT_TRUE(ProcessIdToSessionId(pid, &session));
  EXPECT_EQ(1u, session);
  winplat::PipeClientIdentity who;
  ASSERT_TRUE(winplat::GetNamedPipeClientIdentity(server, &who));
  EXPECT_TRUE(who.sameUser);
  EXPECT_EQ(pid, who.processId);
}

}  // namespace

namespace {

TEST_F(PipeTest, ClientInAnotherProcessAndSession) {
  proctest::PlaceChild(root_, "child.exe");
  HANDLE server = Server();
  ASSERT_NE(INVALID_HANDLE_VALUE, server);
  setenv("WINSESSION", "2", 1);
  PROCESS_INFORMATION pi = proctest::Start(u"C:\\child.exe pipe \\\\.\\pipe\\pipetest hello");
  unsetenv("WINSESSION");
  ASSERT_NE(nullptr, pi.hProcess);
  if (!ConnectNamedPipe(server, nullptr)) {
    EXPECT_EQ(static_cast<DWORD>(ERROR_PIPE_CONNECTED), GetLastError());
  }
  ULONG pid = 0;
  ASSERT_TRUE(GetNamedPipeClientProcessId(server, &pid));
  EXPECT_EQ(pi.dwProcessId, pid);
  DWORD session = 0;
  ASSERT_TRUE(ProcessIdToSessionId(pid, &session));
  EXPECT_EQ(2u, session);
  BOOL ok;
  DWORD error;
  EXPECT_EQ("hello", ReadAll(server, 512, &ok, &error));
  ASSERT_TRUE(WriteText(server, std::string("O\0K\0\0\0", 6)));
  EXPECT_EQ(206u, proctest::WaitForExitCode(pi.hProcess));
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

TEST_F(PipeTest, ClientOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "starting a client as another user needs root";
  proctest::PlaceChild(root_, "child.exe");
  HANDLE server = Server();
  ASSERT_NE(INVALID_HANDLE_VALUE, server);
  // The root itself is open to the other user: the pipe's own protection must refuse it.
  ASSERT_EQ(0, chmod(root_.dir().c_str(), 0755));
  ASSERT_EQ(0, chmod((root_.dir() + "/run").c_str(), 0755));
  PROCESS_INFORMATION pi = proctest::Start(u"C:\\child.exe pipe \\\\.\\pipe\\pipetest hello nobody");
  ASSERT_NE(nullptr, pi.hProcess);
  EXPECT_EQ(100u + ERROR_ACCESS_DENIED, proctest::WaitForExitCode(pi.hProcess));
  // The instance is still free for the server's own user.
  EXPECT_NE(INVALID_HANDLE_VALUE, Client());
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

}  // namespace
