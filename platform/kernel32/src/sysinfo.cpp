// Version, system information, bitness and the computer name, from the machine root's settings.
#include <cstring>

#include "errhandlingapi.h"
#include "machine_settings.h"
#include "sysinfoapi.h"
#include "winnls.h"
#include "winplat/handles.h"
#include "winplat/root.h"
#include "winplat/text.h"

namespace winplat {
namespace {

DWORD NumberSetting(const char *key, DWORD fallback) {
  auto v = RootSettingNumber(key);
  return v && *v <= 0xFFFFFFFFu ? static_cast<DWORD>(*v) : fallback;
}

struct Version {
  DWORD major, minor, build;
  wstring csd;
  WORD servicePackMajor, servicePackMinor;
  BYTE productType;
};

// "Service Pack 2" gives 2; a text without a number gives 0.
WORD ServicePackOf(const wstring &csd) {
  size_t i = csd.find_first_of(u"0123456789");
  WORD v = 0;
  for (; i < csd.size() && csd[i] >= '0' && csd[i] <= '9' && v < 1000; ++i) v = WORD(v * 10 + (csd[i] - '0'));
  return v;
}

Version CurrentVersion() {
  Version v;
  v.major = NumberSetting("OSMajor", 10);
  v.minor = NumberSetting("OSMinor", 0);
  v.build = NumberSetting("OSBuild", 19045);
  v.csd = FromUtf8(RootSetting("CSDVersion"));
  if (v.csd.size() > 127) v.csd.resize(127);
  v.servicePackMajor = ServicePackOf(v.csd);
  v.servicePackMinor = 0;
  DWORD type = NumberSetting("ProductType", VER_NT_WORKSTATION);
  v.productType = type >= VER_NT_WORKSTATION && type <= VER_NT_SERVER ? BYTE(type) : BYTE(VER_NT_WORKSTATION);
  return v;
}

template <typename Info, typename Char>
void FillVersion(Info *info, const Version &v, const std::basic_string<Char> &csd) {
  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwBuildNumber = v.build;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  size_t n = csd.size() < 127 ? csd.size() : 127;
  std::memcpy(info->szCSDVersion, csd.data(), n * sizeof(Char));
}

template <typename InfoEx>
void FillVersionEx(InfoEx *info, const Version &v) {
  info->wServicePackMajor = v.servicePackMajor;
  info->wServicePackMinor = v.servicePackMinor;
  info->wSuiteMask = v.productType == VER_NT_WORKSTATION ? VER_SUITE_SINGLEUSERTS : 0;
  info->wProductType = v.productType;
  info->wReserved = 0;
}

void FillSystemInfo(SYSTEM_INFO *si, bool native) {
  std::memset(si, 0, sizeof *si);
  // A 32-bit process sees an x86 system unless it asks for the native one on an x64 machine.
  bool x64 = MachineIs64Bit() && (native || !ProcessIs32Bit());
  DWORD processors = MachineProcessorCount();
  DWORD maskBits = ProcessIs32Bit() ? 32 : 64;
  if (processors > maskBits) processors = maskBits;
  si->wProcessorArchitecture = x64 ? PROCESSOR_ARCHITECTURE_AMD64 : PROCESSOR_ARCHITECTURE_INTEL;
  si->dwPageSize = 4096;
  si->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x10000);
  si->lpMaximumApplicationAddress =
      reinterpret_cast<LPVOID>(ProcessIs32Bit() ? uintptr_t(0x7FFEFFFF) : uintptr_t(0x7FFFFFFEFFFF));
  si->dwActiveProcessorMask = processors >= 64 ? ~DWORD_PTR(0) : (DWORD_PTR(1) << processors) - 1;
  si->dwNumberOfProcessors = processors;
  si->dwProcessorType = x64 ? PROCESSOR_AMD_X8664 : PROCESSOR_INTEL_PENTIUM;
  si->dwAllocationGranularity = 65536;
  si->wProcessorLevel = 6;
  si->wProcessorRevision = 0;
}

// The NetBIOS name: upper case, at most MAX_COMPUTERNAME_LENGTH characters.
wstring ComputerName() {
  wstring name = Upcase(FromUtf8(RootSetting("ComputerName")));
  if (name.empty()) name = u"WINPC";
  if (name.size() > MAX_COMPUTERNAME_LENGTH) name.resize(MAX_COMPUTERNAME_LENGTH);
  return name;
}

template <typename Char>
BOOL CopyName(const std::basic_string<Char> &name, Char *buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), (name.size() + 1) * sizeof(Char));
  *size = static_cast<DWORD>(name.size());
  return TRUE;
}

}  // namespace
}  // namespace winplat

using namespace winplat;

BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  Version v = CurrentVersion();
  FillVersion(info, v, v.csd);
  if (size == sizeof(OSVERSIONINFOEXW)) FillVersionEx(reinterpret_cast<OSVERSIONINFOEXW *>(info), v);
  return TRUE;
}

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  Version v = CurrentVersion();
  FillVersion(info, v, ToAnsi(v.csd));
  if (size == sizeof(OSVERSIONINFOEXA)) FillVersionEx(reinterpret_cast<OSVERSIONINFOEXA *>(info), v);
  return TRUE;
}

DWORD WINAPI GetVersion(void) {
  Version v = CurrentVersion();
  return (v.major & 0xFF) | ((v.minor & 0xFF) << 8) | ((v.build & 0x7FFF) << 16);
}

void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo) {
  if (lpSystemInfo) FillSystemInfo(lpSystemInfo, false);
}

void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO lpSystemInfo) {
  if (lpSystemInfo) FillSystemInfo(lpSystemInfo, true);
}

BOOL WINAPI IsWow64Process(HANDLE hProcess, PBOOL Wow64Process) {
  const HANDLE currentProcess = reinterpret_cast<HANDLE>(LONG_PTR(-1));
  if (hProcess != currentProcess) {
    auto object = LookupHandle(hProcess);
    if (!object || object->kind() != ObjectKind::Process) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  if (!Wow64Process) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  *Wow64Process = ProcessIs32Bit() && MachineIs64Bit();
  return TRUE;
}

BOOL WINAPI GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize) { return CopyName(ComputerName(), lpBuffer, nSize); }

BOOL WINAPI GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize) {
  return CopyName(ToAnsi(ComputerName()), lpBuffer, nSize);
}
