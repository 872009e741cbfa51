// GlobalMemoryStatusEx: the host's figures, or what the machine root's settings say.
#include <atomic>

#include "errhandlingapi.h"
#include "heapapi.h"
#include "host_system.h"
#include "machine_settings.h"
#include "winplat/testhooks.h"

namespace winplat {
namespace {

std::atomic<DWORD> g_statusFailure{ERROR_SUCCESS};

uint64_t Setting(const char *key, uint64_t fallback) {
  auto v = RootSettingNumber(key);
  return v ? *v : fallback;
}

}  // namespace

void FailMemoryStatus(DWORD error) { g_statusFailure = error; }

}  // namespace winplat

using namespace winplat;

BOOL WINAPI GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer) {
  if (DWORD err = g_statusFailure.load(); err != ERROR_SUCCESS) {
    SetLastError(err);
    return FALSE;
  }
  if (!lpBuffer || lpBuffer->dwLength != sizeof(MEMORYSTATUSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  host::MemoryFigures m = host::HostMemory();
  MEMORYSTATUSEX s{};
  s.dwLength = sizeof(MEMORYSTATUSEX);
  s.ullTotalPhys = Setting("MemoryTotalBytes", m.totalPhys);
  s.ullAvailPhys = Setting("MemoryAvailBytes", m.availPhys);
  if (s.ullAvailPhys > s.ullTotalPhys) s.ullAvailPhys = s.ullTotalPhys;
  // The commit limit counts physical memory plus the page file, as Windows' does.
  s.ullTotalPageFile = Setting("PageFileTotalBytes", s.ullTotalPhys + m.totalSwap);
  s.ullAvailPageFile = Setting("PageFileAvailBytes", s.ullAvailPhys + m.freeSwap);
  if (s.ullAvailPageFile > s.ullTotalPageFile) s.ullAvailPageFile = s.ullTotalPageFile;
  // User address space: 2 GB for a 32-bit process, 128 TB for a 64-bit one.
  uint64_t space = ProcessIs32Bit() ? 0x7FFE0000ull : 0x7FFFFFFE0000ull;
  s.ullTotalVirtual = Setting("VirtualTotalBytes", space);
  uint64_t used = host::ProcessResidentBytes();
  s.ullAvailVirtual = Setting("VirtualAvailBytes", s.ullTotalVirtual > used ? s.ullTotalVirtual - used : 0);
  if (s.ullAvailVirtual > s.ullTotalVirtual) s.ullAvailVirtual = s.ullTotalVirtual;
  if (s.ullTotalPhys)
    s.dwMemoryLoad = static_cast<DWORD>(double(s.ullTotalPhys - s.ullAvailPhys) * 100.0 / double(s.ullTotalPhys));
  *lpBuffer = s;
  return TRUE;
}
