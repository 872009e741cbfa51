// Overlapped receives signalled by events: WSARecvFrom, WSAGetOverlappedResult, WSA events.
#include <cerrno>
#include <cstring>

#include "errhandlingapi.h"
#include "handleapi.h"
#include "synchapi.h"
#include "ws2_private.h"

using namespace winplat;
using namespace winplat::ws2;

namespace {

// OVERLAPPED.Internal while a receive is pending; afterwards it holds the receive's Winsock
// error (0 for success) and InternalHigh the byte count.
constexpr ULONG_PTR kPending = 0x103;

struct Receive {
  std::vector<WSABUF> buffers;
  DWORD capacity = 0;
  LPDWORD flags = nullptr;
  sockaddr *from = nullptr;
  LPINT fromlen = nullptr;
};

// Takes one queued datagram without waiting: bytes received, or a negative Winsock error
// (-WSAEWOULDBLOCK when none is queued).
long ReceiveInto(SocketObject &socket, const Receive &r, DWORD *bytes) {
  std::vector<char> staging(r.capacity ? r.capacity : 1);
  host::NetAddress sender;
  long got = host::NetReceiveNow(socket.fd, staging.data(), r.capacity, false, &sender);
  if (got == -EAGAIN) return -WSAEWOULDBLOCK;
  if (got < 0) return -WsaErrorFromErrno(static_cast<int>(-got));
  DWORD kept = static_cast<DWORD>(got) < r.capacity ? static_cast<DWORD>(got) : r.capacity;
  DWORD offset = 0;
  for (const WSABUF &b : r.buffers) {
    if (offset >= kept) break;
    DWORD n = b.len < kept - offset ? b.len : kept - offset;
    std::memcpy(b.buf, staging.data() + offset, n);
    offset += n;
  }
  if (r.from && r.fromlen && sender.family) FromHost(sender, r.from, r.fromlen);
  if (r.flags) *r.flags = 0;
  *bytes = kept;
  return static_cast<DWORD>(got) > r.capacity && socket.type != SOCK_STREAM ? -WSAEMSGSIZE : 0;
}

void Complete(LPWSAOVERLAPPED overlapped, DWORD error, DWORD bytes) {
  overlapped->InternalHigh = bytes;
  __atomic_store_n(&overlapped->Internal, static_cast<ULONG_PTR>(error), __ATOMIC_RELEASE);
  if (overlapped->hEvent) SetEvent(overlapped->hEvent);
}

void WaitAndReceive(std::shared_ptr<SocketObject> socket, Receive r, LPWSAOVERLAPPED overlapped,
                    std::shared_ptr<std::atomic<bool>> done) {
  for (;;) {
    std::vector<host::NetPollEntry> entries = {{socket->fd, true, false}, {socket->wake, true, false}};
    int n = host::NetPoll(entries, -1);
    if (socket->closed || entries[1].readable) {
      Complete(overlapped, WSA_OPERATION_ABORTED, 0);
      break;
    }
    if (n < 0 && n != -EINTR) {
      Complete(overlapped, static_cast<DWORD>(WsaErrorFromErrno(-n)), 0);
      break;
    }
    if (n <= 0) continue;
    DWORD bytes = 0;
    long rc = ReceiveInto(*socket, r, &bytes);
    if (rc == -WSAEWOULDBLOCK) continue;
    Complete(overlapped, rc < 0 ? static_cast<DWORD>(-rc) : 0, bytes);
    break;
  }
  done->store(true);
}

}  // namespace

int WINAPI WSARecvFrom(SOCKET s, LPWSABUF lpBuffers, DWORD dwBufferCount, LPDWORD lpNumberOfBytesRecvd,
                       LPDWORD lpFlags, struct sockaddr *lpFrom, LPINT lpFromlen, LPWSAOVERLAPPED lpOverlapped,
                       LPWSAOVERLAPPED_COMPLETION_ROUTINE lpCompletionRoutine) {
  if (!Started()) return SOCKET_ERROR;
  auto socket = LookupSocket(s);
  if (!socket) return SOCKET_ERROR;
  if (!lpBuffers || dwBufferCount == 0 || !lpFlags) return Fail(WSAEFAULT);
  if (lpCompletionRoutine) return Fail(WSAEINVAL);
  if (*lpFlags & ~static_cast<DWORD>(MSG_PEEK)) return Fail(WSAEOPNOTSUPP);
  int nameSize = socket->family == AF_INET6 ? sizeof(SOCKADDR_IN6) : sizeof(SOCKADDR_IN);
  if (lpFrom && (!lpFromlen || *lpFromlen < nameSize)) return Fail(WSAEFAULT);
  Receive r;
  for (DWORD i = 0; i < dwBufferCount; ++i) {
    if (!lpBuffers[i].buf && lpBuffers[i].len) return Fail(WSAEFAULT);
    r.buffers.push_back(lpBuffers[i]);
    r.capacity += lpBuffers[i].len;
  }
  r.flags = lpFlags;
  r.from = lpFrom;
  r.fromlen = lpFromlen;

  if (!lpOverlapped) {
    // A blocking receive, as recvfrom into the buffers.
    std::vector<char> one(r.capacity ? r.capacity : 1);
    int got = recvfrom(s, one.data(), static_cast<int>(r.capacity), 0, lpFrom, lpFromlen);
    if (got == SOCKET_ERROR && WSAGetLastError() != WSAEMSGSIZE) return SOCKET_ERROR;
    int kept = got == SOCKET_ERROR ? static_cast<int>(r.capacity) : got;
    int offset = 0;
    for (const WSABUF &b : r.buffers) {
      int n = static_cast<int>(b.len) < kept - offset ? static_cast<int>(b.len) : kept - offset;
      if (n <= 0) break;
      std::memcpy(b.buf, one.data() + offset, static_cast<size_t>(n));
      offset += n;
    }
    if (lpNumberOfBytesRecvd) *lpNumberOfBytesRecvd = static_cast<DWORD>(kept);
    *lpFlags = 0;
    return got == SOCKET_ERROR ? SOCKET_ERROR : 0;
  }

  DWORD bytes = 0;
  long rc = ReceiveInto(*socket, r, &bytes);
  if (rc != -WSAEWOULDBLOCK) {
    Complete(lpOverlapped, rc < 0 ? static_cast<DWORD>(-rc) : 0, bytes);
    if (rc < 0) return Fail(static_cast<int>(-rc));
    if (lpNumberOfBytesRecvd) *lpNumberOfBytesRecvd = bytes;
    return 0;
  }
  lpOverlapped->Internal = kPending;
  lpOverlapped->InternalHigh = 0;
  if (lpOverlapped->hEvent) ResetEvent(lpOverlapped->hEvent);
  auto done = std::make_shared<std::atomic<bool>>(false);
  PendingReceive pending;
  pending.done = done;
  pending.worker = std::thread(WaitAndReceive, socket, std::move(r), lpOverlapped, done);
  socket->AddPending(std::move(pending));
  return Fail(WSA_IO_PENDING);
}

BOOL WINAPI WSAGetOverlappedResult(SOCKET s, LPWSAOVERLAPPED lpOverlapped, LPDWORD lpcbTransfer, BOOL fWait,
                                   LPDWORD lpdwFlags) {
  if (!lpOverlapped || !lpcbTransfer || !lpdwFlags) {
    Fail(WSAEFAULT);
    return FALSE;
  }
  ULONG_PTR status = __atomic_load_n(&lpOverlapped->Internal, __ATOMIC_ACQUIRE);
  if (status == kPending) {
    if (!fWait) {
      Fail(WSA_IO_INCOMPLETE);
      return FALSE;
    }
    if (!lpOverlapped->hEvent) {
      Fail(WSA_INVALID_HANDLE);
      return FALSE;
    }
    while ((status = __atomic_load_n(&lpOverlapped->Internal, __ATOMIC_ACQUIRE)) == kPending)
      WaitForSingleObject(lpOverlapped->hEvent, 100);
  }
  *lpcbTransfer = static_cast<DWORD>(lpOverlapped->InternalHigh);
  *lpdwFlags = 0;
  if (status != 0) {
    Fail(static_cast<int>(status));
    return FALSE;
  }
  return TRUE;
}

WSAEVENT WINAPI WSACreateEvent(void) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event ? event : WSA_INVALID_EVENT;
}

BOOL WINAPI WSACloseEvent(WSAEVENT hEvent) { return CloseHandle(hEvent); }
BOOL WINAPI WSASetEvent(WSAEVENT hEvent) { return SetEvent(hEvent); }
BOOL WINAPI WSAResetEvent(WSAEVENT hEvent) { return ResetEvent(hEvent); }

DWORD WINAPI WSAWaitForMultipleEvents(DWORD cEvents, const WSAEVENT *lphEvents, BOOL fWaitAll, DWORD dwTimeout,
                                      BOOL fAlertable) {
  if (cEvents == 0 || cEvents > WSA_MAXIMUM_WAIT_EVENTS || !lphEvents) {
    SetLastError(WSA_INVALID_PARAMETER);
    return WSA_WAIT_FAILED;
  }
  return WaitForMultipleObjects(cEvents, lphEvents, fWaitAll, dwTimeout);
}
