// WSAStartup/WSACleanup, the Winsock last error and byte order.
#include <cerrno>
#include <cstring>

#include "errhandlingapi.h"
#include "ws2_private.h"

namespace winplat::ws2 {
namespace {

std::mutex g_startLock;
int g_startCount = 0;

}  // namespace

bool Started() {
  std::lock_guard<std::mutex> lock(g_startLock);
  if (g_startCount > 0) return true;
  SetLastError(WSANOTINITIALISED);
  return false;
}

int Fail(int wsaError) {
  SetLastError(static_cast<DWORD>(wsaError));
  return SOCKET_ERROR;
}

int WsaErrorFromErrno(int err) {
  switch (err) {
    case EINTR: return WSAEINTR;
    case EBADF: return WSAENOTSOCK;
    case EPERM:
    case EACCES: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE:
    case ENFILE: return WSAEMFILE;
    case EAGAIN: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEINPROGRESS;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT: return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EPFNOSUPPORT: return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: return WSAECONNRESET;
    case ENOMEM:
    case ENOBUFS: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case ELOOP: return WSAELOOP;
    case ENAMETOOLONG: return WSAENAMETOOLONG;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
  }
}

}  // namespace winplat::ws2

using namespace winplat::ws2;

int WINAPI WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData) {
  BYTE major = LOBYTE(wVersionRequested);
  BYTE minor = HIBYTE(wVersionRequested);
  if (major < 1) return WSAVERNOTSUPPORTED;
  if (!lpWSAData) return WSAEFAULT;
  WORD version = (major > 2 || (major == 2 && minor >= 2)) ? MAKEWORD(2, 2) : wVersionRequested;
  std::memset(lpWSAData, 0, sizeof(*lpWSAData));
  lpWSAData->wVersion = version;
  lpWSAData->wHighVersion = MAKEWORD(2, 2);
  std::strcpy(lpWSAData->szDescription, "WinSock 2.0");
  std::strcpy(lpWSAData->szSystemStatus, "Running");
  std::lock_guard<std::mutex> lock(g_startLock);
  ++g_startCount;
  return 0;
}

int WINAPI WSACleanup(void) {
  {
    std::lock_guard<std::mutex> lock(g_startLock);
    if (g_startCount == 0) return Fail(WSANOTINITIALISED);
    if (--g_startCount > 0) return 0;
  }
  // The last cleanup closes what is still open, as closesocket would.
  for (SOCKET s : OpenSockets()) {
    if (auto socket = RemoveSocket(s)) socket->Shutdown();
  }
  return 0;
}

int WINAPI WSAGetLastError(void) { return static_cast<int>(GetLastError()); }
void WINAPI WSASetLastError(int iError) { SetLastError(static_cast<DWORD>(iError)); }

u_short WINAPI htons(u_short hostshort) { return static_cast<u_short>((hostshort >> 8) | (hostshort << 8)); }
u_short WINAPI ntohs(u_short netshort) { return htons(netshort); }
u_long WINAPI htonl(u_long hostlong) { return __builtin_bswap32(hostlong); }
u_long WINAPI ntohl(u_long netlong) { return __builtin_bswap32(netlong); }
