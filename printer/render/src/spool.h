// The job's temporary spool files and their replay: collated copies, reverse order, manual duplex.
#pragma once

#include <windows.h>

#include <vector>

#include "zjstream.h"

struct SpoolFiles {
  HANDLE pageSpool = INVALID_HANDLE_VALUE;
  HANDLE headerSpool = INVALID_HANDLE_VALUE;
  char pagePath[MAX_PATH] = {};
  char headerPath[MAX_PATH] = {};
  DWORD spooledPages = 0;
  DWORD sizes[kMaxSpooledPages] = {};
};

// What decides the spooling and the replay order.
struct SpoolPolicy {
  WORD copies = 1;
  BOOL collate = FALSE;
  BOOL reverse = FALSE;
  BYTE manualDuplex = 0;  // 0 none, 1 short edge (dmDuplex 3), 2 long edge (dmDuplex 2)
};

BOOL SpoolingCondition(const SpoolPolicy &p);
BOOL DirectPrintCondition(const SpoolPolicy &p);

// Pages (0-based) sent by one ReplaySpool mode (1 all, 2 front sides, 3 back sides), all passes.
std::vector<DWORD> ReplayOrder(const SpoolPolicy &p, DWORD pages, int mode);

// A job temporary file with the prefix in the templates folder (else common application data).
[[nodiscard]] BOOL CreateJobTempFile(const char *prefix, char *path, HANDLE *handle);
[[nodiscard]] BOOL CreateSpoolFiles(SpoolFiles *files);
void DeleteSpoolFiles(SpoolFiles *files);
// headerSent: the job header already reached the printer; it is never sent twice.
[[nodiscard]] BOOL ReplaySpool(SpoolFiles *files, const SpoolPolicy &p, const ZjPrinter &out, int mode,
                               BOOL *headerSent);
[[nodiscard]] BOOL ReplayJob(SpoolFiles *files, const SpoolPolicy &p, const ZjPrinter &out, BOOL *headerSent);
