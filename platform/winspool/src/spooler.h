// Private interface of the spooler: the machine's environments and folders, the records it keeps
// in the registry, printer handles, and the helpers the API files share.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "spl_registry.h"
#include "windows.h"
#include "winplat/handles.h"
#include "winplat/text.h"
#include "winspool.h"

namespace winspool {

// ---- results ----
// The calls report failure as Windows does: FALSE, NULL or 0 after SetLastError.
inline BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}
template <class T>
T FailWith(DWORD error, T value) {
  SetLastError(error);
  return value;
}
inline HANDLE FailNull(DWORD error) {
  SetLastError(error);
  return nullptr;
}
bool EqualNoCase(wstring_view a, wstring_view b);
wstring Str(LPCWSTR s);  // "" for NULL
void Trace(const char *format, ...) __attribute__((format(printf, 1, 2)));

// ---- environments and folders (spl_setup.cpp) ----
struct Environment {
  const char16_t *name;       // "Windows x64"
  const char16_t *directory;  // "x64": the folder of its drivers and print processors
};
// NULL or "" is the calling process's environment; nullptr for an unknown name.
const Environment *FindEnvironment(LPCWSTR name);
const Environment &CallerEnvironment();
// The machine's own: printers use its drivers.
const Environment &NativeEnvironment();
const std::vector<const Environment *> &AllEnvironments();

wstring SystemDirectory();                           // C:\Windows\System32
wstring DriverDirectory(const Environment &env);     // ...\spool\drivers\x64
wstring DriverFilesDirectory(const Environment &env);  // ...\spool\drivers\x64\3
wstring PrintProcessorDirectory(const Environment &env);
wstring SpoolDirectory();  // ...\spool\PRINTERS

// The spooler's registry keys and folders of this process's machine root, made on first use
// (once per process and root).
void EnsureSpooler();
// NULL, "" or "\\" + this computer's name.
bool IsLocalServer(LPCWSTR name);
wstring ComputerName();
wstring UserName();

// Registry paths below HKEY_LOCAL_MACHINE.
extern const char16_t kPrintKey[];  // SYSTEM\CurrentControlSet\Control\Print
wstring PrintersKey();
wstring EnvironmentKey(const Environment &env);
wstring DriversKey(const Environment &env);
wstring PrintProcessorsKey(const Environment &env);
wstring MonitorsKey();
wstring TcpPortsKey();
extern const char16_t kLocalPortsKey[];

extern const char16_t kLocalMonitor[];  // "Local Port"
extern const char16_t kTcpMonitor[];    // "Standard TCP/IP Port"
extern const char16_t kUsbMonitor[];    // "USB Monitor"

// One lock for the spooler's read-modify-write sequences within a process. Never held across a
// call into a driver module (those call back into the spooler).
std::mutex &StoreLock();

// ---- records (spl_store.cpp) ----
struct PrinterRecord {
  wstring name;  // as stored (the key's name)
  wstring shareName, port, driver, printProcessor, datatype, comment, location, sepFile, parameters;
  DWORD attributes = 0;
  DWORD priority = DEF_PRIORITY;
  DWORD defaultPriority = 0;
  DWORD startTime = 0;
  DWORD untilTime = 0;
  DWORD status = 0;
  std::vector<BYTE> devmode;  // the global default DEVMODE, empty when none
};
// Case-insensitive; false when there is no such printer.
bool ReadPrinter(wstring_view name, PrinterRecord *out);
DWORD WritePrinterRecord(const PrinterRecord &record);
std::vector<wstring> PrinterNames();  // sorted without case
DWORD DeletePrinterRecord(wstring_view name);
// The printer's "PrinterDriverData" key.
wstring PrinterDataKey(wstring_view printer);

struct DriverRecord {
  wstring name;
  const Environment *env = nullptr;
  DWORD version = 3;
  // File names without a folder: the files lie in the environment's DriverFilesDirectory.
  wstring driverPath, dataFile, configFile, helpFile;
  std::vector<wstring> dependentFiles, previousNames;
  wstring monitor, defaultDatatype;
  FILETIME driverDate{};
  ULONGLONG driverVersion = 0;
  wstring mfgName, oemUrl, hardwareId, provider;
  wstring printProcessor, vendorSetup, infPath;
  std::vector<wstring> colorProfiles, coreDependencies;
  DWORD driverAttributes = 0;
  FILETIME minInboxDate{};
  ULONGLONG minInboxVersion = 0;

  std::vector<wstring> Files() const;  // every file the driver installed
};
bool ReadDriver(const Environment &env, wstring_view name, DriverRecord *out);
DWORD WriteDriverRecord(const DriverRecord &record);
std::vector<wstring> DriverNames(const Environment &env);
DWORD DeleteDriverRecord(const Environment &env, wstring_view name);
// Full path of a driver file ("" for an empty name).
wstring DriverFilePath(const Environment &env, wstring_view file);

bool MonitorExists(wstring_view name);
bool PrintProcessorExists(const Environment &env, wstring_view name);

enum class PortKind { Local, Tcp, Usb };
struct PortRecord {
  wstring name;
  PortKind kind = PortKind::Local;
  // Standard TCP/IP ports
  DWORD protocol = PROTOCOL_RAWTCP_TYPE;
  wstring hostName, ipAddress, queue, snmpCommunity;
  DWORD portNumber = DEFAULT_RAW_PORT;
  DWORD snmpEnabled = 0, snmpIndex = 0, doubleSpool = 0;
};
// Any monitor's port of that name (case-insensitive). "USBnnn" names a USB port whether or not a
// device is mapped to it now (a USB printer port stays when its device is unplugged).
bool FindPort(wstring_view name, PortRecord *out);
std::vector<PortRecord> AllPorts();
bool IsUsbPortName(wstring_view name);
// The host device file the machine root maps a USB port to ("UsbPrinter.USB001"), or "".
std::string UsbDeviceFile(wstring_view port);
// Whether a printer prints to the port.
bool PortInUse(wstring_view port);

// Datatypes the spooler delivers: the RAW family.
bool IsSupportedDatatype(wstring_view datatype);

// ---- DEVMODEs ----
// Bytes of a caller's DEVMODE (dmSize + dmDriverExtra), 0 when its header is not a DEVMODE's.
DWORD DevmodeBytes(const DEVMODEW *devmode);
std::vector<BYTE> CopyDevmode(const DEVMODEW *devmode);

// ---- handles (spl_handles.cpp) ----
struct SpoolJob;

class PrinterHandle : public winplat::KernelObject {
 public:
  enum class Type { Server, Printer, XcvMonitor, XcvPort };
  PrinterHandle() : KernelObject(winplat::ObjectKind::Other) {}

  Type type = Type::Server;
  wstring name;  // the printer (as stored), monitor or port
  DWORD access = 0;
  wstring datatype;           // PRINTER_DEFAULTS pDatatype, "" for the printer's
  std::vector<BYTE> devmode;  // PRINTER_DEFAULTS pDevMode, empty for the printer's

  std::mutex lock;  // guards job
  std::shared_ptr<SpoolJob> job;
};

// The handle's object, or nullptr after SetLastError(ERROR_INVALID_HANDLE).
std::shared_ptr<PrinterHandle> LookupPrinterHandle(HANDLE handle);
// The same for a printer's handle (not a server's or a monitor's).
std::shared_ptr<PrinterHandle> LookupPrinter(HANDLE handle);
HANDLE InsertPrinterHandle(std::shared_ptr<PrinterHandle> handle);

// ---- driver user-interface modules (spl_driverui.cpp) ----
// The printer's driver configuration module, loaded for one use.
class DriverUi {
 public:
  ~DriverUi();
  // ERROR_SUCCESS, or the error of finding the printer's driver or of loading its module.
  DWORD Load(const PrinterRecord &printer);
  // A driver's module (its configuration file).
  DWORD LoadDriver(const DriverRecord &driver);
  FARPROC Export(const char *name) const;

 private:
  HMODULE module_ = nullptr;
};
// The driver's default DEVMODE (DrvConvertDevMode CDM_DRIVER_DEFAULT), empty when it has none.
std::vector<BYTE> DriverDefaultDevmode(const PrinterRecord &printer);
// Tells the printer's driver of a printer event; its answer.
bool NotifyPrinterEvent(const PrinterRecord &printer, int event);
// Tells a driver's user-interface module of a driver event (DRIVER_EVENT_INITIALIZE after it was
// installed, DRIVER_EVENT_DELETE before it goes); its answer.
bool NotifyDriverEvent(const DriverRecord &driver, DWORD event);
// Asks the printer's driver whether a job with |devmode| (may be empty) can print on the printer
// (DevQueryPrintEx), when the printer has PRINTER_ATTRIBUTE_ENABLE_DEVQ; true when it may. |why|
// gets the driver's reason otherwise.
bool QueryJobPrintable(const PrinterRecord &printer, const std::vector<BYTE> &devmode, wstring *why);

// ---- the user's default printer (spl_data.cpp) ----
// "" when none is set or the printer it names is gone.
wstring DefaultPrinterName();
// "" clears it.
DWORD StoreDefaultPrinter(wstring_view name);

// ---- jobs (spl_jobs.cpp) ----
// Cancels every job of the printer (DeletePrinter, PRINTER_CONTROL_PURGE).
void CancelPrinterJobs(wstring_view printer);
DWORD PrinterJobCount(wstring_view printer);
// Ends the handle's open document as EndDocPrinter would (ClosePrinter).
void EndOpenDocument(PrinterHandle &handle);

}  // namespace winspool
