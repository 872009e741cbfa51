// The per-process message channel: a thread serving requests from other processes of the root
// (post, send, show, foreground, move) into the owning thread's queue, and the client side.
#include <mutex>
#include <thread>

#include "host_user.h"
#include "remote_private.h"
#include "user_private.h"
#include "winplat/user.h"

using namespace user32;

namespace user32 {
namespace {

bool IsLocalWindow(HWND hwnd) {
  UserGuard lock(UserLock());
  return WindowLocked(hwnd) != nullptr;
}

// Only integers cross between processes: system messages whose parameters are pointers into the
// sender's memory are refused. Messages of programs (WM_USER and up) carry what they carry.
bool CarriesIntegersOnly(UINT message, LPARAM lParam) {
  if (message >= WM_USER) return true;
  switch (message) {
    case WM_NULL:
    case WM_CLOSE:
    case WM_QUIT:
    case WM_SYSCOMMAND:
    case WM_COMMAND:
    case WM_ENABLE:
    case WM_SHOWWINDOW:
    case WM_ACTIVATEAPP:
    case WM_QUERYENDSESSION:
    case WM_ENDSESSION:
    case WM_GETTEXTLENGTH:
    case WM_HSCROLL:
    case WM_VSCROLL:
      return true;
    case WM_DEVICECHANGE:
    case WM_SETTINGCHANGE:
      return lParam == 0;
  }
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

// Carries out one request in this process. False when the window is not one of ours or the
// request cannot be carried out here.
bool Serve(const ChannelRequest &req, LRESULT *result) {
  HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(req.hwnd));
  if (!IsLocalWindow(hwnd)) return false;
  if ((req.op == kRemotePost || req.op == kRemoteSend) &&
      !CarriesIntegersOnly(req.message, static_cast<LPARAM>(req.lParam)))
    return false;
  const WPARAM wParam = static_cast<WPARAM>(req.wParam);
  const LPARAM lParam = static_cast<LPARAM>(req.lParam);
  switch (req.op) {
    case kRemotePost:
      *result = PostMessageW(hwnd, req.message, wParam, lParam);
      return true;
    case kRemoteSend:
      *result = SendMessageW(hwnd, req.message, wParam, lParam);
      return true;
    case kRemoteShow:
      *result = ShowWindow(hwnd, static_cast<int>(wParam));
      return true;
    case kRemoteForeground:
      *result = SetForegroundWindow(hwnd);
      return true;
    case kRemoteSetPos:
      *result = SetWindowPos(hwnd, nullptr, static_cast<SHORT>(LOWORD(wParam)), static_cast<SHORT>(HIWORD(wParam)),
                             static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)),
                             req.message | SWP_NOZORDER | SWP_NOACTIVATE);
      return true;
  }
  return false;
}

void HandleConnection(int fd) {
  ChannelRequest req;
  ChannelReply reply{kReplyMagic, 0, 0};
  if (host::ReceiveAll(fd, &req, sizeof(req)) && req.magic == kRequestMagic) {
    LRESULT result = 0;
    reply.ok = Serve(req, &result) ? 1 : 0;
    reply.result = result;
  }
  host::SendAll(fd, &reply, sizeof(reply));
  host::CloseChannel(fd);
}

}  // namespace

void StartChannelServer() {
  static std::mutex lock;
  static std::string serving;  // the channel a thread serves (one per machine root used)
  const std::string name = ChannelName(ProcessSlot());
  std::lock_guard<std::mutex> guard(lock);
  if (serving == name) return;
  int listener = host::ListenChannel(name);
  if (listener < 0) {
    OutputDebugStringA("user32: the window message channel could not be opened\n");
    return;
  }
  serving = name;
  std::thread([listener] {
    for (;;) {
      int fd = host::AcceptChannel(listener);
      if (fd < 0) continue;
      std::thread(HandleConnection, fd).detach();
    }
  }).detach();
}

bool RemoteWindowCall(HWND hwnd, RemoteOp op, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) {
  if (!IsForeignHandle(hwnd)) return false;
  int fd = host::ConnectChannel(ChannelName(SlotOfHandle(hwnd)));
  if (fd < 0) return false;
  ChannelRequest req{kRequestMagic, op, reinterpret_cast<uintptr_t>(hwnd), message, 0, wParam,
                     static_cast<int64_t>(lParam)};
  ChannelReply reply{};
  bool ok = host::SendAll(fd, &req, sizeof(req)) && host::ReceiveAll(fd, &reply, sizeof(reply)) &&
            reply.magic == kReplyMagic && reply.ok;
  host::CloseChannel(fd);
  if (ok && result) *result = static_cast<LRESULT>(reply.result);
  return ok;
}

}  // namespace user32

namespace winplat::user {

void BroadcastDeviceNodesChanged() {
  std::vector<HWND> local;
  {
    UserGuard lock(UserLock());
    for (Window *w : Desktop().children) local.push_back(w->hwnd);
  }
  for (HWND h : local) PostMessageW(h, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
  for (const ForeignWindow &f : ForeignTopLevelWindows()) {
    LRESULT ignored;
    RemoteWindowCall(f.hwnd, kRemotePost, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0, &ignored);
  }
}

}  // namespace winplat::user
