// Printer drivers: AddPrinterDriverW/ExW (files copied into the driver directory's "3" folder),
// GetPrinterDriverW and DeletePrinterDriverExW.
#include <algorithm>

#include "spl_pack.h"
#include "spooler.h"
#include "winddiui.h"

namespace winspool {
namespace {

wstring BareName(wstring_view path) {
  size_t cut = path.find_last_of(u"\\/:");
  return wstring(cut == wstring_view::npos ? path : path.substr(cut + 1));
}

bool HasFolder(wstring_view path) { return path.find_first_of(u"\\/:") != wstring_view::npos; }

std::vector<wstring> SplitMultiString(LPCWSTR list) {
  std::vector<wstring> out;
  for (const WCHAR *p = list; p && *p; p += winplat::WideLength(p) + 1) out.emplace_back(p);
  return out;
}

// The DRIVER_INFO levels share their leading fields, so each level reads those of the levels below.
DWORD TakeDriverInfo(DWORD level, const BYTE *info, DriverRecord *r, std::vector<wstring> *sources) {
  const auto &d2 = *reinterpret_cast<const DRIVER_INFO_2W *>(info);
  if (d2.cVersion != 3) return ERROR_INVALID_PARAMETER;
  if (!d2.pName || !*d2.pName || wstring_view(d2.pName).find_first_of(u"\\,") != wstring_view::npos)
    return ERROR_INVALID_PARAMETER;
  r->env = FindEnvironment(d2.pEnvironment);
  if (!r->env) return ERROR_INVALID_ENVIRONMENT;
  if (!d2.pDriverPath || !*d2.pDriverPath || !d2.pDataFile || !*d2.pDataFile || !d2.pConfigFile || !*d2.pConfigFile)
    return ERROR_INVALID_PARAMETER;
  r->name = d2.pName;
  r->version = d2.cVersion;
  std::vector<wstring> files{d2.pDriverPath, d2.pDataFile, d2.pConfigFile};
  if (level >= 3) {
    const auto &d3 = *reinterpret_cast<const DRIVER_INFO_3W *>(info);
    r->monitor = Str(d3.pMonitorName);
    r->defaultDatatype = Str(d3.pDefaultDataType);
    if (!r->monitor.empty() && !MonitorExists(r->monitor)) return ERROR_UNKNOWN_PRINT_MONITOR;
    files.push_back(Str(d3.pHelpFile));
    for (const wstring &dep : SplitMultiString(d3.pDependentFiles)) files.push_back(dep);
  }
  if (level >= 4) r->previousNames = SplitMultiString(reinterpret_cast<const DRIVER_INFO_4W *>(info)->pszzPreviousNames);
  if (level >= 6) {
    const auto &d6 = *reinterpret_cast<const DRIVER_INFO_6W *>(info);
    r->driverDate = d6.ftDriverDate;
    r->driverVersion = d6.dwlDriverVersion;
    r->mfgName = Str(d6.pszMfgName);
    r->oemUrl = Str(d6.pszOEMUrl);
    r->hardwareId = Str(d6.pszHardwareID);
    r->provider = Str(d6.pszProvider);
  }
  if (level >= 8) {
    const auto &d8 = *reinterpret_cast<const DRIVER_INFO_8W *>(info);
    r->printProcessor = Str(d8.pszPrintProcessor);
    r->vendorSetup = Str(d8.pszVendorSetup);
    r->colorProfiles = SplitMultiString(d8.pszzColorProfiles);
    r->infPath = Str(d8.pszInfPath);
    r->driverAttributes = d8.dwPrinterDriverAttributes;
    r->coreDependencies = SplitMultiString(d8.pszzCoreDriverDependencies);
    r->minInboxDate = d8.ftMinInboxDriverVerDate;
    r->minInboxVersion = d8.dwlMinInboxDriverVerVersion;
  }
  // A file named without a folder lies beside the driver file (or in the driver directory).
  const wstring driverPath = d2.pDriverPath;
  const size_t cut = driverPath.find_last_of(u"\\/");
  const wstring sourceFolder = cut == wstring::npos ? DriverDirectory(*r->env) : driverPath.substr(0, cut);
  for (const wstring &file : files)
    sources->push_back(file.empty() ? wstring() : HasFolder(file) ? file : sourceFolder + u"\\" + file);
  r->driverPath = BareName(files[0]);
  r->dataFile = BareName(files[1]);
  r->configFile = BareName(files[2]);
  if (level >= 3) {
    r->helpFile = BareName(files[3]);
    for (size_t i = 4; i < files.size(); ++i) r->dependentFiles.push_back(BareName(files[i]));
  }
  return ERROR_SUCCESS;
}

bool NewerThan(const WIN32_FILE_ATTRIBUTE_DATA &a, const WIN32_FILE_ATTRIBUTE_DATA &b) {
  auto t = [](const FILETIME &f) { return (static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
  return t(a.ftLastWriteTime) > t(b.ftLastWriteTime);
}

// Copies a driver file into place through a temporary name, so a module loaded from the old file
// keeps its pages.
DWORD InstallFile(const wstring &source, const wstring &target, DWORD flags) {
  WIN32_FILE_ATTRIBUTE_DATA from{}, to{};
  if (!GetFileAttributesExW(source.c_str(), GetFileExInfoStandard, &from) ||
      (from.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return ERROR_FILE_NOT_FOUND;
  if (EqualNoCase(source, target)) return ERROR_SUCCESS;
  const bool present = GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &to);
  if (present && !(flags & APD_COPY_ALL_FILES) && (flags & APD_COPY_NEW_FILES) && !NewerThan(from, to))
    return ERROR_SUCCESS;
  const wstring temp = target + u".new";
  if (!CopyFileW(source.c_str(), temp.c_str(), FALSE)) return GetLastError();
  if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DWORD err = GetLastError();
    DeleteFileW(temp.c_str());
    return err;
  }
  return ERROR_SUCCESS;
}

size_t DriverRecordSize(DWORD level) {
  switch (level) {
    case 1: return sizeof(DRIVER_INFO_1W);
    case 2: return sizeof(DRIVER_INFO_2W);
    case 3: return sizeof(DRIVER_INFO_3W);
    case 4: return sizeof(DRIVER_INFO_4W);
    case 6: return sizeof(DRIVER_INFO_6W);
    case 8: return sizeof(DRIVER_INFO_8W);
    default: return 0;
  }
}

// The levels above 2 begin with the fields of the levels below, so one template fills them all.
template <class T>
void FillDriverFields(T *d, const DriverRecord &r, Packer &p) {
  const Environment &env = *r.env;
  d->cVersion = r.version;
  d->pName = p.String(r.name);
  d->pEnvironment = p.String(env.name);
  d->pDriverPath = p.String(DriverFilePath(env, r.driverPath));
  d->pDataFile = p.String(DriverFilePath(env, r.dataFile));
  d->pConfigFile = p.String(DriverFilePath(env, r.configFile));
  if constexpr (requires { d->pDependentFiles; }) {
    d->pHelpFile = p.OptString(DriverFilePath(env, r.helpFile));
    std::vector<wstring> deps;
    for (const wstring &f : r.dependentFiles) deps.push_back(DriverFilePath(env, f));
    d->pDependentFiles = p.MultiString(deps);
    d->pMonitorName = p.OptString(r.monitor);
    d->pDefaultDataType = p.OptString(r.defaultDatatype);
  }
  if constexpr (requires { d->pszzPreviousNames; }) d->pszzPreviousNames = p.MultiString(r.previousNames);
  if constexpr (requires { d->ftDriverDate; }) {
    d->ftDriverDate = r.driverDate;
    d->dwlDriverVersion = r.driverVersion;
    d->pszMfgName = p.OptString(r.mfgName);
    d->pszOEMUrl = p.OptString(r.oemUrl);
    d->pszHardwareID = p.OptString(r.hardwareId);
    d->pszProvider = p.OptString(r.provider);
  }
  if constexpr (requires { d->pszPrintProcessor; }) {
    d->pszPrintProcessor = p.OptString(r.printProcessor);
    d->pszVendorSetup = p.OptString(r.vendorSetup);
    d->pszzColorProfiles = p.MultiString(r.colorProfiles);
    d->pszInfPath = p.OptString(r.infPath);
    d->dwPrinterDriverAttributes = r.driverAttributes;
    d->pszzCoreDriverDependencies = p.MultiString(r.coreDependencies);
    d->ftMinInboxDriverVerDate = r.minInboxDate;
    d->dwlMinInboxDriverVerVersion = r.minInboxVersion;
  }
}

void FillDriver(DWORD level, const DriverRecord &r, Packer &p, BYTE *record) {
  switch (level) {
    case 1: reinterpret_cast<DRIVER_INFO_1W *>(record)->pName = p.String(r.name); break;
    case 2: FillDriverFields(reinterpret_cast<DRIVER_INFO_2W *>(record), r, p); break;
    case 3: FillDriverFields(reinterpret_cast<DRIVER_INFO_3W *>(record), r, p); break;
    case 4: FillDriverFields(reinterpret_cast<DRIVER_INFO_4W *>(record), r, p); break;
    case 6: FillDriverFields(reinterpret_cast<DRIVER_INFO_6W *>(record), r, p); break;
    case 8: FillDriverFields(reinterpret_cast<DRIVER_INFO_8W *>(record), r, p); break;
  }
}

}  // namespace
}  // namespace winspool

using namespace winspool;

BOOL WINAPI AddPrinterDriverW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo) {
  return AddPrinterDriverExW(pName, Level, pDriverInfo, APD_COPY_NEW_FILES);
}

BOOL WINAPI AddPrinterDriverExW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo, DWORD dwFileCopyFlags) {
  if (!IsLocalServer(pName)) return Fail(ERROR_INVALID_NAME);
  if (Level != 2 && Level != 3 && Level != 4 && Level != 6 && Level != 8) return Fail(ERROR_INVALID_LEVEL);
  if (!pDriverInfo) return Fail(ERROR_INVALID_PARAMETER);
  EnsureSpooler();
  DriverRecord record;
  std::vector<wstring> sources;
  if (DWORD err = TakeDriverInfo(Level, pDriverInfo, &record, &sources)) return Fail(err);
  // Every file must be there before any is copied.
  for (const wstring &source : sources) {
    if (source.empty()) continue;
    DWORD attributes = GetFileAttributesW(source.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return Fail(ERROR_FILE_NOT_FOUND);
  }
  {
    std::lock_guard<std::mutex> guard(StoreLock());
    for (const wstring &source : sources) {
      if (source.empty()) continue;
      const wstring target = DriverFilePath(*record.env, BareName(source));
      if (DWORD err = InstallFile(source, target, dwFileCopyFlags)) return Fail(err);
    }
    if (DWORD err = WriteDriverRecord(record)) return Fail(err);
  }
  // The driver hears of its installation outside the store's lock: it may call the spooler.
  DriverRecord installed;
  if (ReadDriver(*record.env, record.name, &installed) && !NotifyDriverEvent(installed, DRIVER_EVENT_INITIALIZE))
    Trace("the driver \"%s\" failed DRIVER_EVENT_INITIALIZE", winplat::ToUtf8(record.name).c_str());
  return TRUE;
}

BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                              LPDWORD pcbNeeded) {
  auto handle = LookupPrinter(hPrinter);
  if (!handle) return FALSE;
  const size_t recordSize = DriverRecordSize(Level);
  if (!recordSize) return Fail(ERROR_INVALID_LEVEL);
  const Environment *env = FindEnvironment(pEnvironment);
  if (!env) return Fail(ERROR_INVALID_ENVIRONMENT);
  PrinterRecord printer;
  if (!ReadPrinter(handle->name, &printer)) return Fail(ERROR_PRINTER_DELETED);
  DriverRecord driver;
  if (!ReadDriver(*env, printer.driver, &driver)) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  return PackRecords(pDriverInfo, cbBuf, pcbNeeded, 1, recordSize,
                     [&](Packer &p, BYTE *rec, size_t) { FillDriver(Level, driver, p, rec); });
}

BOOL WINAPI DeletePrinterDriverExW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pDriverName, DWORD dwDeleteFlag,
                                   DWORD dwVersionFlag) {
  if (!IsLocalServer(pName)) return Fail(ERROR_INVALID_NAME);
  const Environment *env = FindEnvironment(pEnvironment);
  if (!env) return Fail(ERROR_INVALID_ENVIRONMENT);
  if (!pDriverName || !*pDriverName) return Fail(ERROR_INVALID_PARAMETER);
  EnsureSpooler();
  std::lock_guard<std::mutex> guard(StoreLock());
  DriverRecord driver;
  if (!ReadDriver(*env, pDriverName, &driver)) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  if ((dwDeleteFlag & DPD_DELETE_SPECIFIC_VERSION) && dwVersionFlag != driver.version)
    return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  if (env == &NativeEnvironment())
    for (const wstring &name : PrinterNames()) {
      PrinterRecord printer;
      if (ReadPrinter(name, &printer) && EqualNoCase(printer.driver, driver.name)) return Fail(ERROR_PRINTER_DRIVER_IN_USE);
    }
  // Files another driver of the environment installed stay.
  std::vector<wstring> shared;
  for (const wstring &other : DriverNames(*env)) {
    DriverRecord r;
    if (EqualNoCase(other, driver.name) || !ReadDriver(*env, other, &r)) continue;
    for (const wstring &f : r.Files()) shared.push_back(f);
  }
  auto isShared = [&](const wstring &f) {
    return std::any_of(shared.begin(), shared.end(), [&](const wstring &s) { return EqualNoCase(s, f); });
  };
  const std::vector<wstring> files = driver.Files();
  if ((dwDeleteFlag & DPD_DELETE_ALL_FILES) && std::any_of(files.begin(), files.end(), isShared))
    return Fail(ERROR_PRINTER_DRIVER_IN_USE);
  // Told under the store's lock, so that no printer can take the driver meanwhile.
  NotifyDriverEvent(driver, DRIVER_EVENT_DELETE);
  if (DWORD err = DeleteDriverRecord(*env, driver.name)) return Fail(err);
  if (dwDeleteFlag & (DPD_DELETE_UNUSED_FILES | DPD_DELETE_ALL_FILES))
    for (const wstring &f : files)
      if (!isShared(f)) DeleteFileW(DriverFilePath(*env, f).c_str());
  return TRUE;
}
