// Printers: AddPrinterW, DeletePrinter, GetPrinterW, SetPrinterW and EnumPrintersW.
#include "spl_pack.h"
#include "spooler.h"
#include "winddiui.h"

namespace winspool {
namespace {

constexpr size_t kMaxPrinterName = 220;
// Attributes a caller may set; LOCAL is the spooler's to report, NETWORK and DEFAULT are not ours.
constexpr DWORD kSettableAttributes = PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_DIRECT | PRINTER_ATTRIBUTE_SHARED |
                                      PRINTER_ATTRIBUTE_HIDDEN | PRINTER_ATTRIBUTE_ENABLE_DEVQ |
                                      PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS | PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST |
                                      PRINTER_ATTRIBUTE_WORK_OFFLINE | PRINTER_ATTRIBUTE_ENABLE_BIDI |
                                      PRINTER_ATTRIBUTE_RAW_ONLY | PRINTER_ATTRIBUTE_PUBLISHED | PRINTER_ATTRIBUTE_FAX;

bool ValidPrinterName(LPCWSTR name) {
  if (!name || !*name) return false;
  wstring_view n(name);
  return n.size() <= kMaxPrinterName && n.find_first_of(u"\\,") == wstring_view::npos;
}

size_t PrinterRecordSize(DWORD level) {
  switch (level) {
    case 1: return sizeof(PRINTER_INFO_1W);
    case 2: return sizeof(PRINTER_INFO_2W);
    case 4: return sizeof(PRINTER_INFO_4W);
    case 5: return sizeof(PRINTER_INFO_5W);
    case 8: return sizeof(PRINTER_INFO_8W);
    default: return 0;
  }
}

void FillPrinter(DWORD level, const PrinterRecord &r, Packer &p, BYTE *record) {
  const DWORD attributes = r.attributes | PRINTER_ATTRIBUTE_LOCAL;
  switch (level) {
    case 1: {
      auto *pi = reinterpret_cast<PRINTER_INFO_1W *>(record);
      pi->Flags = PRINTER_ENUM_ICON8;
      pi->pDescription = p.String(r.name + u"," + r.driver + u"," + r.location);
      pi->pName = p.String(r.name);
      pi->pComment = p.String(r.comment);
      break;
    }
    case 2: {
      auto *pi = reinterpret_cast<PRINTER_INFO_2W *>(record);
      pi->pPrinterName = p.String(r.name);
      pi->pShareName = p.String(r.shareName);
      pi->pPortName = p.String(r.port);
      pi->pDriverName = p.String(r.driver);
      pi->pComment = p.String(r.comment);
      pi->pLocation = p.String(r.location);
      pi->pDevMode = p.Devmode(r.devmode);
      pi->pSepFile = p.String(r.sepFile);
      pi->pPrintProcessor = p.String(r.printProcessor);
      pi->pDatatype = p.String(r.datatype);
      pi->pParameters = p.String(r.parameters);
      pi->Attributes = attributes;
      pi->Priority = r.priority;
      pi->DefaultPriority = r.defaultPriority;
      pi->StartTime = r.startTime;
      pi->UntilTime = r.untilTime;
      pi->Status = r.status;
      pi->cJobs = PrinterJobCount(r.name);
      break;
    }
    case 4: {
      auto *pi = reinterpret_cast<PRINTER_INFO_4W *>(record);
      pi->pPrinterName = p.String(r.name);
      pi->Attributes = attributes;
      break;
    }
    case 5: {
      auto *pi = reinterpret_cast<PRINTER_INFO_5W *>(record);
      pi->pPrinterName = p.String(r.name);
      pi->pPortName = p.String(r.port);
      pi->Attributes = attributes;
      pi->DeviceNotSelectedTimeout = 15000;
      pi->TransmissionRetryTimeout = 45000;
      break;
    }
    case 8: {
      auto *pi = reinterpret_cast<PRINTER_INFO_8W *>(record);
      pi->pDevMode = p.Devmode(r.devmode);
      break;
    }
  }
}

// Every port of a pooled list ("USB001,USB002") must exist.
DWORD CheckPorts(LPCWSTR ports) {
  if (!ports || !*ports) return ERROR_UNKNOWN_PORT;
  wstring_view list(ports);
  while (true) {
    size_t comma = list.find(u',');
    PortRecord port;
    if (!FindPort(list.substr(0, comma), &port)) return ERROR_UNKNOWN_PORT;
    if (comma == wstring_view::npos) return ERROR_SUCCESS;
    list.remove_prefix(comma + 1);
  }
}

// The parts of a PRINTER_INFO_2W that AddPrinterW and SetPrinterW check the same way.
DWORD TakePrinterInfo2(const PRINTER_INFO_2W &pi, PrinterRecord *r) {
  DriverRecord driver;
  if (!pi.pDriverName || !ReadDriver(NativeEnvironment(), pi.pDriverName, &driver)) return ERROR_UNKNOWN_PRINTER_DRIVER;
  if (DWORD err = CheckPorts(pi.pPortName)) return err;
  if (!pi.pPrintProcessor || !PrintProcessorExists(NativeEnvironment(), pi.pPrintProcessor))
    return ERROR_UNKNOWN_PRINTPROCESSOR;
  wstring datatype = Str(pi.pDatatype);
  if (datatype.empty()) datatype = driver.defaultDatatype.empty() ? u"RAW" : driver.defaultDatatype;
  if (!IsSupportedDatatype(datatype)) return ERROR_INVALID_DATATYPE;
  if (pi.Priority > MAX_PRIORITY || pi.DefaultPriority > MAX_PRIORITY) return ERROR_INVALID_PRIORITY;
  if (pi.pDevMode) {
    std::vector<BYTE> devmode = CopyDevmode(pi.pDevMode);
    if (devmode.empty()) return ERROR_INVALID_PARAMETER;
    r->devmode = std::move(devmode);
  }
  r->driver = driver.name;
  r->port = pi.pPortName;
  r->printProcessor = pi.pPrintProcessor;
  r->datatype = datatype;
  r->shareName = Str(pi.pShareName);
  r->comment = Str(pi.pComment);
  r->location = Str(pi.pLocation);
  r->sepFile = Str(pi.pSepFile);
  r->parameters = Str(pi.pParameters);
  r->attributes = pi.Attributes & kSettableAttributes;
  r->priority = pi.Priority == NO_PRIORITY ? DEF_PRIORITY : pi.Priority;
  r->defaultPriority = pi.DefaultPriority;
  r->startTime = pi.StartTime;
  r->untilTime = pi.UntilTime;
  return ERROR_SUCCESS;
}

// Reads, changes and writes the printer's record under the store lock.
template <class Change>
DWORD UpdatePrinter(wstring_view name, Change change) {
  std::lock_guard<std::mutex> guard(StoreLock());
  PrinterRecord r;
  if (!ReadPrinter(name, &r)) return ERROR_PRINTER_DELETED;
  if (DWORD err = change(r)) return err;
  return WritePrinterRecord(r);
}

}  // namespace
}  // namespace winspool

using namespace winspool;

HANDLE WINAPI AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter) {
  if (!IsLocalServer(pName)) return FailNull(ERROR_INVALID_NAME);
  if (Level != 2) return FailNull(ERROR_INVALID_LEVEL);
  if (!pPrinter) return FailNull(ERROR_INVALID_PARAMETER);
  const auto &pi = *reinterpret_cast<const PRINTER_INFO_2W *>(pPrinter);
  if (!ValidPrinterName(pi.pPrinterName)) return FailNull(ERROR_INVALID_PRINTER_NAME);
  EnsureSpooler();
  PrinterRecord record;
  {
    std::lock_guard<std::mutex> guard(StoreLock());
    if (ReadPrinter(pi.pPrinterName, &record)) return FailNull(ERROR_PRINTER_ALREADY_EXISTS);
    record = PrinterRecord{};
    record.name = pi.pPrinterName;
    if (DWORD err = TakePrinterInfo2(pi, &record)) return FailNull(err);
    if (DWORD err = WritePrinterRecord(record)) return FailNull(err);
  }
  // The driver is asked outside the lock: it calls back into the spooler.
  if (record.devmode.empty()) {
    std::vector<BYTE> devmode = DriverDefaultDevmode(record);
    if (!devmode.empty())
      UpdatePrinter(record.name, [&](PrinterRecord &r) {
        if (r.devmode.empty()) r.devmode = devmode;
        return DWORD(ERROR_SUCCESS);
      });
  }
  if (DefaultPrinterName().empty()) StoreDefaultPrinter(record.name);
  if (!NotifyPrinterEvent(record, PRINTER_EVENT_INITIALIZE)) Trace("the driver of \"%s\" failed PRINTER_EVENT_INITIALIZE",
                                                                    winplat::ToUtf8(record.name).c_str());
  auto handle = std::make_shared<PrinterHandle>();
  handle->type = PrinterHandle::Type::Printer;
  handle->name = record.name;
  handle->access = PRINTER_ALL_ACCESS;
  return InsertPrinterHandle(std::move(handle));
}

BOOL WINAPI DeletePrinter(HANDLE hPrinter) {
  auto handle = LookupPrinter(hPrinter);
  if (!handle) return FALSE;
  if (!(handle->access & DELETE)) return Fail(ERROR_ACCESS_DENIED);
  PrinterRecord record;
  if (!ReadPrinter(handle->name, &record)) return Fail(ERROR_PRINTER_DELETED);
  NotifyPrinterEvent(record, PRINTER_EVENT_DELETE);
  CancelPrinterJobs(record.name);
  {
    std::lock_guard<std::mutex> guard(StoreLock());
    if (DWORD err = DeletePrinterRecord(record.name)) return Fail(err);
  }
  // The default printer goes with it.
  if (DefaultPrinterName().empty()) StoreDefaultPrinter(u"");
  return TRUE;
}

BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  auto handle = LookupPrinter(hPrinter);
  if (!handle) return FALSE;
  const size_t recordSize = PrinterRecordSize(Level);
  if (!recordSize) return Fail(ERROR_INVALID_LEVEL);
  PrinterRecord record;
  if (!ReadPrinter(handle->name, &record)) return Fail(ERROR_PRINTER_DELETED);
  return PackRecords(pPrinter, cbBuf, pcbNeeded, 1, recordSize,
                     [&](Packer &p, BYTE *rec, size_t) { FillPrinter(Level, record, p, rec); });
}

BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  auto handle = LookupPrinter(hPrinter);
  if (!handle) return FALSE;
  if (Level != 0 && Level != 2 && Level != 4 && Level != 8) return Fail(ERROR_INVALID_LEVEL);
  if (!(handle->access & PRINTER_ACCESS_ADMINISTER)) return Fail(ERROR_ACCESS_DENIED);
  if (Level == 0) {
    PrinterRecord record;
    if (!ReadPrinter(handle->name, &record)) return Fail(ERROR_PRINTER_DELETED);
    switch (Command) {
      case PRINTER_CONTROL_PURGE:
        CancelPrinterJobs(record.name);
        return TRUE;
      case PRINTER_CONTROL_PAUSE:
      case PRINTER_CONTROL_RESUME:
      case PRINTER_CONTROL_SET_STATUS:
        // Jobs are delivered when they end: the queue cannot be held.
        return Fail(ERROR_NOT_SUPPORTED);
      default:
        return Fail(ERROR_INVALID_PRINTER_COMMAND);
    }
  }
  if (Command != 0) return Fail(ERROR_INVALID_PRINTER_COMMAND);
  if (!pPrinter) return Fail(ERROR_INVALID_PARAMETER);
  DWORD err = UpdatePrinter(handle->name, [&](PrinterRecord &r) -> DWORD {
    if (Level == 2) {
      const auto &pi = *reinterpret_cast<const PRINTER_INFO_2W *>(pPrinter);
      // Printers keep their names.
      if (pi.pPrinterName && !EqualNoCase(pi.pPrinterName, r.name)) return ERROR_NOT_SUPPORTED;
      return TakePrinterInfo2(pi, &r);
    }
    if (Level == 4) {
      r.attributes = reinterpret_cast<const PRINTER_INFO_4W *>(pPrinter)->Attributes & kSettableAttributes;
      return ERROR_SUCCESS;
    }
    const DEVMODEW *devmode = reinterpret_cast<const PRINTER_INFO_8W *>(pPrinter)->pDevMode;
    if (devmode && !DevmodeBytes(devmode)) return ERROR_INVALID_PARAMETER;
    r.devmode = CopyDevmode(devmode);
    return ERROR_SUCCESS;
  });
  return err ? Fail(err) : TRUE;
}

BOOL WINAPI EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                          LPDWORD pcReturned) {
  if (!pcReturned) return Fail(RPC_X_NULL_REF_POINTER);
  *pcReturned = 0;
  const size_t recordSize = Level == 8 ? 0 : PrinterRecordSize(Level);
  if (!recordSize) return Fail(ERROR_INVALID_LEVEL);
  if ((Flags & PRINTER_ENUM_NAME) && !IsLocalServer(Name)) return Fail(ERROR_INVALID_NAME);
  EnsureSpooler();
  std::vector<PrinterRecord> printers;
  if (Flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME | PRINTER_ENUM_DEFAULT)) {
    const wstring defaultName = (Flags & PRINTER_ENUM_DEFAULT) ? DefaultPrinterName() : wstring();
    for (const wstring &name : PrinterNames()) {
      PrinterRecord r;
      if (!ReadPrinter(name, &r)) continue;
      if ((Flags & PRINTER_ENUM_SHARED) && !(r.attributes & PRINTER_ATTRIBUTE_SHARED)) continue;
      if ((Flags & PRINTER_ENUM_DEFAULT) && !(Flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME)) &&
          !EqualNoCase(r.name, defaultName))
        continue;
      printers.push_back(std::move(r));
    }
  }
  if (!PackRecords(pPrinterEnum, cbBuf, pcbNeeded, printers.size(), recordSize,
                   [&](Packer &p, BYTE *rec, size_t i) { FillPrinter(Level, printers[i], p, rec); }))
    return FALSE;
  *pcReturned = static_cast<DWORD>(printers.size());
  return TRUE;
}
