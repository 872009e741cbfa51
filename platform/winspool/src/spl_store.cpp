// The spooler's records in the machine's registry, where Windows keeps them: printers under
// Control\Print\Printers, drivers under Environments\<env>\Drivers\Version-3, monitors and the
// standard TCP/IP ports under Monitors, local ports in Windows NT\CurrentVersion\Ports.
#include <algorithm>

#include "spooler.h"
#include "winplat/root.h"

namespace winspool {
namespace {

wstring ValueOr(const RegKey &key, wstring_view name) { return key.String(name).value_or(wstring()); }
DWORD DwordOr(const RegKey &key, wstring_view name, DWORD fallback) { return key.Dword(name).value_or(fallback); }

std::vector<wstring> SortedNoCase(std::vector<wstring> names) {
  std::sort(names.begin(), names.end(),
            [](const wstring &a, const wstring &b) { return winplat::CompareNoCase(a, b) < 0; });
  return names;
}

// The stored spelling of a subkey name.
std::optional<wstring> FindSubkey(const RegKey &parent, wstring_view name) {
  for (const wstring &sub : parent.Subkeys())
    if (EqualNoCase(sub, name)) return sub;
  return std::nullopt;
}

FILETIME FileTimeValue(const RegKey &key, wstring_view name) {
  FILETIME ft{};
  if (auto bytes = key.Binary(name); bytes && bytes->size() == sizeof ft) memcpy(&ft, bytes->data(), sizeof ft);
  return ft;
}

ULONGLONG QwordValue(const RegKey &key, wstring_view name) {
  ULONGLONG v = 0;
  if (auto bytes = key.Binary(name); bytes && bytes->size() == sizeof v) memcpy(&v, bytes->data(), sizeof v);
  return v;
}

template <class T>
std::vector<BYTE> BytesOf(const T &value) {
  std::vector<BYTE> out(sizeof value);
  memcpy(out.data(), &value, sizeof value);
  return out;
}

}  // namespace

// ---- printers ----

wstring PrinterDataKey(wstring_view printer) { return PrintersKey() + u"\\" + wstring(printer) + u"\\PrinterDriverData"; }

bool ReadPrinter(wstring_view name, PrinterRecord *out) {
  if (name.empty() || name.find(u'\\') != wstring_view::npos) return false;
  RegKey printers, key;
  if (printers.Open(HKEY_LOCAL_MACHINE, PrintersKey()) != ERROR_SUCCESS) return false;
  auto stored = FindSubkey(printers, name);
  if (!stored || key.OpenSub(printers, *stored) != ERROR_SUCCESS) return false;
  PrinterRecord r;
  r.name = *stored;
  r.shareName = ValueOr(key, u"Share Name");
  r.port = ValueOr(key, u"Port");
  r.driver = ValueOr(key, u"Printer Driver");
  r.printProcessor = ValueOr(key, u"Print Processor");
  r.datatype = ValueOr(key, u"Datatype");
  r.comment = ValueOr(key, u"Description");
  r.location = ValueOr(key, u"Location");
  r.sepFile = ValueOr(key, u"Separator File");
  r.parameters = ValueOr(key, u"Parameters");
  r.attributes = DwordOr(key, u"Attributes", 0);
  r.priority = DwordOr(key, u"Priority", DEF_PRIORITY);
  r.defaultPriority = DwordOr(key, u"Default Priority", 0);
  r.startTime = DwordOr(key, u"StartTime", 0);
  r.untilTime = DwordOr(key, u"UntilTime", 0);
  r.status = DwordOr(key, u"Status", 0);
  // A stored DEVMODE is taken only when its header agrees with its size.
  if (auto dm = key.Binary(u"Default DevMode"); dm && dm->size() >= offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) {
    DEVMODEW head{};
    memcpy(&head, dm->data(), std::min(dm->size(), sizeof head));
    if (DevmodeBytes(&head) == dm->size()) r.devmode = std::move(*dm);
  }
  *out = std::move(r);
  return true;
}

DWORD WritePrinterRecord(const PrinterRecord &r) {
  RegKey key;
  if (DWORD err = key.Create(HKEY_LOCAL_MACHINE, PrintersKey() + u"\\" + r.name)) return err;
  key.SetString(u"Name", r.name);
  key.SetString(u"Share Name", r.shareName);
  key.SetString(u"Port", r.port);
  key.SetString(u"Printer Driver", r.driver);
  key.SetString(u"Print Processor", r.printProcessor);
  key.SetString(u"Datatype", r.datatype);
  key.SetString(u"Description", r.comment);
  key.SetString(u"Location", r.location);
  key.SetString(u"Separator File", r.sepFile);
  key.SetString(u"Parameters", r.parameters);
  key.SetDword(u"Attributes", r.attributes);
  key.SetDword(u"Priority", r.priority);
  key.SetDword(u"Default Priority", r.defaultPriority);
  key.SetDword(u"StartTime", r.startTime);
  key.SetDword(u"UntilTime", r.untilTime);
  key.SetDword(u"Status", r.status);
  if (r.devmode.empty())
    key.DeleteValue(u"Default DevMode");
  else
    key.SetBinary(u"Default DevMode", r.devmode);
  RegKey data;
  return data.CreateSub(key, u"PrinterDriverData");
}

std::vector<wstring> PrinterNames() {
  RegKey printers;
  if (printers.Open(HKEY_LOCAL_MACHINE, PrintersKey()) != ERROR_SUCCESS) return {};
  return SortedNoCase(printers.Subkeys());
}

DWORD DeletePrinterRecord(wstring_view name) {
  RegKey printers;
  if (DWORD err = printers.Open(HKEY_LOCAL_MACHINE, PrintersKey(), KEY_ALL_ACCESS)) return err;
  auto stored = FindSubkey(printers, name);
  if (!stored) return ERROR_INVALID_PRINTER_NAME;
  return printers.DeleteTree(*stored);
}

// ---- drivers ----

std::vector<wstring> DriverRecord::Files() const {
  std::vector<wstring> files;
  auto add = [&](const wstring &f) {
    if (f.empty()) return;
    for (const wstring &have : files)
      if (EqualNoCase(have, f)) return;
    files.push_back(f);
  };
  add(driverPath);
  add(dataFile);
  add(configFile);
  add(helpFile);
  for (const wstring &f : dependentFiles) add(f);
  return files;
}

wstring DriverFilePath(const Environment &env, wstring_view file) {
  return file.empty() ? wstring() : DriverFilesDirectory(env) + u"\\" + wstring(file);
}

bool ReadDriver(const Environment &env, wstring_view name, DriverRecord *out) {
  if (name.empty() || name.find(u'\\') != wstring_view::npos) return false;
  RegKey drivers, key;
  if (drivers.Open(HKEY_LOCAL_MACHINE, DriversKey(env)) != ERROR_SUCCESS) return false;
  auto stored = FindSubkey(drivers, name);
  if (!stored || key.OpenSub(drivers, *stored) != ERROR_SUCCESS) return false;
  DriverRecord r;
  r.name = *stored;
  r.env = &env;
  r.version = DwordOr(key, u"Version", 3);
  r.driverPath = ValueOr(key, u"Driver");
  r.dataFile = ValueOr(key, u"Data File");
  r.configFile = ValueOr(key, u"Configuration File");
  r.helpFile = ValueOr(key, u"Help File");
  r.dependentFiles = key.MultiString(u"Dependent Files").value_or(std::vector<wstring>());
  r.previousNames = key.MultiString(u"Previous Names").value_or(std::vector<wstring>());
  r.monitor = ValueOr(key, u"Monitor");
  r.defaultDatatype = ValueOr(key, u"Datatype");
  r.driverDate = FileTimeValue(key, u"DriverDate");
  r.driverVersion = QwordValue(key, u"DriverVersion");
  r.mfgName = ValueOr(key, u"Manufacturer");
  r.oemUrl = ValueOr(key, u"OEM URL");
  r.hardwareId = ValueOr(key, u"HardwareID");
  r.provider = ValueOr(key, u"Provider");
  r.printProcessor = ValueOr(key, u"Print Processor");
  r.vendorSetup = ValueOr(key, u"VendorSetup");
  r.infPath = ValueOr(key, u"InfPath");
  r.colorProfiles = key.MultiString(u"Color Profiles").value_or(std::vector<wstring>());
  r.coreDependencies = key.MultiString(u"CoreDependencies").value_or(std::vector<wstring>());
  r.driverAttributes = DwordOr(key, u"PrinterDriverAttributes", 0);
  r.minInboxDate = FileTimeValue(key, u"MinInboxDriverVerDate");
  r.minInboxVersion = QwordValue(key, u"MinInboxDriverVerVersion");
  *out = std::move(r);
  return true;
}

DWORD WriteDriverRecord(const DriverRecord &r) {
  RegKey drivers;
  if (DWORD err = drivers.Create(HKEY_LOCAL_MACHINE, DriversKey(*r.env))) return err;
  // A driver added again replaces the old record whole.
  if (auto stored = FindSubkey(drivers, r.name)) drivers.DeleteTree(*stored);
  RegKey key;
  if (DWORD err = key.CreateSub(drivers, r.name)) return err;
  key.SetDword(u"Version", r.version);
  key.SetString(u"Driver", r.driverPath);
  key.SetString(u"Data File", r.dataFile);
  key.SetString(u"Configuration File", r.configFile);
  key.SetString(u"Help File", r.helpFile);
  key.SetMultiString(u"Dependent Files", r.dependentFiles);
  key.SetMultiString(u"Previous Names", r.previousNames);
  key.SetString(u"Monitor", r.monitor);
  key.SetString(u"Datatype", r.defaultDatatype);
  key.SetBinary(u"DriverDate", BytesOf(r.driverDate));
  key.SetBinary(u"DriverVersion", BytesOf(r.driverVersion));
  key.SetString(u"Manufacturer", r.mfgName);
  key.SetString(u"OEM URL", r.oemUrl);
  key.SetString(u"HardwareID", r.hardwareId);
  key.SetString(u"Provider", r.provider);
  key.SetString(u"Print Processor", r.printProcessor);
  key.SetString(u"VendorSetup", r.vendorSetup);
  key.SetString(u"InfPath", r.infPath);
  key.SetMultiString(u"Color Profiles", r.colorProfiles);
  key.SetMultiString(u"CoreDependencies", r.coreDependencies);
  key.SetDword(u"PrinterDriverAttributes", r.driverAttributes);
  key.SetBinary(u"MinInboxDriverVerDate", BytesOf(r.minInboxDate));
  return key.SetBinary(u"MinInboxDriverVerVersion", BytesOf(r.minInboxVersion));
}

std::vector<wstring> DriverNames(const Environment &env) {
  RegKey drivers;
  if (drivers.Open(HKEY_LOCAL_MACHINE, DriversKey(env)) != ERROR_SUCCESS) return {};
  return SortedNoCase(drivers.Subkeys());
}

DWORD DeleteDriverRecord(const Environment &env, wstring_view name) {
  RegKey drivers;
  if (DWORD err = drivers.Open(HKEY_LOCAL_MACHINE, DriversKey(env), KEY_ALL_ACCESS)) return err;
  auto stored = FindSubkey(drivers, name);
  if (!stored) return ERROR_UNKNOWN_PRINTER_DRIVER;
  return drivers.DeleteTree(*stored);
}

// ---- monitors and print processors ----

bool MonitorExists(wstring_view name) {
  RegKey monitors;
  if (name.empty() || monitors.Open(HKEY_LOCAL_MACHINE, MonitorsKey()) != ERROR_SUCCESS) return false;
  return FindSubkey(monitors, name).has_value();
}

bool PrintProcessorExists(const Environment &env, wstring_view name) {
  RegKey processors;
  if (name.empty() || processors.Open(HKEY_LOCAL_MACHINE, PrintProcessorsKey(env)) != ERROR_SUCCESS) return false;
  return FindSubkey(processors, name).has_value();
}

// ---- ports ----

bool IsUsbPortName(wstring_view name) {
  if (name.size() != 6 || !EqualNoCase(name.substr(0, 3), u"USB")) return false;
  for (size_t i = 3; i < 6; ++i)
    if (name[i] < u'0' || name[i] > u'9') return false;
  return true;
}

std::string UsbDeviceFile(wstring_view port) {
  return winplat::RootSetting("UsbPrinter." + winplat::ToUtf8(winplat::Upcase(port)));
}

namespace {

void ReadTcpPort(const RegKey &key, PortRecord *r) {
  r->kind = PortKind::Tcp;
  r->protocol = DwordOr(key, u"Protocol", PROTOCOL_RAWTCP_TYPE);
  r->hostName = ValueOr(key, u"HostName");
  r->ipAddress = ValueOr(key, u"IPAddress");
  r->portNumber = DwordOr(key, u"PortNumber", DEFAULT_RAW_PORT);
  r->queue = ValueOr(key, u"Queue");
  r->snmpCommunity = ValueOr(key, u"SNMP Community");
  r->snmpEnabled = DwordOr(key, u"SNMP Enabled", 0);
  r->snmpIndex = DwordOr(key, u"SNMP Index", 0);
  r->doubleSpool = DwordOr(key, u"Double Spool", 0);
}

std::vector<wstring> LocalPortNames() {
  RegKey ports;
  if (ports.Open(HKEY_LOCAL_MACHINE, kLocalPortsKey) != ERROR_SUCCESS) return {};
  return ports.ValueNames();
}

std::vector<wstring> UsbPortNames() {
  std::vector<wstring> out;
  for (const auto &[key, value] : winplat::RootSettingsWithPrefix("UsbPrinter.")) {
    wstring port = winplat::FromUtf8(key.substr(11));
    if (IsUsbPortName(port) && !value.empty()) out.push_back(winplat::Upcase(port));
  }
  return out;
}

}  // namespace

bool FindPort(wstring_view name, PortRecord *out) {
  if (name.empty()) return false;
  for (const wstring &local : LocalPortNames())
    if (EqualNoCase(local, name)) {
      *out = PortRecord{};
      out->name = local;
      return true;
    }
  RegKey tcp, key;
  if (tcp.Open(HKEY_LOCAL_MACHINE, TcpPortsKey()) == ERROR_SUCCESS && name.find(u'\\') == wstring_view::npos)
    if (auto stored = FindSubkey(tcp, name); stored && key.OpenSub(tcp, *stored) == ERROR_SUCCESS) {
      *out = PortRecord{};
      out->name = *stored;
      ReadTcpPort(key, out);
      return true;
    }
  if (IsUsbPortName(name)) {
    *out = PortRecord{};
    out->name = winplat::Upcase(name);
    out->kind = PortKind::Usb;
    return true;
  }
  return false;
}

std::vector<PortRecord> AllPorts() {
  std::vector<PortRecord> out;
  for (const wstring &local : LocalPortNames()) {
    PortRecord r;
    r.name = local;
    out.push_back(std::move(r));
  }
  for (const wstring &usb : UsbPortNames()) {
    PortRecord r;
    r.name = usb;
    r.kind = PortKind::Usb;
    out.push_back(std::move(r));
  }
  RegKey tcp;
  if (tcp.Open(HKEY_LOCAL_MACHINE, TcpPortsKey()) == ERROR_SUCCESS)
    for (const wstring &name : SortedNoCase(tcp.Subkeys())) {
      RegKey key;
      if (key.OpenSub(tcp, name) != ERROR_SUCCESS) continue;
      PortRecord r;
      r.name = name;
      ReadTcpPort(key, &r);
      out.push_back(std::move(r));
    }
  return out;
}

bool PortInUse(wstring_view port) {
  for (const wstring &name : PrinterNames()) {
    PrinterRecord printer;
    if (!ReadPrinter(name, &printer)) continue;
    // A printer may pool several ports: "USB001,USB002".
    wstring_view ports = printer.port;
    while (!ports.empty()) {
      size_t comma = ports.find(u',');
      if (EqualNoCase(ports.substr(0, comma), port)) return true;
      if (comma == wstring_view::npos) break;
      ports.remove_prefix(comma + 1);
    }
  }
  return false;
}

bool IsSupportedDatatype(wstring_view datatype) {
  return EqualNoCase(datatype, u"RAW") || EqualNoCase(datatype, u"RAW [FF appended]") ||
         EqualNoCase(datatype, u"RAW [FF auto]");
}

// ---- DEVMODEs ----

DWORD DevmodeBytes(const DEVMODEW *devmode) {
  if (!devmode) return 0;
  // The smallest DEVMODE ends after dmFields.
  if (devmode->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) return 0;
  return static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra;
}

std::vector<BYTE> CopyDevmode(const DEVMODEW *devmode) {
  DWORD bytes = DevmodeBytes(devmode);
  if (!bytes) return {};
  const BYTE *p = reinterpret_cast<const BYTE *>(devmode);
  return std::vector<BYTE>(p, p + bytes);
}

}  // namespace winspool
