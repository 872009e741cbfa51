// Platform-internal spooler calls for printer DCs: the job open on a printer handle and whether
// it was cancelled (what the driver engine's EngCheckAbort asks on every hook).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "../windef.h"

namespace winplat::spool {

// The cancel state of one spooled job. Cancelled() is a single relaxed atomic load of a word the
// spooler sets when the job is aborted (AbortPrinter) or deleted (SetJobW JOB_CONTROL_DELETE or
// JOB_CONTROL_CANCEL, DeletePrinter, SetPrinterW PRINTER_CONTROL_PURGE) by any process of the
// machine root: the word lives in memory shared by those processes. Valid as long as it is held,
// also after the job has ended.
class JobCancelState {
 public:
  virtual ~JobCancelState() = default;
  bool Cancelled() const noexcept {
    return std::atomic_ref<uint32_t>(*word_).load(std::memory_order_relaxed) != 0;
  }

 protected:
  explicit JobCancelState(uint32_t *word) : word_(word) {}

 private:
  uint32_t *word_;
};

// The job open on |printer| (between StartDocPrinterW and EndDocPrinter or AbortPrinter), or
// nullptr when there is none or the handle is not a printer's.
std::shared_ptr<const JobCancelState> CurrentJobCancelState(HANDLE printer);
// The id of that job, 0 when there is none.
DWORD CurrentJobId(HANDLE printer);

}  // namespace winplat::spool
