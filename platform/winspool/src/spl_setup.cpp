// The spooler's machine: environments, its folders and registry keys with their built-in monitors,
// ports and print processor; GetPrinterDriverDirectoryW and GetPrintProcessorDirectoryW.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "spooler.h"
#include "winplat/bitness.h"
#include "winplat/root.h"

namespace winspool {

const char16_t kPrintKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print";
const char16_t kLocalPortsKey[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Ports";
const char16_t kLocalMonitor[] = u"Local Port";
const char16_t kTcpMonitor[] = u"Standard TCP/IP Port";
const char16_t kUsbMonitor[] = u"USB Monitor";

namespace {

const Environment kX64{u"Windows x64", u"x64"};
const Environment kX86{u"Windows NT x86", u"W32X86"};

struct BuiltInMonitor {
  const char16_t *name;
  const char16_t *dll;
};
const BuiltInMonitor kBuiltInMonitors[] = {
    {kLocalMonitor, u"localspl.dll"},
    {kTcpMonitor, u"tcpmon.dll"},
    {kUsbMonitor, u"usbmon.dll"},
};

struct BuiltInPort {
  const char16_t *name;
  const char16_t *value;
};
const BuiltInPort kBuiltInPorts[] = {
    {u"COM1:", u"9600,n,8,1"}, {u"COM2:", u"9600,n,8,1"}, {u"COM3:", u"9600,n,8,1"}, {u"COM4:", u"9600,n,8,1"},
    {u"FILE:", u""},           {u"LPT1:", u""},           {u"LPT2:", u""},           {u"LPT3:", u""},
};

void EnsureFolder(const wstring &path) { CreateDirectoryW(path.c_str(), nullptr); }

void EnsureString(RegKey &key, wstring_view name, wstring_view value) {
  if (!key.String(name)) key.SetString(name, value);
}

void SetUpRoot() {
  const wstring spool = SystemDirectory() + u"\\spool";
  EnsureFolder(spool);
  EnsureFolder(spool + u"\\drivers");
  EnsureFolder(spool + u"\\prtprocs");
  EnsureFolder(SpoolDirectory());
  RegKey key;
  for (const Environment *env : AllEnvironments()) {
    EnsureFolder(DriverDirectory(*env));
    EnsureFolder(DriverFilesDirectory(*env));
    EnsureFolder(PrintProcessorDirectory(*env));
    if (key.Create(HKEY_LOCAL_MACHINE, EnvironmentKey(*env)) == ERROR_SUCCESS) EnsureString(key, u"Directory", env->directory);
    key.Create(HKEY_LOCAL_MACHINE, DriversKey(*env));
    if (key.Create(HKEY_LOCAL_MACHINE, PrintProcessorsKey(*env) + u"\\winprint") == ERROR_SUCCESS)
      EnsureString(key, u"Driver", u"winprint.dll");
  }
  for (const BuiltInMonitor &m : kBuiltInMonitors)
    if (key.Create(HKEY_LOCAL_MACHINE, MonitorsKey() + u"\\" + m.name) == ERROR_SUCCESS) EnsureString(key, u"Driver", m.dll);
  key.Create(HKEY_LOCAL_MACHINE, TcpPortsKey());
  key.Create(HKEY_LOCAL_MACHINE, PrintersKey());
  // The local ports are made once, with the key: a port deleted later stays deleted.
  if (key.Open(HKEY_LOCAL_MACHINE, kLocalPortsKey) != ERROR_SUCCESS &&
      key.Create(HKEY_LOCAL_MACHINE, kLocalPortsKey) == ERROR_SUCCESS)
    for (const BuiltInPort &p : kBuiltInPorts) key.SetString(p.name, p.value);
}

}  // namespace

bool EqualNoCase(wstring_view a, wstring_view b) { return winplat::EqualNoCase(a, b); }

wstring Str(LPCWSTR s) { return s ? wstring(s) : wstring(); }

void Trace(const char *format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  OutputDebugStringA((std::string("winspool: ") + line + "\n").c_str());
}

const std::vector<const Environment *> &AllEnvironments() {
  static const std::vector<const Environment *> all{&kX64, &kX86};
  return all;
}

const Environment &CallerEnvironment() {
  return winplat::MachineIs64Bit() && !winplat::ProcessIs32Bit() ? kX64 : kX86;
}

const Environment &NativeEnvironment() { return winplat::MachineIs64Bit() ? kX64 : kX86; }

const Environment *FindEnvironment(LPCWSTR name) {
  if (!name || !*name) return &CallerEnvironment();
  for (const Environment *env : AllEnvironments())
    if (EqualNoCase(name, env->name)) return env;
  return nullptr;
}

wstring SystemDirectory() {
  WCHAR dir[MAX_PATH];
  UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  return n && n < MAX_PATH ? wstring(dir, n) : wstring(u"C:\\Windows\\System32");
}

wstring DriverDirectory(const Environment &env) { return SystemDirectory() + u"\\spool\\drivers\\" + env.directory; }
wstring DriverFilesDirectory(const Environment &env) { return DriverDirectory(env) + u"\\3"; }
wstring PrintProcessorDirectory(const Environment &env) {
  return SystemDirectory() + u"\\spool\\prtprocs\\" + env.directory;
}
wstring SpoolDirectory() { return SystemDirectory() + u"\\spool\\PRINTERS"; }

wstring PrintersKey() { return wstring(kPrintKey) + u"\\Printers"; }
wstring EnvironmentKey(const Environment &env) { return wstring(kPrintKey) + u"\\Environments\\" + env.name; }
wstring DriversKey(const Environment &env) { return EnvironmentKey(env) + u"\\Drivers\\Version-3"; }
wstring PrintProcessorsKey(const Environment &env) { return EnvironmentKey(env) + u"\\Print Processors"; }
wstring MonitorsKey() { return wstring(kPrintKey) + u"\\Monitors"; }
wstring TcpPortsKey() { return MonitorsKey() + u"\\" + kTcpMonitor + u"\\Ports"; }

std::mutex &StoreLock() {
  static std::mutex lock;
  return lock;
}

void EnsureSpooler() {
  static std::mutex lock;
  static std::string doneFor;
  const std::string &root = winplat::MachineRootDir();
  std::lock_guard<std::mutex> guard(lock);
  if (doneFor == root) return;
  SetUpRoot();
  doneFor = root;
}

wstring ComputerName() {
  WCHAR name[MAX_PATH];
  DWORD len = MAX_PATH;
  return GetComputerNameW(name, &len) ? wstring(name, len) : wstring();
}

wstring UserName() {
  WCHAR name[MAX_PATH];
  DWORD len = MAX_PATH;
  if (!GetUserNameW(name, &len) || len == 0) return wstring();
  return wstring(name, len - 1);
}

bool IsLocalServer(LPCWSTR name) {
  if (!name || !*name) return true;
  if (name[0] != u'\\' || name[1] != u'\\') return false;
  return EqualNoCase(name + 2, ComputerName());
}

}  // namespace winspool

using namespace winspool;

namespace {

// GetPrinterDriverDirectoryW and GetPrintProcessorDirectoryW share their checks and answer.
BOOL AnswerDirectory(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE out, DWORD cbBuf, LPDWORD pcbNeeded,
                     wstring (*directory)(const Environment &)) {
  if (!IsLocalServer(pName)) return Fail(ERROR_INVALID_NAME);
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (!pcbNeeded) return Fail(RPC_X_NULL_REF_POINTER);
  const Environment *env = FindEnvironment(pEnvironment);
  if (!env) return Fail(ERROR_INVALID_ENVIRONMENT);
  EnsureSpooler();
  const wstring dir = directory(*env);
  const DWORD needed = static_cast<DWORD>((dir.size() + 1) * sizeof(WCHAR));
  *pcbNeeded = needed;
  if (!out && cbBuf) return Fail(ERROR_INVALID_USER_BUFFER);
  if (cbBuf < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  memcpy(out, dir.c_str(), needed);
  return TRUE;
}

}  // namespace

BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
                                       DWORD cbBuf, LPDWORD pcbNeeded) {
  return AnswerDirectory(pName, pEnvironment, Level, pDriverDirectory, cbBuf, pcbNeeded, DriverDirectory);
}

BOOL WINAPI GetPrintProcessorDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pPrintProcessorInfo,
                                        DWORD cbBuf, LPDWORD pcbNeeded) {
  return AnswerDirectory(pName, pEnvironment, Level, pPrintProcessorInfo, cbBuf, pcbNeeded, PrintProcessorDirectory);
}
