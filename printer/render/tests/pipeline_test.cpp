// The page pipeline end to end: marked pages through the workers, read back by the device sink.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "capture_printer.h"
#include "page_marks.h"
#include "page_pipeline.h"
#include "wintest/test_root.h"
#include "zj_sink.h"

using rendertest::CapturedPrinter;
using rendertest::CapturePrinter;
using rendertest::MarkOf;
using rendertest::Toner;

namespace {

// The smallest custom paper keeps pages small: 1536 x 3264 pixels.
DRVDEVMODE SmallPaper() {
  DRVDEVMODE dm;
  DefaultDrvDevmode(&dm);
  dm.dmPublic.dmPaperSize = 256;
  dm.dmPublic.dmPaperWidth = 750;
  dm.dmPublic.dmPaperLength = 1480;
  return dm;
}

// Page n (1-based) carries a black block of 32 rows at rows 32n.., columns 0..63.
void MarkPage(PageJob *job, int n) {
  for (LONG y = 32 * n; y < 32 * n + 32; ++y) std::memset(job->pageBitmap + size_t(y) * job->s.surfaceWidth, 0, 64);
}

struct JobResult {
  devsink::SinkJob job;
  std::vector<int> marks;
  size_t bytes = 0;
};

JobResult RunJob(DRVDEVMODE dm, int pages) {
  ValidateDevmodePriv(&dm.dmPublic);
  auto job = std::make_unique<PageJob>();
  EXPECT_TRUE(InitSettingsFromDevmode(dm, &job->s));
  job->s.haveDevmodeCopy = TRUE;
  job->devmodePaperSize = dm.dmPublic.dmPaperSize;
  CapturedPrinter cap;
  job->out = CapturePrinter(&cap);
  EXPECT_TRUE(AllocatePageBuffers(job.get()));
  for (int n = 1; n <= pages; ++n) {
    if (!(job->jobFlags & kJobHeaderWritten) && StartJobWorker(job.get())) job->jobFlags |= kJobHeaderWritten;
    MarkPage(job.get(), n);
    EXPECT_TRUE(EndPageWorker(job.get()) && SendPageWorker(job.get())) << "page " << n;
  }
  EXPECT_TRUE(EndJobWorker(job.get()));
  FreePageBuffers(job.get());
  FreePageBuffers(job.get());
  JobResult r;
  r.bytes = cap.bytes.size();
  r.job = devsink::ParseJob(cap.bytes.data(), cap.bytes.size());
  for (const auto &p : r.job.pages) r.marks.push_back(MarkOf(p));
  return r;
}

TEST(PagePipeline, CopiesCollationReverseAndManualDuplex) {
  wintest::TestRoot root;
  static const struct {
    const char *name;
    SHORT copies, collate, duplex;
    WORD opposite;
    int pages;
    std::vector<int> marks;
    DWORD copiesItem;
    std::vector<size_t> pauses;
  } cases[] = {
      {"plain", 1, 0, DMDUP_SIMPLEX, 0, 2, {1, 2}, 1, {}},
      {"collated 3", 3, 1, DMDUP_SIMPLEX, 0, 2, {1, 2, 1, 2, 1, 2}, 1, {}},
      {"uncollated 3", 3, 0, DMDUP_SIMPLEX, 0, 2, {1, 2}, 3, {}},
      {"reverse 4, collated 2", 2, 1, DMDUP_SIMPLEX, 1, 4, {4, 3, 2, 1, 4, 3, 2, 1}, 1, {}},
      {"manual duplex long edge", 1, 0, DMDUP_VERTICAL, 0, 3, {1, 3, 0, -2}, 1, {2}},
      {"manual duplex short edge", 1, 0, DMDUP_HORIZONTAL, 0, 3, {1, 3, 0, 2}, 1, {2}},
      {"manual duplex ignores reverse", 1, 0, DMDUP_HORIZONTAL, 1, 4, {1, 3, 4, 2}, 1, {2}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    DRVDEVMODE dm = SmallPaper();
    dm.dmPublic.dmCopies = c.copies;
    dm.dmPublic.dmCollate = c.collate;
    dm.dmPublic.dmDuplex = c.duplex;
    dm.dmPrivate.Opposite = c.opposite;
    JobResult r = RunJob(dm, c.pages);
    ASSERT_TRUE(r.job.ok) << r.job.error;
    EXPECT_EQ(c.marks, r.marks);
    EXPECT_EQ(c.pauses, r.job.pauses);
    for (const auto &p : r.job.pages) {
      EXPECT_EQ(c.copiesItem, p.copies);
      EXPECT_EQ(1536u, p.width);
      EXPECT_EQ(3264u, p.rows);
    }
    std::error_code ec;
    for (const auto &e : std::filesystem::recursive_directory_iterator(root.dir(), ec)) {
      std::string name = e.path().filename().string();
      EXPECT_FALSE(name.rfind("ps", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".tmp") << name;
      EXPECT_FALSE(name.rfind("head", 0) == 0) << name;
    }
  }
}

TEST(PagePipeline, SettingsChangeTheStream) {
  wintest::TestRoot root;
  static const struct {
    const char *name;
    void (*set)(DRVDEVMODE &);
    DWORD width, rows, bits, paper, media, density, source;
    int mark;
  } cases[] = {
      {"defaults", [](DRVDEVMODE &) {}, 1536, 3264, 1, 0, 1, 2, 0, 1},
      {"landscape is sent upright", [](DRVDEVMODE &d) { d.dmPublic.dmOrientation = DMORIENT_LANDSCAPE; }, 1536, 3264, 1, 0, 1, 2, 0, -1000},
      {"quality 1200", [](DRVDEVMODE &d) { d.dmPublic.dmPrintQuality = 1200; }, 1536, 3264, 2, 0, 1, 2, 0, -1000},
      {"media, source, density", [](DRVDEVMODE &d) { d.dmPublic.dmMediaType = 7; d.dmPublic.dmDefaultSource = DMBIN_UPPER; d.dmPrivate.TonerSavingMode = 1; },
       1536, 3264, 1, 0, 7, 0, 2, 1},
      {"rotate 180", [](DRVDEVMODE &d) { d.dmPrivate.Rotate180 = 1; }, 1536, 3264, 1, 0, 1, 2, 0, -1},
      {"scale 50: a full raster, the page top-left", [](DRVDEVMODE &d) { d.dmPrivate.ScalePercent = 50; }, 1536, 3264, 1, 0, 1, 2, 0, 1},
      {"Letter", [](DRVDEVMODE &d) { d.dmPublic.dmPaperSize = DMPAPER_LETTER; }, 4864, 6368, 1, 1, 1, 2, 0, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    DRVDEVMODE dm = SmallPaper();
    c.set(dm);
    JobResult r = RunJob(dm, 1);
    ASSERT_TRUE(r.job.ok) << r.job.error;
    ASSERT_EQ(1u, r.job.pages.size());
    const auto &p = r.job.pages[0];
    EXPECT_EQ(c.width, p.width);
    EXPECT_EQ(c.rows, p.rows);
    EXPECT_EQ(c.bits, p.bits);
    EXPECT_EQ(c.paper, p.paperCode);
    EXPECT_EQ(c.media, p.mediaType);
    EXPECT_EQ(c.density, p.density);
    EXPECT_EQ(c.source, p.source);
    if (c.mark != -1000) {
      EXPECT_EQ(c.mark, r.marks[0]);
    }
  }
}

TEST(PagePipeline, NegativeInvertsThePage) {
  wintest::TestRoot root;
  DRVDEVMODE dm = SmallPaper();
  dm.dmPrivate.Negative = 1;
  JobResult r = RunJob(dm, 1);
  ASSERT_TRUE(r.job.ok) << r.job.error;
  const auto &p = r.job.pages[0];
  EXPECT_TRUE(Toner(p, 500, 2000));
  EXPECT_FALSE(Toner(p, 10, 42));
}

TEST(PagePipeline, LandscapeIsTurnedCounterClockwise) {
  wintest::TestRoot root;
  DRVDEVMODE dm = SmallPaper();
  dm.dmPublic.dmOrientation = DMORIENT_LANDSCAPE;
  JobResult r = RunJob(dm, 1);
  ASSERT_TRUE(r.job.ok) << r.job.error;
  const auto &p = r.job.pages[0];
  // The mark at columns 0..63, rows 32..63 of the landscape page.
  EXPECT_TRUE(Toner(p, 48, 3230));
  EXPECT_FALSE(Toner(p, 48, 100));
  EXPECT_FALSE(Toner(p, 10, 42));
}

TEST(PagePipeline, JobWithoutPagesSendsNothing) {
  wintest::TestRoot root;
  JobResult r = RunJob(SmallPaper(), 0);
  EXPECT_EQ(0u, r.bytes);
}

TEST(PagePipeline, AbortedJobLeavesNoTemporaryFiles) {
  wintest::TestRoot root;
  DRVDEVMODE dm = SmallPaper();
  dm.dmPublic.dmCopies = 2;
  dm.dmPublic.dmCollate = 1;
  ValidateDevmodePriv(&dm.dmPublic);
  auto job = std::make_unique<PageJob>();
  ASSERT_TRUE(InitSettingsFromDevmode(dm, &job->s));
  CapturedPrinter cap;
  job->out = CapturePrinter(&cap);
  ASSERT_TRUE(AllocatePageBuffers(job.get()));
  ASSERT_TRUE(StartJobWorker(job.get()));
  ASSERT_TRUE(EndPageWorker(job.get()) && SendPageWorker(job.get()));
  ASSERT_TRUE(job->spool);
  std::string pagePath = job->spool->pagePath, headerPath = job->spool->headerPath;
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(pagePath.c_str()));
  DiscardJobFiles(job.get());
  FreePageBuffers(job.get());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(pagePath.c_str()));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(headerPath.c_str()));
}

}  // namespace
