// Windows Sockets 2: types, constants, error codes and the socket calls.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winnt.h"

// The host C library declares select, fd_set, timeval, gethostname, u_long and socklen_t too
// (the C++ headers bring them in). Those headers are read first, and our names are renamed under
// the hood, so both can be seen in one file.
#include <sys/select.h>
#include <sys/time.h>
#include <sys/types.h>
#include <unistd.h>
#undef FD_SETSIZE
#undef FD_CLR
#undef FD_SET
#undef FD_ZERO
#undef FD_ISSET
#define u_long win_u_long
#define fd_set win_fd_set
#define timeval win_timeval
#define select win_select
#define gethostname win_gethostname
#define socklen_t win_socklen_t

// Calls the C library also has (socket, bind, sendto, getaddrinfo, htons ...) have C++ linkage, so
// their symbols never stand in for the host's own.
#define WS2API __attribute__((visibility("default")))

typedef UINT_PTR SOCKET;
typedef unsigned char u_char;
typedef unsigned short u_short;
typedef unsigned int u_int;
typedef ULONG u_long;  // 32 bits, as on Windows
typedef u_short ADDRESS_FAMILY;
typedef HANDLE WSAEVENT, *LPWSAEVENT;
typedef OVERLAPPED WSAOVERLAPPED, *LPWSAOVERLAPPED;
typedef unsigned int GROUP;

#define INVALID_SOCKET ((SOCKET)(~0))
#define SOCKET_ERROR (-1)

// Address families, socket types and protocols (Windows values: AF_INET6 is 23).
#define AF_UNSPEC 0
#define AF_INET 2
#define AF_INET6 23
#define PF_UNSPEC AF_UNSPEC
#define PF_INET AF_INET
#define PF_INET6 AF_INET6

#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define SOCK_RAW 3

#define IPPROTO_IP 0
#define IPPROTO_ICMP 1
#define IPPROTO_TCP 6
#define IPPROTO_UDP 17
#define IPPROTO_IPV6 41
#define IPPROTO_ICMPV6 58
#define IPPROTO_RAW 255

#define INADDR_ANY ((ULONG)0x00000000)
#define INADDR_LOOPBACK 0x7f000001
#define INADDR_BROADCAST ((ULONG)0xffffffff)
#define INADDR_NONE 0xffffffff

// Socket-level options.
#define SOL_SOCKET 0xffff
#define SO_REUSEADDR 0x0004
#define SO_BROADCAST 0x0020
#define SO_SNDBUF 0x1001
#define SO_RCVBUF 0x1002
#define SO_SNDTIMEO 0x1005  // DWORD milliseconds, 0 = no limit
#define SO_RCVTIMEO 0x1006  // DWORD milliseconds, 0 = no limit
#define SO_ERROR 0x1007
#define SO_TYPE 0x1008

#define MSG_OOB 0x1
#define MSG_PEEK 0x2
#define MSG_DONTROUTE 0x4

#define FD_SETSIZE 64

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

// Error codes (WSAGetLastError).
#define WSABASEERR 10000
#define WSAEINTR 10004L
#define WSAEBADF 10009L
#define WSAEACCES 10013L
#define WSAEFAULT 10014L
#define WSAEINVAL 10022L
#define WSAEMFILE 10024L
#define WSAEWOULDBLOCK 10035L
#define WSAEINPROGRESS 10036L
#define WSAEALREADY 10037L
#define WSAENOTSOCK 10038L
#define WSAEDESTADDRREQ 10039L
#define WSAEMSGSIZE 10040L
#define WSAEPROTOTYPE 10041L
#define WSAENOPROTOOPT 10042L
#define WSAEPROTONOSUPPORT 10043L
#define WSAESOCKTNOSUPPORT 10044L
#define WSAEOPNOTSUPP 10045L
#define WSAEPFNOSUPPORT 10046L
#define WSAEAFNOSUPPORT 10047L
#define WSAEADDRINUSE 10048L
#define WSAEADDRNOTAVAIL 10049L
#define WSAENETDOWN 10050L
#define WSAENETUNREACH 10051L
#define WSAENETRESET 10052L
#define WSAECONNABORTED 10053L
#define WSAECONNRESET 10054L
#define WSAENOBUFS 10055L
#define WSAEISCONN 10056L
#define WSAENOTCONN 10057L
#define WSAESHUTDOWN 10058L
#define WSAETIMEDOUT 10060L
#define WSAECONNREFUSED 10061L
#define WSAELOOP 10062L
#define WSAENAMETOOLONG 10063L
#define WSAEHOSTDOWN 10064L
#define WSAEHOSTUNREACH 10065L
#define WSASYSNOTREADY 10091L
#define WSAVERNOTSUPPORTED 10092L
#define WSANOTINITIALISED 10093L
#define WSATYPE_NOT_FOUND 10109L
#define WSAHOST_NOT_FOUND 11001L
#define WSATRY_AGAIN 11002L
#define WSANO_RECOVERY 11003L
#define WSANO_DATA 11004L

// Overlapped operations and events.
#define WSA_IO_PENDING 997L           // ERROR_IO_PENDING
#define WSA_IO_INCOMPLETE 996L        // ERROR_IO_INCOMPLETE
#define WSA_OPERATION_ABORTED 995L    // ERROR_OPERATION_ABORTED
#define WSA_INVALID_HANDLE 6L         // ERROR_INVALID_HANDLE
#define WSA_INVALID_PARAMETER 87L     // ERROR_INVALID_PARAMETER
#define WSA_NOT_ENOUGH_MEMORY 8L      // ERROR_NOT_ENOUGH_MEMORY
#define WSA_INVALID_EVENT ((WSAEVENT) nullptr)
#define WSA_MAXIMUM_WAIT_EVENTS 64
#define WSA_WAIT_EVENT_0 0x00000000L
#define WSA_WAIT_IO_COMPLETION 0x000000C0L
#define WSA_WAIT_TIMEOUT 258L
#define WSA_WAIT_FAILED ((DWORD)0xFFFFFFFF)
#define WSA_INFINITE 0xFFFFFFFF

typedef struct WSAData {
  WORD wVersion;
  WORD wHighVersion;
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char *lpVendorInfo;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
} WSADATA, *LPWSADATA;

typedef struct in_addr {
  union {
    struct {
      UCHAR s_b1, s_b2, s_b3, s_b4;
    } S_un_b;
    struct {
      USHORT s_w1, s_w2;
    } S_un_w;
    ULONG S_addr;
  } S_un;
} IN_ADDR, *PIN_ADDR, *LPIN_ADDR;
#define s_addr S_un.S_addr

typedef struct sockaddr {
  ADDRESS_FAMILY sa_family;
  CHAR sa_data[14];
} SOCKADDR, *PSOCKADDR, *LPSOCKADDR;

typedef struct sockaddr_in {
  ADDRESS_FAMILY sin_family;
  USHORT sin_port;
  IN_ADDR sin_addr;
  CHAR sin_zero[8];
} SOCKADDR_IN, *PSOCKADDR_IN, *LPSOCKADDR_IN;

typedef struct sockaddr_storage {
  ADDRESS_FAMILY ss_family;
  CHAR __ss_pad1[6];
  LONGLONG __ss_align;
  CHAR __ss_pad2[112];
} SOCKADDR_STORAGE, *PSOCKADDR_STORAGE, *LPSOCKADDR_STORAGE;

typedef struct _SOCKET_ADDRESS {
  LPSOCKADDR lpSockaddr;
  INT iSockaddrLength;
} SOCKET_ADDRESS, *PSOCKET_ADDRESS, *LPSOCKET_ADDRESS;

typedef struct fd_set {
  u_int fd_count;
  SOCKET fd_array[FD_SETSIZE];
} fd_set, FD_SET, *PFD_SET, *LPFD_SET;

typedef struct timeval {
  LONG tv_sec;
  LONG tv_usec;
} TIMEVAL, *PTIMEVAL, *LPTIMEVAL;

// Returned by gethostbyname in storage of the calling thread, valid until its next call.
typedef struct hostent {
  char *h_name;
  char **h_aliases;
  short h_addrtype;
  short h_length;
  char **h_addr_list;
} HOSTENT, *PHOSTENT, *LPHOSTENT;
#define h_addr h_addr_list[0]

typedef struct _WSABUF {
  ULONG len;
  CHAR *buf;
} WSABUF, *LPWSABUF;

typedef void(CALLBACK *LPWSAOVERLAPPED_COMPLETION_ROUTINE)(DWORD dwError, DWORD cbTransferred,
                                                            LPWSAOVERLAPPED lpOverlapped, DWORD dwFlags);

static_assert(sizeof(SOCKADDR_IN) == 16 && sizeof(SOCKADDR_STORAGE) == 128 && sizeof(fd_set) == 8 + 8 * 64);

WINBASEAPI int WINAPI __WSAFDIsSet(SOCKET fd, fd_set *set);

#define FD_CLR(fd, set)                                                   \
  do {                                                                    \
    u_int i_;                                                             \
    for (i_ = 0; i_ < ((fd_set *)(set))->fd_count; ++i_) {                \
      if (((fd_set *)(set))->fd_array[i_] == (fd)) {                      \
        while (i_ < ((fd_set *)(set))->fd_count - 1) {                    \
          ((fd_set *)(set))->fd_array[i_] = ((fd_set *)(set))->fd_array[i_ + 1]; \
          ++i_;                                                           \
        }                                                                 \
        ((fd_set *)(set))->fd_count--;                                    \
        break;                                                            \
      }                                                                   \
    }                                                                     \
  } while (0)
#define FD_SET(fd, set)                                                                   \
  do {                                                                                    \
    u_int i_;                                                                             \
    for (i_ = 0; i_ < ((fd_set *)(set))->fd_count; ++i_)                                  \
      if (((fd_set *)(set))->fd_array[i_] == (fd)) break;                                 \
    if (i_ == ((fd_set *)(set))->fd_count && ((fd_set *)(set))->fd_count < FD_SETSIZE) {  \
      ((fd_set *)(set))->fd_array[i_] = (fd);                                             \
      ((fd_set *)(set))->fd_count++;                                                      \
    }                                                                                     \
  } while (0)
#define FD_ZERO(set) (((fd_set *)(set))->fd_count = 0)
#define FD_ISSET(fd, set) __WSAFDIsSet((SOCKET)(fd), (fd_set *)(set))

// Byte order.
WS2API u_short WINAPI htons(u_short hostshort);
WS2API u_short WINAPI ntohs(u_short netshort);
WS2API u_long WINAPI htonl(u_long hostlong);
WS2API u_long WINAPI ntohl(u_long netlong);

// Start and end. Every other call except the byte-order and address-text ones fails with
// WSANOTINITIALISED until WSAStartup has succeeded (as often as WSACleanup is called).
WINBASEAPI int WINAPI WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
WINBASEAPI int WINAPI WSACleanup(void);
WINBASEAPI int WINAPI WSAGetLastError(void);
WINBASEAPI void WINAPI WSASetLastError(int iError);

// Sockets. A SOCKET is a handle of the process (CloseHandle also closes it); closing it ends
// the calls blocked on it in other threads and cancels its overlapped receives.
WS2API SOCKET WINAPI socket(int af, int type, int protocol);
WINBASEAPI int WINAPI closesocket(SOCKET s);
WS2API int WINAPI bind(SOCKET s, const struct sockaddr *name, int namelen);
WS2API int WINAPI getsockname(SOCKET s, struct sockaddr *name, int *namelen);
WS2API int WINAPI setsockopt(SOCKET s, int level, int optname, const char *optval, int optlen);
WS2API int WINAPI getsockopt(SOCKET s, int level, int optname, char *optval, int *optlen);

// Datagrams. recvfrom of a datagram larger than the buffer fills the buffer, drops the rest and
// fails with WSAEMSGSIZE; a receive time-out (SO_RCVTIMEO) fails with WSAETIMEDOUT.
WS2API int WINAPI sendto(SOCKET s, const char *buf, int len, int flags, const struct sockaddr *to, int tolen);
WS2API int WINAPI recvfrom(SOCKET s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen);
// nfds is ignored; the sets keep only the ready sockets. A NULL timeout waits without limit.
WS2API int WINAPI select(int nfds, fd_set *readfds, fd_set *writefds, fd_set *exceptfds,
                             const struct timeval *timeout);

// Overlapped receive signalled by the event of lpOverlapped (completion routines are not
// supported: WSAEINVAL). Data already waiting completes at once (0, event set); otherwise
// SOCKET_ERROR with WSA_IO_PENDING, and the event is set when a datagram has been received
// into the buffers (their memory, lpFrom and lpFromlen must stay valid until then).
WINBASEAPI int WINAPI WSARecvFrom(SOCKET s, LPWSABUF lpBuffers, DWORD dwBufferCount, LPDWORD lpNumberOfBytesRecvd,
                                  LPDWORD lpFlags, struct sockaddr *lpFrom, LPINT lpFromlen,
                                  LPWSAOVERLAPPED lpOverlapped,
                                  LPWSAOVERLAPPED_COMPLETION_ROUTINE lpCompletionRoutine);
WINBASEAPI BOOL WINAPI WSAGetOverlappedResult(SOCKET s, LPWSAOVERLAPPED lpOverlapped, LPDWORD lpcbTransfer,
                                              BOOL fWait, LPDWORD lpdwFlags);
// Manual-reset events without a name.
WINBASEAPI WSAEVENT WINAPI WSACreateEvent(void);
WINBASEAPI BOOL WINAPI WSACloseEvent(WSAEVENT hEvent);
WINBASEAPI BOOL WINAPI WSASetEvent(WSAEVENT hEvent);
WINBASEAPI BOOL WINAPI WSAResetEvent(WSAEVENT hEvent);
// Alertable waits are not supported (fAlertable is ignored).
WINBASEAPI DWORD WINAPI WSAWaitForMultipleEvents(DWORD cEvents, const WSAEVENT *lphEvents, BOOL fWaitAll,
                                                 DWORD dwTimeout, BOOL fAlertable);

// Names. The computer's own name is its machine root's computer name; it and "localhost" are
// answered from the interfaces of the host (or network namespace), never from a hosts file.
WS2API int WINAPI gethostname(char *name, int namelen);
WS2API struct hostent *WINAPI gethostbyname(const char *name);
