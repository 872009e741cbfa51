// Monitors, print processors and ports: AddMonitorW, DeleteMonitorW, AddPrintProcessorW,
// EnumPortsW and the port monitors' XcvDataW commands.
#include "spl_pack.h"
#include "spooler.h"

namespace winspool {
namespace {

bool IsBuiltInMonitor(wstring_view name) {
  return EqualNoCase(name, kLocalMonitor) || EqualNoCase(name, kTcpMonitor) || EqualNoCase(name, kUsbMonitor);
}

bool FileExists(const wstring &path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The monitor's own DLL (and the environment's) must be the spooler's.
DWORD CheckServerAndEnvironment(LPWSTR pName, LPWSTR pEnvironment, const Environment **env) {
  if (!IsLocalServer(pName)) return ERROR_INVALID_NAME;
  *env = FindEnvironment(pEnvironment);
  return *env ? ERROR_SUCCESS : ERROR_INVALID_ENVIRONMENT;
}

// A text of a fixed-size record field: up to its first NUL.
wstring FieldText(const WCHAR *field, size_t count) {
  size_t n = 0;
  while (n < count && field[n]) ++n;
  return wstring(field, n);
}

// ---- the monitors' port commands ----

struct XcvCall {
  const PrinterHandle &handle;
  const BYTE *input;
  DWORD inputSize;
};

DWORD NewPortName(const wstring &name) {
  if (name.empty() || name.find(u',') != wstring::npos) return ERROR_INVALID_PARAMETER;
  PortRecord existing;
  return FindPort(name, &existing) ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS;
}

DWORD TcpAddPort(const XcvCall &call) {
  if (call.inputSize < sizeof(PORT_DATA_1)) return ERROR_INVALID_PARAMETER;
  PORT_DATA_1 data;
  memcpy(&data, call.input, sizeof data);
  if (data.dwVersion != 1) return ERROR_INVALID_LEVEL;
  if (data.dwProtocol != PROTOCOL_RAWTCP_TYPE && data.dwProtocol != PROTOCOL_LPR_TYPE) return ERROR_INVALID_PARAMETER;
  const wstring name = FieldText(data.sztPortName, MAX_PORTNAME_LEN);
  const wstring host = FieldText(data.sztHostAddress, MAX_NETWORKNAME_LEN);
  const wstring address = FieldText(data.sztIPAddress, MAX_IPADDR_STR_LEN);
  if (host.empty() && address.empty()) return ERROR_INVALID_PARAMETER;
  if (data.dwPortNumber > 0xFFFF) return ERROR_INVALID_PARAMETER;
  // The port is a registry key of its own.
  if (name.find(u'\\') != wstring::npos) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> guard(StoreLock());
  if (DWORD err = NewPortName(name)) return err;
  RegKey key;
  if (DWORD err = key.Create(HKEY_LOCAL_MACHINE, TcpPortsKey() + u"\\" + name)) return err;
  key.SetDword(u"Protocol", data.dwProtocol);
  key.SetDword(u"Version", data.dwVersion);
  key.SetString(u"HostName", host);
  key.SetString(u"IPAddress", address);
  key.SetString(u"HWAddress", u"");
  key.SetDword(u"PortNumber", data.dwPortNumber ? data.dwPortNumber
                                                : data.dwProtocol == PROTOCOL_RAWTCP_TYPE ? DEFAULT_RAW_PORT : 515);
  key.SetString(u"SNMP Community", FieldText(data.sztSNMPCommunity, MAX_SNMP_COMMUNITY_STR_LEN));
  key.SetDword(u"SNMP Enabled", data.dwSNMPEnabled);
  key.SetDword(u"SNMP Index", data.dwSNMPDevIndex);
  key.SetString(u"Queue", FieldText(data.sztQueue, MAX_QUEUENAME_LEN));
  return key.SetDword(u"Double Spool", data.dwDoubleSpool);
}

// A printer's port may not go away under it.
DWORD CheckPortRemovable(const wstring &name, PortKind kind, PortRecord *port) {
  if (!FindPort(name, port) || port->kind != kind) return ERROR_UNKNOWN_PORT;
  return PortInUse(port->name) ? ERROR_BUSY : ERROR_SUCCESS;
}

DWORD TcpDeletePort(const XcvCall &call) {
  if (call.inputSize < sizeof(DELETE_PORT_DATA_1)) return ERROR_INVALID_PARAMETER;
  DELETE_PORT_DATA_1 data;
  memcpy(&data, call.input, sizeof data);
  if (data.dwVersion != 1) return ERROR_INVALID_LEVEL;
  std::lock_guard<std::mutex> guard(StoreLock());
  PortRecord port;
  if (DWORD err = CheckPortRemovable(FieldText(data.psztPortName, MAX_PORTNAME_LEN), PortKind::Tcp, &port)) return err;
  RegKey ports;
  if (DWORD err = ports.Open(HKEY_LOCAL_MACHINE, TcpPortsKey(), KEY_ALL_ACCESS)) return err;
  return ports.DeleteTree(port.name);
}

// Local Port's commands take the port's name, its bytes with the terminator.
wstring NameInput(const XcvCall &call) {
  wstring chars(call.inputSize / sizeof(WCHAR), u'\0');
  if (!chars.empty()) memcpy(chars.data(), call.input, chars.size() * sizeof(WCHAR));
  return FieldText(chars.data(), chars.size());
}

DWORD LocalAddPort(const XcvCall &call) {
  if (!call.input || call.inputSize < sizeof(WCHAR)) return ERROR_INVALID_PARAMETER;
  const wstring name = NameInput(call);
  std::lock_guard<std::mutex> guard(StoreLock());
  if (DWORD err = NewPortName(name)) return err;
  RegKey ports;
  if (DWORD err = ports.Create(HKEY_LOCAL_MACHINE, kLocalPortsKey)) return err;
  return ports.SetString(name, u"");
}

DWORD LocalDeletePort(const XcvCall &call) {
  if (!call.input || call.inputSize < sizeof(WCHAR)) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> guard(StoreLock());
  PortRecord port;
  if (DWORD err = CheckPortRemovable(NameInput(call), PortKind::Local, &port)) return err;
  RegKey ports;
  if (DWORD err = ports.Open(HKEY_LOCAL_MACHINE, kLocalPortsKey, KEY_ALL_ACCESS)) return err;
  return ports.DeleteValue(port.name);
}

struct XcvCommand {
  const char16_t *monitor;
  const char16_t *name;
  DWORD (*run)(const XcvCall &);
  bool administer;  // needs SERVER_ACCESS_ADMINISTER
};

const XcvCommand kXcvCommands[] = {
    {kTcpMonitor, u"AddPort", TcpAddPort, true},
    {kTcpMonitor, u"DeletePort", TcpDeletePort, true},
    {kLocalMonitor, u"AddPort", LocalAddPort, true},
    {kLocalMonitor, u"DeletePort", LocalDeletePort, true},
};

// The monitor a ",XcvMonitor" or ",XcvPort" handle talks to.
wstring HandleMonitor(const PrinterHandle &handle) {
  if (handle.type == PrinterHandle::Type::XcvMonitor) return handle.name;
  PortRecord port;
  if (!FindPort(handle.name, &port)) return wstring();
  switch (port.kind) {
    case PortKind::Tcp: return kTcpMonitor;
    case PortKind::Usb: return kUsbMonitor;
    case PortKind::Local: return kLocalMonitor;
  }
  return wstring();
}

void FillPort(DWORD level, const PortRecord &port, Packer &p, BYTE *record) {
  if (level == 1) {
    reinterpret_cast<PORT_INFO_1W *>(record)->pName = p.String(port.name);
    return;
  }
  auto *pi = reinterpret_cast<PORT_INFO_2W *>(record);
  pi->pPortName = p.String(port.name);
  switch (port.kind) {
    case PortKind::Local:
      pi->pMonitorName = p.String(u"Local Monitor");
      pi->pDescription = p.String(u"Local Port");
      pi->fPortType = PORT_TYPE_WRITE;
      break;
    case PortKind::Tcp:
      pi->pMonitorName = p.String(u"TCPMON.DLL");
      pi->pDescription = p.String(kTcpMonitor);
      pi->fPortType = PORT_TYPE_WRITE | PORT_TYPE_READ;
      break;
    case PortKind::Usb:
      pi->pMonitorName = p.String(u"Dynamic Print Monitor");
      pi->pDescription = p.String(u"Virtual printer port for USB");
      pi->fPortType = PORT_TYPE_WRITE | PORT_TYPE_READ;
      break;
  }
}

}  // namespace
}  // namespace winspool

using namespace winspool;

BOOL WINAPI AddMonitorW(LPWSTR pName, DWORD Level, LPBYTE pMonitors) {
  if (!IsLocalServer(pName)) return Fail(ERROR_INVALID_NAME);
  if (Level != 2) return Fail(ERROR_INVALID_LEVEL);
  if (!pMonitors) return Fail(ERROR_INVALID_PARAMETER);
  const auto &mi = *reinterpret_cast<const MONITOR_INFO_2W *>(pMonitors);
  if (!mi.pName || !*mi.pName || wstring_view(mi.pName).find(u'\\') != wstring_view::npos || !mi.pDLLName ||
      !*mi.pDLLName)
    return Fail(ERROR_INVALID_PARAMETER);
  // Monitors run inside the spooler: they are of its own environment.
  const Environment *env = FindEnvironment(mi.pEnvironment);
  if (!env || (mi.pEnvironment && *mi.pEnvironment && env != &NativeEnvironment()))
    return Fail(ERROR_INVALID_ENVIRONMENT);
  EnsureSpooler();
  std::lock_guard<std::mutex> guard(StoreLock());
  if (MonitorExists(mi.pName)) return Fail(ERROR_PRINT_MONITOR_ALREADY_INSTALLED);
  if (!FileExists(SystemDirectory() + u"\\" + mi.pDLLName)) return Fail(ERROR_MOD_NOT_FOUND);
  RegKey key;
  if (DWORD err = key.Create(HKEY_LOCAL_MACHINE, MonitorsKey() + u"\\" + mi.pName)) return Fail(err);
  if (DWORD err = key.SetString(u"Driver", mi.pDLLName)) return Fail(err);
  return TRUE;
}

BOOL WINAPI DeleteMonitorW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pMonitorName) {
  const Environment *env = nullptr;
  if (DWORD err = CheckServerAndEnvironment(pName, pEnvironment, &env)) return Fail(err);
  if (!pMonitorName || !*pMonitorName) return Fail(ERROR_INVALID_PARAMETER);
  EnsureSpooler();
  std::lock_guard<std::mutex> guard(StoreLock());
  if (!MonitorExists(pMonitorName)) return Fail(ERROR_UNKNOWN_PRINT_MONITOR);
  if (IsBuiltInMonitor(pMonitorName)) return Fail(ERROR_PRINT_MONITOR_IN_USE);
  // A language monitor stays while a driver names it.
  for (const Environment *e : AllEnvironments())
    for (const wstring &name : DriverNames(*e)) {
      DriverRecord driver;
      if (ReadDriver(*e, name, &driver) && EqualNoCase(driver.monitor, pMonitorName))
        return Fail(ERROR_PRINT_MONITOR_IN_USE);
    }
  RegKey monitors;
  if (DWORD err = monitors.Open(HKEY_LOCAL_MACHINE, MonitorsKey(), KEY_ALL_ACCESS)) return Fail(err);
  for (const wstring &sub : monitors.Subkeys())
    if (EqualNoCase(sub, pMonitorName)) {
      if (DWORD err = monitors.DeleteTree(sub)) return Fail(err);
      return TRUE;
    }
  return Fail(ERROR_UNKNOWN_PRINT_MONITOR);
}

BOOL WINAPI AddPrintProcessorW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pPathName, LPWSTR pPrintProcessorName) {
  const Environment *env = nullptr;
  if (DWORD err = CheckServerAndEnvironment(pName, pEnvironment, &env)) return Fail(err);
  if (!pPathName || !*pPathName || !pPrintProcessorName || !*pPrintProcessorName ||
      wstring_view(pPrintProcessorName).find(u'\\') != wstring_view::npos)
    return Fail(ERROR_INVALID_PARAMETER);
  EnsureSpooler();
  std::lock_guard<std::mutex> guard(StoreLock());
  if (PrintProcessorExists(*env, pPrintProcessorName)) return Fail(ERROR_PRINT_PROCESSOR_ALREADY_INSTALLED);
  if (!FileExists(PrintProcessorDirectory(*env) + u"\\" + pPathName)) return Fail(ERROR_MOD_NOT_FOUND);
  RegKey key;
  if (DWORD err = key.Create(HKEY_LOCAL_MACHINE, PrintProcessorsKey(*env) + u"\\" + pPrintProcessorName))
    return Fail(err);
  if (DWORD err = key.SetString(u"Driver", pPathName)) return Fail(err);
  return TRUE;
}

BOOL WINAPI EnumPortsW(LPWSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (!pcReturned) return Fail(RPC_X_NULL_REF_POINTER);
  *pcReturned = 0;
  if (!IsLocalServer(pName)) return Fail(ERROR_INVALID_NAME);
  if (Level != 1 && Level != 2) return Fail(ERROR_INVALID_LEVEL);
  EnsureSpooler();
  const std::vector<PortRecord> ports = AllPorts();
  const size_t recordSize = Level == 1 ? sizeof(PORT_INFO_1W) : sizeof(PORT_INFO_2W);
  if (!PackRecords(pPort, cbBuf, pcbNeeded, ports.size(), recordSize,
                   [&](Packer &p, BYTE *rec, size_t i) { FillPort(Level, ports[i], p, rec); }))
    return FALSE;
  *pcReturned = static_cast<DWORD>(ports.size());
  return TRUE;
}

BOOL WINAPI XcvDataW(HANDLE hXcv, PCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData, PBYTE pOutputData,
                     DWORD cbOutputData, PDWORD pcbOutputNeeded, PDWORD pdwStatus) {
  auto handle = LookupPrinterHandle(hXcv);
  if (!handle) return FALSE;
  if (handle->type != PrinterHandle::Type::XcvMonitor && handle->type != PrinterHandle::Type::XcvPort)
    return Fail(ERROR_INVALID_HANDLE);
  if (!pszDataName || !pcbOutputNeeded || !pdwStatus) return Fail(ERROR_INVALID_PARAMETER);
  if (!pInputData && cbInputData) return Fail(ERROR_INVALID_PARAMETER);
  if (!pOutputData && cbOutputData) return Fail(ERROR_INVALID_PARAMETER);
  *pcbOutputNeeded = 0;
  const wstring monitor = HandleMonitor(*handle);
  bool known = false;
  for (const XcvCommand &command : kXcvCommands) {
    if (!EqualNoCase(monitor, command.monitor)) continue;
    known = true;
    if (!EqualNoCase(pszDataName, command.name)) continue;
    if (command.administer && !(handle->access & SERVER_ACCESS_ADMINISTER)) {
      *pdwStatus = ERROR_ACCESS_DENIED;
      return TRUE;
    }
    *pdwStatus = command.run(XcvCall{*handle, pInputData, cbInputData});
    return TRUE;
  }
  // Other monitors (a package's own) would be asked through their DLL, which is not loaded.
  if (!known) return Fail(ERROR_NOT_SUPPORTED);
  *pdwStatus = ERROR_INVALID_PARAMETER;
  return TRUE;
}
