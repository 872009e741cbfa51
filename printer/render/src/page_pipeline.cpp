// The page pipeline: post-processing, duplex back sides, reduction, screening and the JBIG page.
#include "page_pipeline.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "raster.h"

namespace {

LONG AlignUp32(LONG v) { return (v + 31) & ~31L; }

ZjWriter WriterFor(PageJob *job) {
  ZjWriter w;
  w.out = job->out;
  SpoolPolicy p = PolicyOf(job->s);
  w.spooling = SpoolingCondition(p);
  w.alsoPrint = DirectPrintCondition(p);
  if (job->spool) {
    w.pageSpool = job->spool->pageSpool;
    w.headerSpool = job->spool->headerSpool;
    w.pageIndex = job->spool->spooledPages;
    w.spooledSizes = job->spool->sizes;
  }
  return w;
}

DWORD ItemPaperCode(const PageJob &job) {
  if (job.s.paperCode == 18) return 61;
  if (job.s.paperCode == 0) return 0;
  return job.s.haveDevmodeCopy ? DWORD(job.devmodePaperSize) : 0;
}

BOOL PrepareDuplexSide(PageJob *job, LONG *sheetW, LONG *sheetH, LONG *paperW, LONG *paperH) {
  const PdevSettings &s = job->s;
  const bool odd = job->emittedPages % 2 == 1;
  const bool portrait = s.orientation != DMORIENT_LANDSCAPE;
  const bool duplex = s.manualDuplex == 1 || s.manualDuplex == 2;
  if (s.paperCode == 18) {
    bool clockwise;
    if (duplex && odd)
      clockwise = (s.manualDuplex == 1 && portrait) || (s.manualDuplex == 2 && !portrait);
    else
      clockwise = (s.pagesPerSheet == 2 && portrait) || (s.pagesPerSheet != 2 && !portrait);
    if (!RotatePage90(job->sheet, *sheetW, *sheetH, clockwise)) return FALSE;
    std::swap(*sheetW, *sheetH);
    std::swap(*paperW, *paperH);
    return TRUE;
  }
  if (s.manualDuplex == 2 && odd) return RotatePage180(job->sheet, *sheetW, *sheetH);
  return TRUE;
}

}  // namespace

SpoolPolicy PolicyOf(const PdevSettings &s) {
  return SpoolPolicy{s.copies, BOOL(s.collate), BOOL(s.reverse), s.manualDuplex};
}

BOOL AllocatePageBuffers(PageJob *job) {
  FreePageBuffers(job);
  const size_t bytes = size_t(job->s.surfaceWidth) * size_t(job->s.surfaceHeight);
  if (bytes == 0) return FALSE;
  job->pageBitmap = new (std::nothrow) BYTE[bytes];
  if (!job->pageBitmap) return FALSE;
  std::memset(job->pageBitmap, 255, bytes);
  job->pageBytes = bytes;
  job->sheet = job->pageBitmap;
  if (IsNup(job->s)) {
    job->sheet = new (std::nothrow) BYTE[bytes];
    if (!job->sheet) {
      FreePageBuffers(job);
      return FALSE;
    }
    std::memset(job->sheet, 255, bytes);
  }
  job->sheetWidth = job->s.sheetWidth;
  job->sheetHeight = job->s.sheetHeight;
  return TRUE;
}

void FreePageBuffers(PageJob *job) {
  if (job->sheet && job->sheet != job->pageBitmap) delete[] job->sheet;
  delete[] job->pageBitmap;
  job->pageBitmap = job->sheet = nullptr;
  job->pageBytes = 0;
}

BOOL StartJobWorker(PageJob *job) {
  if (IsNup(job->s) && job->nup.file == INVALID_HANDLE_VALUE) (void)CreateNupSpoolFile(job);
  SpoolPolicy p = PolicyOf(job->s);
  if (SpoolingCondition(p)) {
    if (!job->spool) {
      job->spool.reset(new (std::nothrow) SpoolFiles);
      if (job->spool && !CreateSpoolFiles(job->spool.get())) DeleteSpoolFiles(job->spool.get());
    } else if (job->spool->headerSpool != INVALID_HANDLE_VALUE) {
      // A header that failed part-way is written again from the start.
      LARGE_INTEGER zero{};
      SetFilePointerEx(job->spool->headerSpool, zero, nullptr, FILE_BEGIN);
      SetEndOfFile(job->spool->headerSpool);
    }
  }
  ZjWriter w = WriterFor(job);
  if (!WriteJobHeader(w)) return FALSE;
  if (!w.spooling || w.alsoPrint) job->headerSentToPrinter = TRUE;
  return TRUE;
}

BOOL EndPageWorker(PageJob *job) {
  const DWORD finished = job->finishedPages++;
  const WORD mark = job->s.watermarkType;
  if ((mark == 1 || mark == 2) && (!job->s.firstPageOnly || finished == 0) && !ApplyWatermark(job))
    OutputDebugStringA("zvr7T30DR: the watermark could not be rendered; the page prints without it\n");
  if (IsNup(job->s)) {
    if (CollectNupPage(job)) return TRUE;
    // A sheet missing one of its pages is not printed.
    ResetNupCollection(job);
    return FALSE;
  }
  if (job->s.orientation == DMORIENT_LANDSCAPE) {
    if (!RotatePage90(job->pageBitmap, job->s.surfaceWidth, job->s.surfaceHeight, FALSE)) return FALSE;
    job->sheetWidth = job->s.surfaceHeight;
    job->sheetHeight = job->s.surfaceWidth;
  }
  return TRUE;
}

BOOL SendPageWorker(PageJob *job) {
  BOOL ok = FlushPage(job, 1);
  if (job->pageBitmap) std::memset(job->pageBitmap, 255, job->pageBytes);
  // The next page is drawn upright again; an N-up sheet keeps its size until it is composed.
  if (!IsNup(job->s)) {
    job->sheetWidth = job->s.sheetWidth;
    job->sheetHeight = job->s.sheetHeight;
  }
  return ok;
}

BOOL FlushPage(PageJob *job, int mode) {
  BOOL ready = mode == 1;
  const bool nup = IsNup(job->s);
  if (nup && !FlushNupSheet(job, mode, &ready)) return FALSE;
  if (!ready) return TRUE;
  BOOL ok = EmitPage(job, FALSE);
  // A sheet that failed is not sent with the next one either.
  if ((ok || nup) && job->sheet) std::memset(job->sheet, 255, size_t(job->sheetWidth) * size_t(job->sheetHeight));
  return ok;
}

BOOL PostProcessPage(PageJob *job) {
  const PdevSettings &s = job->s;
  const LONG w = job->sheetWidth, h = job->sheetHeight;
  if ((s.pageFlags & kPageFlagNegative) && !InvertPage(job->sheet, LONGLONG(w) * h)) return FALSE;
  if ((s.pageFlags & kPageFlagRotate180) && !RotatePage180(job->sheet, w, h)) return FALSE;
  if (s.pageFlags & kPageFlagMirror) {
    if (!MirrorPage(job->sheet, w, h)) return FALSE;
    const bool landscape = s.orientation == DMORIENT_LANDSCAPE;
    if ((landscape && s.pagesPerSheet != 2) || (!landscape && s.pagesPerSheet == 2))
      if (!RotatePage180(job->sheet, w, h)) return FALSE;
  }
  return TRUE;
}

BOOL EmitPage(PageJob *job, BOOL blank) {
  const PdevSettings &s = job->s;
  if (!job->sheet) return FALSE;
  if (!blank && s.pageFlags && !PostProcessPage(job)) return FALSE;
  LONG sheetW = job->sheetWidth, sheetH = job->sheetHeight, paperW = s.paperWidth, paperH = s.paperHeight;
  if (!PrepareDuplexSide(job, &sheetW, &sheetH, &paperW, &paperH)) return FALSE;
  if (s.orientation == DMORIENT_LANDSCAPE) std::swap(paperW, paperH);

  ZjPageRecord page;
  page.copies = s.collate ? 1 : s.copies;
  page.mediaType = s.mediaType;
  page.paperCode = ItemPaperCode(*job);
  page.quality = BYTE(s.printQuality / 10);
  page.verticalResolution = BYTE(s.resolutionY / 10);
  page.paperSource = s.paperSource;
  page.paperWidth = paperW;
  page.paperHeight = paperH;
  page.densityCode = s.densityCode;
  const bool reduced = s.scale < 100.0;
  page.bitmapWidth = reduced ? AlignUp32(paperW - 236) : sheetW;
  page.bitmapRows = reduced ? AlignUp32(paperH - 236) : sheetH;
  if (page.bitmapWidth <= 0 || page.bitmapRows <= 0) return FALSE;

  ZjWriter w = WriterFor(job);
  if (!WritePageHeader(w, page)) return FALSE;
  const bool q1200 = s.printQuality == 1200;
  const size_t pixels = size_t(page.bitmapWidth) * size_t(page.bitmapRows);
  std::vector<BYTE> screened, raster;
  try {
    screened.assign(q1200 ? pixels / 4 : pixels / 8, 0);
    if (reduced && !blank) raster.assign(pixels, 255);
  } catch (const std::bad_alloc &) {
    return FALSE;
  }
  if (!blank) {
    const BYTE *source = job->sheet;
    if (reduced) {
      if (sheetW > page.bitmapWidth || sheetH > page.bitmapRows) return FALSE;
      LONG x0 = 0, y0 = 0;
      if (s.paperCode == 18 && s.orientation != DMORIENT_LANDSCAPE) x0 = page.bitmapWidth - sheetW;
      else if (s.orientation == DMORIENT_LANDSCAPE) y0 = page.bitmapRows - sheetH;
      for (LONG y = 0; y < sheetH; ++y)
        std::memcpy(raster.data() + size_t(y0 + y) * size_t(page.bitmapWidth) + size_t(x0),
                    job->sheet + size_t(y) * size_t(sheetW), size_t(sheetW));
      source = raster.data();
    }
    ScreenPage(source, page.bitmapWidth, page.bitmapRows, screened.data(), s.printQuality);
  }
  if (!WriteJbigImage(w, screened.data(), DWORD(page.bitmapWidth) * (q1200 ? 2 : 1), DWORD(page.bitmapRows)) ||
      !WritePageEnd(w))
    return FALSE;
  ++job->emittedPages;
  if (w.spooling && job->spool) ++job->spool->spooledPages;
  return TRUE;
}

BOOL EndJobWorker(PageJob *job) {
  BOOL ok = TRUE;
  // A document with no page ends without a word to the printer.
  if (job->jobFlags & kJobHeaderWritten) {
    ok = FlushPage(job, 2);
    const bool duplex = job->s.manualDuplex == 1 || job->s.manualDuplex == 2;
    if (ok && duplex && job->spool && job->spool->spooledPages % 2 == 1) ok = EmitPage(job, TRUE);
    if (ok) {
      SpoolPolicy p = PolicyOf(job->s);
      if (SpoolingCondition(p)) {
        if (!job->spool) ok = FALSE;
        else if (job->spool->sizes[0] != 0)
          ok = ReplayJob(job->spool.get(), p, job->out, &job->headerSentToPrinter);
      }
      ZjWriter w = WriterFor(job);
      if (!WriteJobEnd(w)) ok = FALSE;
    }
  }
  job->emittedPages = job->finishedPages = 0;
  job->headerSentToPrinter = FALSE;
  job->watermark = WatermarkCache{};
  DiscardJobFiles(job);
  return ok;
}

void DiscardJobFiles(PageJob *job) {
  if (job->spool) DeleteSpoolFiles(job->spool.get());
  job->spool.reset();
  DeleteNupSpoolFile(job);
}
