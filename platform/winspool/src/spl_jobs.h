// Private interface of the job queue: the shadow file that describes a job to every process of
// the machine root, the job a printer handle is writing, and delivery to the port.
#pragma once

#include <cstdint>
#include <memory>

#include "host_shared.h"
#include "spooler.h"

namespace winspool {

// The first 64 bytes of a job's shadow file (<id>.SHD in the spool folder, beside its data in
// <id>.SPL). The words are updated in place through a shared mapping: the writing process keeps
// status, pages and size current, and any process sets |cancel|.
struct ShadowHeader {
  uint32_t magic;
  uint32_t headerSize;
  uint32_t jobId;
  uint32_t ownerPid;  // the process spooling or delivering the job; 0 once it let go of it
  uint32_t cancel;    // nonzero once the job was aborted or deleted
  uint32_t status;    // JOB_STATUS_*
  uint32_t totalPages;
  uint32_t pagesPrinted;
  uint64_t size;  // bytes spooled
  uint32_t priority;
  uint32_t reserved;
  SYSTEMTIME submitted;  // UTC
};
static_assert(sizeof(ShadowHeader) == 64);
static_assert(offsetof(ShadowHeader, cancel) == 16);
static_assert(offsetof(ShadowHeader, size) == 32);
constexpr uint32_t kShadowMagic = 0x31444853;  // "SHD1"

// The texts after the header, in this order, each a 32-bit byte count and UTF-16LE text; then the
// DEVMODE, a byte count and its bytes.
enum ShadowText {
  kTextPrinter,
  kTextMachine,
  kTextUser,
  kTextDocument,
  kTextNotify,
  kTextDatatype,
  kTextProcessor,
  kTextParameters,
  kTextDriver,
  kTextOutputFile,
  kTextPort,
  kTextCount,
};

struct ShadowRecord {
  ShadowHeader header{};
  wstring text[kTextCount];
  std::vector<BYTE> devmode;
};

std::vector<BYTE> EncodeShadow(const ShadowRecord &record);
// False for anything that is not a whole shadow record.
bool DecodeShadow(const std::vector<BYTE> &bytes, ShadowRecord *record);

// ---- the queue (spl_queue.cpp) ----
wstring ShadowPath(DWORD id);
wstring SpoolFilePath(DWORD id);
// Gives |record| a new job id, makes its spool file (returned open for writing) and then its
// shadow file, so other processes never see a job without data.
DWORD CreateJobFiles(ShadowRecord *record, HANDLE *spoolFile);
// The header of a job's shadow file, mapped for shared updates; nullptr when it is gone.
std::shared_ptr<SharedWords> MapShadowHeader(DWORD id);
// Every job of the queue, oldest first. Jobs whose writer died while spooling are removed.
std::vector<ShadowRecord> ReadQueue();
std::vector<ShadowRecord> PrinterQueue(wstring_view printer);
// Marks the job cancelled for its writer and removes its files.
void CancelJob(DWORD id);
void RemoveJobFiles(DWORD id);

inline std::atomic_ref<uint32_t> HeaderWord(SharedWords &shared, size_t offset) {
  return std::atomic_ref<uint32_t>(*shared.Word(offset));
}

// ---- the job a handle writes (spl_jobs.cpp) ----
struct SpoolJob {
  DWORD id = 0;
  ShadowRecord record;
  HANDLE spoolFile = INVALID_HANDLE_VALUE;
  std::shared_ptr<SharedWords> shared;  // the shadow header
  uint64_t size = 0;
  DWORD pages = 0;

  bool Cancelled() { return HeaderWord(*shared, offsetof(ShadowHeader, cancel)).load() != 0; }
};

// ---- delivery (spl_delivery.cpp) ----
// Sends the job's spool file to its output file or port. ERROR_SUCCESS, ERROR_PRINT_CANCELLED
// when the job was cancelled on the way, or why the port could not take it.
DWORD DeliverJob(SpoolJob &job);

}  // namespace winspool
