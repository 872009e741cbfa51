// The records and the message channel through which processes of one root reach each other's
// top-level windows.
#pragma once

#include <string>
#include <vector>

#include "user_private.h"

namespace user32 {

struct ProcessRecord {
  int pid = 0;
  std::vector<ForeignWindow> windows;
};

uint32_t SlotOfHandle(HWND hwnd);
bool ReadProcessRecord(uint32_t slot, ProcessRecord *out);
// The socket name of a slot's channel within this machine root.
std::string ChannelName(uint32_t slot);
// Serves this process's channel on a thread of its own (once).
void StartChannelServer();

// What travels on a channel: one request, one reply, integers only.
#pragma pack(push, 8)
struct ChannelRequest {
  uint32_t magic;
  uint32_t op;  // RemoteOp
  uint64_t hwnd;
  uint32_t message;
  uint32_t reserved;
  uint64_t wParam;
  int64_t lParam;
};
struct ChannelReply {
  uint32_t magic;
  uint32_t ok;
  int64_t result;
};
#pragma pack(pop)
static_assert(sizeof(ChannelRequest) == 40 && sizeof(ChannelReply) == 16);
constexpr uint32_t kRequestMagic = 0x57555352;  // "RSUW"
constexpr uint32_t kReplyMagic = 0x57555350;

}  // namespace user32
