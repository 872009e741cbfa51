// Per-thread last error and the debug-output sink.
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "errhandlingapi.h"
#include "winplat/debug.h"
#include "winplat/text.h"

namespace {
thread_local DWORD t_lastError = 0;

std::mutex g_debugLock;
std::function<void(const std::string &)> g_debugCapture;

void EmitDebug(const std::string &text) {
  std::lock_guard<std::mutex> lock(g_debugLock);
  if (g_debugCapture) {
    g_debugCapture(text);
    return;
  }
  const char *route = std::getenv("WIN_DEBUG_OUTPUT");
  if (!route || !*route) return;
  if (std::string(route) == "stderr") {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    return;
  }
  if (FILE *f = std::fopen(route, "a")) {
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
}
}  // namespace

namespace winplat {
void SetDebugOutputCapture(std::function<void(const std::string &)> sink) {
  std::lock_guard<std::mutex> lock(g_debugLock);
  g_debugCapture = std::move(sink);
}
}  // namespace winplat

DWORD WINAPI GetLastError(void) { return t_lastError; }
void WINAPI SetLastError(DWORD code) { t_lastError = code; }

void WINAPI OutputDebugStringW(LPCWSTR s) {
  if (s) EmitDebug(winplat::ToUtf8(s));
}

void WINAPI OutputDebugStringA(LPCSTR s) {
  if (s) EmitDebug(winplat::ToUtf8(winplat::FromAnsi(s)));
}
