// The job and page pipeline behind the document and page hooks: header, pages, spooling, job end.
#pragma once

#include <memory>

#include "devmode.h"
#include "nup.h"
#include "watermark.h"
#include "spool.h"
#include "zjstream.h"

// The job state a PDEV carries.
struct PageJob {
  PdevSettings s;
  ZjPrinter out;
  // The spooler's printer and the DEVMODE the job runs with, for the watermark's printer DC.
  HANDLE printer = nullptr;
  const DEVMODEW *devmode = nullptr;
  SHORT devmodePaperSize = 0;  // dmPaperSize of the kept DEVMODE copy
  DWORD jobFlags = 0;          // bit 0: the job header has been written
  BOOL headerSentToPrinter = FALSE;
  DWORD emittedPages = 0;
  DWORD finishedPages = 0;
  std::unique_ptr<SpoolFiles> spool;
  // The 8-bit page bitmap (255 white) and the sheet that is screened and sent.
  BYTE *pageBitmap = nullptr;
  size_t pageBytes = 0;
  BYTE *sheet = nullptr;
  LONG sheetWidth = 0, sheetHeight = 0;
  NupFile nup;
  // The origin of the poster band being drawn, in enlarged page pixels.
  POINTL bandOrigin = {0, 0};
  WatermarkCache watermark;
};

constexpr DWORD kJobHeaderWritten = 1;

SpoolPolicy PolicyOf(const PdevSettings &s);

// The page bitmap of the surface size (and the sheet, the same buffer unless N-up); freed once.
[[nodiscard]] BOOL AllocatePageBuffers(PageJob *job);
void FreePageBuffers(PageJob *job);

[[nodiscard]] BOOL StartJobWorker(PageJob *job);
[[nodiscard]] BOOL EndPageWorker(PageJob *job);
[[nodiscard]] BOOL SendPageWorker(PageJob *job);
[[nodiscard]] BOOL FlushPage(PageJob *job, int mode);
[[nodiscard]] BOOL EmitPage(PageJob *job, BOOL blank);
[[nodiscard]] BOOL PostProcessPage(PageJob *job);
[[nodiscard]] BOOL EndJobWorker(PageJob *job);
// Closes and deletes the job's temporary files; for cancelled jobs too.
void DiscardJobFiles(PageJob *job);
