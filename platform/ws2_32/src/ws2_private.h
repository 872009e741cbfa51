// Private interface of the Winsock calls: socket objects, the started state, errors and the
// translation of Windows socket addresses.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host_net.h"
#include "winplat/handles.h"
#include "winsock2.h"
#include "ws2tcpip.h"

namespace winplat::ws2 {

// A pending overlapped receive; its thread completes it or, when the socket closes, aborts it.
struct PendingReceive {
  std::thread worker;
  std::shared_ptr<std::atomic<bool>> done;
};

class SocketObject : public KernelObject {
 public:
  SocketObject(int fd, int wake, int family, int type, int protocol)
      : KernelObject(ObjectKind::Other), fd(fd), wake(wake), family(family), type(type), protocol(protocol) {}
  ~SocketObject() override;

  const int fd;
  const int wake;  // signalled when the socket closes
  const int family;  // AF_INET or AF_INET6
  const int type;
  const int protocol;
  std::atomic<bool> closed{false};
  std::atomic<DWORD> receiveTimeoutMs{0};
  std::atomic<DWORD> sendTimeoutMs{0};

  // Ends blocked calls and pending receives; returns after every receive thread has finished.
  void Shutdown();
  void AddPending(PendingReceive pending);

 private:
  std::mutex lock_;
  std::vector<PendingReceive> pending_;
};

// The socket behind |s| or nullptr after setting WSAENOTSOCK.
std::shared_ptr<SocketObject> LookupSocket(SOCKET s);
// Registers a new socket as a handle of the process.
SOCKET InsertSocket(std::shared_ptr<SocketObject> socket);
// Forgets |s| (closesocket, the last WSACleanup).
std::shared_ptr<SocketObject> RemoveSocket(SOCKET s);
std::vector<SOCKET> OpenSockets();

// False after setting WSANOTINITIALISED when WSAStartup has not succeeded.
bool Started();

int Fail(int wsaError);  // sets the error, returns SOCKET_ERROR
int WsaErrorFromErrno(int err);

// Windows socket addresses <-> host endpoints. False (after setting WSAEFAULT or
// WSAEAFNOSUPPORT) for a NULL address, a short length or another family.
bool ToHost(const sockaddr *name, int namelen, host::NetAddress *out);
// Writes the endpoint in Windows form; false (WSAEFAULT) when *namelen is too small.
bool FromHost(const host::NetAddress &address, sockaddr *name, int *namelen);
int WindowsFamily(int hostFamily);  // 4 -> AF_INET, 6 -> AF_INET6

}  // namespace winplat::ws2
