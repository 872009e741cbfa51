// CreateFileW's opener for "\\.\pipe\" names: the client ends of named pipes.
#include "pipe_internal.h"

namespace winplat {
namespace {

// Registered when kernel32 is loaded, so a pure client finds its pipes.
const bool g_pipeOpenerRegistered = [] {
  RegisterDeviceOpener(u"\\\\.\\pipe\\", [](LPCWSTR name, DWORD access, DWORD, DWORD, DWORD flags) {
    return OpenPipeClient(name, access, flags);
  });
  return true;
}();

}  // namespace
}  // namespace winplat
