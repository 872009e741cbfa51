// Jobs: StartDocPrinterW to EndDocPrinter and AbortPrinter, GetJobW, EnumJobsW, SetJobW, and the
// platform-internal view of a handle's job for printer DCs.
#include "spl_jobs.h"

#include "spl_pack.h"
#include "winplat/spool.h"

namespace winspool {
namespace {

class CancelState final : public winplat::spool::JobCancelState {
 public:
  explicit CancelState(std::shared_ptr<SharedWords> shared)
      : JobCancelState(shared->Word(offsetof(ShadowHeader, cancel))), shared_(std::move(shared)) {}

 private:
  std::shared_ptr<SharedWords> shared_;  // keeps the word mapped
};

void StoreWord(SpoolJob &job, size_t offset, uint32_t value) { HeaderWord(*job.shared, offset).store(value); }

void StoreSize(SpoolJob &job) {
  std::atomic_ref<uint64_t>(*job.shared->Quad(offsetof(ShadowHeader, size))).store(job.size);
}

std::shared_ptr<SpoolJob> TakeJob(PrinterHandle &handle) {
  std::lock_guard<std::mutex> guard(handle.lock);
  return std::move(handle.job);
}

std::shared_ptr<SpoolJob> JobOf(PrinterHandle &handle) {
  std::lock_guard<std::mutex> guard(handle.lock);
  return handle.job;
}

// Ends a job taken from its handle: delivered and removed, or left queued with an error.
BOOL FinishJob(SpoolJob &job) {
  CloseHandle(job.spoolFile);
  job.spoolFile = INVALID_HANDLE_VALUE;
  if (job.Cancelled()) {
    RemoveJobFiles(job.id);
    return Fail(ERROR_PRINT_CANCELLED);
  }
  // A job the printer's driver says cannot print on it waits in the queue, held.
  PrinterRecord printer;
  wstring why;
  if (ReadPrinter(job.record.text[kTextPrinter], &printer) && !QueryJobPrintable(printer, job.record.devmode, &why)) {
    Trace("job %u is held: %s", static_cast<unsigned>(job.id), winplat::ToUtf8(why).c_str());
    StoreWord(job, offsetof(ShadowHeader, status), JOB_STATUS_BLOCKED_DEVQ);
    StoreWord(job, offsetof(ShadowHeader, ownerPid), 0);
    return TRUE;
  }
  StoreWord(job, offsetof(ShadowHeader, status), JOB_STATUS_PRINTING);
  DWORD err = DeliverJob(job);
  if (err == ERROR_SUCCESS || job.Cancelled()) {
    RemoveJobFiles(job.id);
    return err ? Fail(ERROR_PRINT_CANCELLED) : TRUE;
  }
  // The bytes stay queued for the user to see and delete; no process delivers them any more.
  Trace("job %u could not be delivered to \"%s\": error %u", static_cast<unsigned>(job.id),
        winplat::ToUtf8(job.record.text[kTextPort]).c_str(), static_cast<unsigned>(err));
  StoreWord(job, offsetof(ShadowHeader, status), JOB_STATUS_ERROR);
  StoreWord(job, offsetof(ShadowHeader, ownerPid), 0);
  return Fail(err);
}

size_t JobRecordSize(DWORD level) {
  return level == 1 ? sizeof(JOB_INFO_1W) : level == 2 ? sizeof(JOB_INFO_2W) : 0;
}

void FillJob(DWORD level, const ShadowRecord &r, DWORD position, Packer &p, BYTE *record) {
  const ShadowHeader &h = r.header;
  if (level == 1) {
    auto *ji = reinterpret_cast<JOB_INFO_1W *>(record);
    ji->JobId = h.jobId;
    ji->pPrinterName = p.String(r.text[kTextPrinter]);
    ji->pMachineName = p.String(r.text[kTextMachine]);
    ji->pUserName = p.String(r.text[kTextUser]);
    ji->pDocument = p.String(r.text[kTextDocument]);
    ji->pDatatype = p.String(r.text[kTextDatatype]);
    ji->Status = h.status;
    ji->Priority = h.priority;
    ji->Position = position;
    ji->TotalPages = h.totalPages;
    ji->PagesPrinted = h.pagesPrinted;
    ji->Submitted = h.submitted;
    return;
  }
  auto *ji = reinterpret_cast<JOB_INFO_2W *>(record);
  ji->JobId = h.jobId;
  ji->pPrinterName = p.String(r.text[kTextPrinter]);
  ji->pMachineName = p.String(r.text[kTextMachine]);
  ji->pUserName = p.String(r.text[kTextUser]);
  ji->pDocument = p.String(r.text[kTextDocument]);
  ji->pNotifyName = p.String(r.text[kTextNotify]);
  ji->pDatatype = p.String(r.text[kTextDatatype]);
  ji->pPrintProcessor = p.String(r.text[kTextProcessor]);
  ji->pParameters = p.String(r.text[kTextParameters]);
  ji->pDriverName = p.String(r.text[kTextDriver]);
  ji->pDevMode = p.Devmode(r.devmode);
  ji->Status = h.status;
  ji->Priority = h.priority;
  ji->Position = position;
  ji->TotalPages = h.totalPages;
  ji->Size = h.size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(h.size);
  ji->Submitted = h.submitted;
  ji->PagesPrinted = h.pagesPrinted;
}

}  // namespace

void CancelPrinterJobs(wstring_view printer) {
  for (const ShadowRecord &r : PrinterQueue(printer)) CancelJob(r.header.jobId);
}

DWORD PrinterJobCount(wstring_view printer) { return static_cast<DWORD>(PrinterQueue(printer).size()); }

void EndOpenDocument(PrinterHandle &handle) {
  if (auto job = TakeJob(handle)) FinishJob(*job);
}

}  // namespace winspool

namespace winplat::spool {

std::shared_ptr<const JobCancelState> CurrentJobCancelState(HANDLE printer) {
  auto handle = winspool::LookupPrinter(printer);
  auto job = handle ? winspool::JobOf(*handle) : nullptr;
  if (!job) return nullptr;
  return std::make_shared<winspool::CancelState>(job->shared);
}

DWORD CurrentJobId(HANDLE printer) {
  auto handle = winspool::LookupPrinter(printer);
  auto job = handle ? winspool::JobOf(*handle) : nullptr;
  return job ? job->id : 0;
}

}  // namespace winplat::spool

using namespace winspool;

DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  auto handle = LookupPrinter(hPrinter);
  if (!handle) return 0;
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (!pDocInfo) return Fail(ERROR_INVALID_PARAMETER);
  if (!(handle->access & PRINTER_ACCESS_USE)) return Fail(ERROR_ACCESS_DENIED);
  const auto &doc = *reinterpret_cast<const DOC_INFO_1W *>(pDocInfo);
  std::lock_guard<std::mutex> guard(handle->lock);
  if (handle->job) return Fail(ERROR_INVALID_PRINTER_STATE);
  PrinterRecord printer;
  if (!ReadPrinter(handle->name, &printer)) return Fail(ERROR_PRINTER_DELETED);
  wstring datatype = Str(doc.pDatatype);
  if (datatype.empty()) datatype = handle->datatype;
  if (datatype.empty()) datatype = printer.datatype;
  if (datatype.empty()) datatype = u"RAW";
  if (!IsSupportedDatatype(datatype)) return Fail(ERROR_INVALID_DATATYPE);
  const wstring port = printer.port.substr(0, printer.port.find(u','));
  const wstring outputFile = Str(doc.pOutputFile);
  // Without an output file, "FILE:" would ask the user for one: nobody can answer here.
  if (outputFile.empty() && EqualNoCase(port, u"FILE:")) return Fail(ERROR_CANCELLED);

  auto job = std::make_shared<SpoolJob>();
  ShadowRecord &r = job->record;
  r.header.magic = kShadowMagic;
  r.header.headerSize = sizeof(ShadowHeader);
  r.header.ownerPid = HostProcessId();
  r.header.status = JOB_STATUS_SPOOLING;
  r.header.priority = printer.priority ? printer.priority : DEF_PRIORITY;
  GetSystemTime(&r.header.submitted);
  r.text[kTextPrinter] = printer.name;
  r.text[kTextMachine] = u"\\\\" + ComputerName();
  r.text[kTextUser] = UserName();
  r.text[kTextDocument] = Str(doc.pDocName);
  r.text[kTextNotify] = r.text[kTextUser];
  r.text[kTextDatatype] = datatype;
  r.text[kTextProcessor] = printer.printProcessor;
  r.text[kTextParameters] = printer.parameters;
  r.text[kTextDriver] = printer.driver;
  r.text[kTextOutputFile] = outputFile;
  r.text[kTextPort] = port;
  r.devmode = handle->devmode.empty() ? printer.devmode : handle->devmode;
  if (DWORD err = CreateJobFiles(&r, &job->spoolFile)) return Fail(err);
  job->id = r.header.jobId;
  job->shared = MapShadowHeader(job->id);
  if (!job->shared) {
    CloseHandle(job->spoolFile);
    RemoveJobFiles(job->id);
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  handle->job = job;
  return job->id;
}

BOOL WINAPI StartPagePrinter(HANDLE hPrinter) {
  auto handle = LookupPrinter(hPrinter);
  if (!handle) return FALSE;
  auto job = JobOf(*handle);
  if (!job) return Fail(ERROR_SPL_NO_STARTDOC);
  if (job->Cancelled()) return Fail(ERROR_PRINT_CANCELLED);
  return TRUE;
}

BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  auto handle = LookupPrinter(hPrinter);
  if (!handle) return FALSE;
  if (!pcWritten) return Fail(RPC_X_NULL_REF_POINTER);
  *pcWritten = 0;
  std::lock_guard<std::mutex> guard(handle->lock);
  SpoolJob *job = handle->job.get();
  if (!job) return Fail(ERROR_SPL_NO_STARTDOC);
  if (job->Cancelled()) return Fail(ERROR_PRINT_CANCELLED);
  if (!pBuf && cbBuf) return Fail(ERROR_INVALID_PARAMETER);
  if (!cbBuf) return TRUE;
  DWORD written = 0;
  if (!WriteFile(job->spoolFile, pBuf, cbBuf, &written, nullptr)) return FALSE;
  job->size += written;
  StoreSize(*job);
  *pcWritten = written;
  return TRUE;
}

BOOL WINAPI EndPagePrinter(HANDLE hPrinter) {
  auto handle = LookupPrinter(hPrinter);
  if (!handle) return FALSE;
  std::lock_guard<std::mutex> guard(handle->lock);
  SpoolJob *job = handle->job.get();
  if (!job) return Fail(ERROR_SPL_NO_STARTDOC);
  if (job->Cancelled()) return Fail(ERROR_PRINT_CANCELLED);
  StoreWord(*job, offsetof(ShadowHeader, totalPages), ++job->pages);
  return TRUE;
}

BOOL WINAPI EndDocPrinter(HANDLE hPrinter) {
  auto handle = LookupPrinter(hPrinter);
  if (!handle) return FALSE;
  auto job = TakeJob(*handle);
  if (!job) return Fail(ERROR_SPL_NO_STARTDOC);
  return FinishJob(*job);
}

BOOL WINAPI AbortPrinter(HANDLE hPrinter) {
  auto handle = LookupPrinter(hPrinter);
  if (!handle) return FALSE;
  auto job = TakeJob(*handle);
  if (!job) return Fail(ERROR_SPL_NO_STARTDOC);
  StoreWord(*job, offsetof(ShadowHeader, cancel), 1);
  CloseHandle(job->spoolFile);
  RemoveJobFiles(job->id);
  return TRUE;
}

BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
  auto handle = LookupPrinter(hPrinter);
  if (!handle) return FALSE;
  const size_t recordSize = JobRecordSize(Level);
  if (!recordSize) return Fail(ERROR_INVALID_LEVEL);
  const std::vector<ShadowRecord> queue = PrinterQueue(handle->name);
  for (size_t i = 0; i < queue.size(); ++i) {
    if (queue[i].header.jobId != JobId) continue;
    return PackRecords(pJob, cbBuf, pcbNeeded, 1, recordSize, [&](Packer &p, BYTE *rec, size_t) {
      FillJob(Level, queue[i], static_cast<DWORD>(i + 1), p, rec);
    });
  }
  return Fail(ERROR_INVALID_PARAMETER);
}

BOOL WINAPI EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                      LPDWORD pcbNeeded, LPDWORD pcReturned) {
  auto handle = LookupPrinter(hPrinter);
  if (!handle) return FALSE;
  if (!pcReturned) return Fail(RPC_X_NULL_REF_POINTER);
  *pcReturned = 0;
  const size_t recordSize = JobRecordSize(Level);
  if (!recordSize) return Fail(ERROR_INVALID_LEVEL);
  const std::vector<ShadowRecord> queue = PrinterQueue(handle->name);
  const size_t first = std::min<size_t>(FirstJob, queue.size());
  const size_t count = std::min<size_t>(NoJobs, queue.size() - first);
  if (!PackRecords(pJob, cbBuf, pcbNeeded, count, recordSize, [&](Packer &p, BYTE *rec, size_t i) {
        FillJob(Level, queue[first + i], static_cast<DWORD>(first + i + 1), p, rec);
      }))
    return FALSE;
  *pcReturned = static_cast<DWORD>(count);
  return TRUE;
}

BOOL WINAPI SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) {
  auto handle = LookupPrinter(hPrinter);
  if (!handle) return FALSE;
  // Changing a job's settings (levels 1 to 4) is not built: only commands.
  if (Level > 4) return Fail(ERROR_INVALID_LEVEL);
  if (Level != 0) return Fail(ERROR_NOT_SUPPORTED);
  bool found = false;
  for (const ShadowRecord &r : PrinterQueue(handle->name)) found = found || r.header.jobId == JobId;
  if (!found) return Fail(ERROR_INVALID_PARAMETER);
  switch (Command) {
    case JOB_CONTROL_DELETE:
    case JOB_CONTROL_CANCEL:
      CancelJob(JobId);
      return TRUE;
    case JOB_CONTROL_PAUSE:
    case JOB_CONTROL_RESUME:
    case JOB_CONTROL_RESTART:
    case JOB_CONTROL_RETAIN:
    case JOB_CONTROL_RELEASE:
    case JOB_CONTROL_SENT_TO_PRINTER:
    case JOB_CONTROL_LAST_PAGE_EJECTED:
      // Jobs go to their port when they end; a queue that holds or replays them is not built.
      return Fail(ERROR_NOT_SUPPORTED);
    default:
      return Fail(ERROR_INVALID_PARAMETER);
  }
}
