// N-up sheets and poster bands through the page pipeline, decoded by the device sink and compared
// bit for bit with a sheet laid out here from the same numbered pages.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "capture_printer.h"
#include "nup.h"
#include "page_pipeline.h"
#include "raster.h"
#include "wintest/test_root.h"
#include "zj_sink.h"

using rendertest::CapturedPrinter;
using rendertest::CapturePrinter;

namespace {

// 75 x 148 mm custom paper: a 1536 x 3264 sheet.
DRVDEVMODE SmallPaper(int multipleUp, int pageOrder, bool landscape) {
  DRVDEVMODE dm;
  DefaultDrvDevmode(&dm);
  dm.dmPublic.dmPaperSize = 256;
  dm.dmPublic.dmPaperWidth = 750;
  dm.dmPublic.dmPaperLength = 1480;
  dm.dmPublic.dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  dm.dmPrivate.MultipleUp = WORD(multipleUp);
  dm.dmPrivate.PageOrder = WORD(pageOrder);
  return dm;
}

using Image = std::vector<BYTE>;  // 8-bit, 0 black, 255 white

// Page k (0-based) of a job: a bar whose row tells k and a corner block telling the page's turn.
Image NumberedPage(int k, LONG w, LONG h) {
  Image page(size_t(w) * size_t(h), 255);
  auto fill = [&](LONG x0, LONG y0, LONG x1, LONG y1) {
    for (LONG y = y0; y < y1; ++y)
      for (LONG x = x0; x < x1; ++x) page[size_t(y) * size_t(w) + size_t(x)] = 0;
  };
  fill(24, 24 + 24 * k, 88, 40 + 24 * k);
  fill(w - 40, h - 56, w - 24, h - 24);
  return page;
}

Image TurnCounterClockwise(const Image &in, LONG w, LONG h) {
  Image out(in.size());
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) out[size_t(w - 1 - x) * size_t(h) + size_t(y)] = in[size_t(y) * size_t(w) + size_t(x)];
  return out;
}

// "0 1 / 2 3" -> sheet rows of page slots.
std::vector<std::vector<int>> Rows(const std::string &layout) {
  std::vector<std::vector<int>> rows(1);
  std::istringstream in(layout);
  for (std::string t; in >> t;) {
    if (t == "/") rows.emplace_back();
    else rows.back().push_back(std::stoi(t));
  }
  return rows;
}

std::vector<BYTE> Pack(const Image &sheet, LONG w, LONG h) {
  std::vector<BYTE> bits(size_t((w + 7) / 8) * size_t(h), 0);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x)
      if (sheet[size_t(y) * size_t(w) + size_t(x)] == 0) bits[size_t(y) * size_t((w + 7) / 8) + size_t(x / 8)] |= BYTE(0x80 >> (x % 8));
  return bits;
}

struct JobRun {
  std::unique_ptr<PageJob> job;
  devsink::SinkJob sink;
  BOOL sendOk = TRUE, endOk = TRUE;
};

// Draws each page with draw(job, k) and runs the job through the workers.
JobRun RunJob(DRVDEVMODE dm, int pages, const std::function<void(PageJob *, int)> &draw) {
  ValidateDevmodePriv(&dm.dmPublic);
  JobRun r;
  r.job = std::make_unique<PageJob>();
  PageJob *job = r.job.get();
  EXPECT_TRUE(InitSettingsFromDevmode(dm, &job->s));
  job->s.haveDevmodeCopy = TRUE;
  job->devmodePaperSize = dm.dmPublic.dmPaperSize;
  CapturedPrinter cap;
  job->out = CapturePrinter(&cap);
  EXPECT_TRUE(AllocatePageBuffers(job));
  for (int k = 0; k < pages; ++k) {
    if (!(job->jobFlags & kJobHeaderWritten) && StartJobWorker(job)) job->jobFlags |= kJobHeaderWritten;
    draw(job, k);
    BOOL ended = EndPageWorker(job);
    BOOL sent = SendPageWorker(job);
    if (!(ended && sent)) r.sendOk = FALSE;
  }
  r.endOk = EndJobWorker(job);
  FreePageBuffers(job);
  r.sink = devsink::ParseJob(cap.bytes.data(), cap.bytes.size());
  return r;
}

void DrawNumbered(PageJob *job, int k) {
  const LONG w = job->s.printableWidth, h = job->s.printableHeight;
  Image page = NumberedPage(k, w, h);
  for (LONG y = 0; y < h; ++y)
    std::memcpy(job->pageBitmap + size_t(y) * size_t(job->s.surfaceWidth), page.data() + size_t(y) * size_t(w), size_t(w));
}

// The sheet the device should print: cells of a centred grid, in the given order.
Image ExpectedSheet(const PdevSettings &s, const std::vector<std::vector<int>> &rows, int firstPage, int pages,
                    bool border) {
  const LONG f = 1536, g = 3264;
  Image sheet(size_t(f) * size_t(g), 255);
  const LONG w = s.printableWidth, h = s.printableHeight;
  const bool landscape = s.orientation == DMORIENT_LANDSCAPE;
  const bool turn = s.pagesPerSheet == 2 ? !landscape : landscape;
  const LONG tw = turn ? h : w, th = turn ? w : h;
  const LONG cellH = s.pagesPerSheet == 2 ? g / 2 : th;
  const LONG cols = LONG(rows[0].size() > 1 ? rows[0].size() : 1);
  const LONG left = (f - cols * tw) / 2, top = (g - LONG(rows.size()) * cellH) / 2 + (cellH - th) / 2;
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const int slot = rows[r][c];
      if (slot >= pages) continue;
      Image page = NumberedPage(firstPage + slot, w, h);
      if (border)
        for (LONG y = 8; y < h - 8; ++y)
          for (LONG x = 8; x < w - 8; ++x)
            if (x < 13 || y < 13 || x >= w - 13 || y >= h - 13) page[size_t(y) * size_t(w) + size_t(x)] = 0;
      if (turn) page = TurnCounterClockwise(page, w, h);
      for (LONG y = 0; y < th; ++y)
        std::memcpy(sheet.data() + size_t(top + LONG(r) * cellH + y) * size_t(f) + size_t(left + LONG(c) * tw),
                    page.data() + size_t(y) * size_t(tw), size_t(tw));
    }
  return sheet;
}

TEST(Nup, EveryOrderPlacesEachPageInItsCell) {
  wintest::TestRoot root;
  static const struct {
    int up, order;
    bool landscape;
    const char *layout;
  } cases[] = {
      {2, 0, false, "1 / 0"}, {2, 0, true, "0 / 1"}, {2, 1, false, "0 / 1"}, {2, 1, true, "1 / 0"},
      {4, 2, false, "0 1 / 2 3"}, {4, 2, true, "1 3 / 0 2"}, {4, 3, false, "0 2 / 1 3"}, {4, 3, true, "2 3 / 0 1"},
      {4, 4, false, "1 0 / 3 2"}, {4, 4, true, "0 2 / 1 3"}, {4, 5, false, "2 0 / 3 1"}, {4, 5, true, "0 1 / 2 3"},
      {9, 2, false, "0 1 2 / 3 4 5 / 6 7 8"}, {9, 2, true, "2 5 8 / 1 4 7 / 0 3 6"},
      {9, 3, false, "0 3 6 / 1 4 7 / 2 5 8"}, {9, 3, true, "6 7 8 / 3 4 5 / 0 1 2"},
      {9, 4, false, "2 1 0 / 5 4 3 / 8 7 6"}, {9, 4, true, "0 3 6 / 1 4 7 / 2 5 8"},
      {9, 5, false, "6 3 0 / 7 4 1 / 8 5 2"}, {9, 5, true, "0 1 2 / 3 4 5 / 6 7 8"},
      // Codes that do not fit the pages per sheet: 2-up takes order 1, 4- and 9-up take order 3.
      {2, 3, false, "1 / 0"}, {4, 0, false, "0 1 / 2 3"}, {9, 1, true, "2 5 8 / 1 4 7 / 0 3 6"},
      {4, 7, false, "0 1 / 2 3"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.up) + "-up, order " + std::to_string(c.order) + (c.landscape ? " landscape" : ""));
    const int pages = c.up + 1;  // a full sheet and one page left for the job end
    JobRun r = RunJob(SmallPaper(c.up, c.order, c.landscape), pages, DrawNumbered);
    ASSERT_TRUE(r.sendOk && r.endOk);
    ASSERT_TRUE(r.sink.ok) << r.sink.error;
    ASSERT_EQ(2u, r.sink.pages.size());
    for (int sheet = 0; sheet < 2; ++sheet) {
      const auto &p = r.sink.pages[size_t(sheet)];
      ASSERT_EQ(1536u, p.width);
      ASSERT_EQ(3264u, p.rows);
      Image want = ExpectedSheet(r.job->s, Rows(c.layout), sheet * c.up, sheet == 0 ? c.up : 1, false);
      EXPECT_TRUE(Pack(want, 1536, 3264) == p.bitmap) << "sheet " << sheet;
    }
  }
}

TEST(Nup, BordersFrameEachPage) {
  wintest::TestRoot root;
  for (int up : {2, 4, 9}) {
    SCOPED_TRACE(up);
    DRVDEVMODE dm = SmallPaper(up, up == 2 ? 0 : 2, false);
    dm.dmPrivate.PageBorder = 1;
    JobRun r = RunJob(dm, up, DrawNumbered);
    ASSERT_TRUE(r.sink.ok && r.sendOk && r.endOk) << r.sink.error;
    ASSERT_EQ(1u, r.sink.pages.size());
    Image want = ExpectedSheet(r.job->s, Rows(up == 2 ? "1 / 0" : up == 4 ? "0 1 / 2 3" : "0 1 2 / 3 4 5 / 6 7 8"), 0,
                               up, true);
    EXPECT_TRUE(Pack(want, 1536, 3264) == r.sink.pages[0].bitmap);
  }
}

// Which page's bar a decoded N-up sheet shows in its first cell.
int FirstCellPage(const devsink::SinkPage &p, LONG top, LONG left) {
  for (int k = 0; k < 12; ++k) {
    LONG x = left + 50, y = top + 30 + 24 * k;
    if ((p.bitmap[size_t(y) * (p.width / 8) + size_t(x / 8)] >> (7 - x % 8)) & 1) return k;
  }
  return -1;
}

TEST(Nup, SheetsKeepCopiesCollationReverseAndManualDuplex) {
  wintest::TestRoot root;
  static const struct {
    const char *name;
    SHORT copies, collate, duplex;
    WORD reverse;
    std::vector<int> firstPages;  // first page of each sheet sent, -1 blank
  } cases[] = {
      {"collated 2", 2, 1, DMDUP_SIMPLEX, 0, {0, 4, 8, 0, 4, 8}},
      {"reverse", 1, 0, DMDUP_SIMPLEX, 1, {8, 4, 0}},
      {"manual duplex", 1, 0, DMDUP_HORIZONTAL, 0, {0, 8, -1, 4}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    DRVDEVMODE dm = SmallPaper(4, 2, false);
    dm.dmPublic.dmCopies = c.copies;
    dm.dmPublic.dmCollate = c.collate;
    dm.dmPublic.dmDuplex = c.duplex;
    dm.dmPrivate.Opposite = c.reverse;
    JobRun r = RunJob(dm, 9, DrawNumbered);
    ASSERT_TRUE(r.sink.ok && r.sendOk && r.endOk) << r.sink.error;
    std::vector<int> got;
    for (const auto &p : r.sink.pages) got.push_back(FirstCellPage(p, 8, 8));
    EXPECT_EQ(c.firstPages, got);
  }
}

TEST(Nup, FailedCollectionFailsThePageAndDropsItsSheet) {
  wintest::TestRoot root;
  int calls = 0;
  JobRun r = RunJob(SmallPaper(4, 2, false), 6, [&](PageJob *job, int k) {
    DrawNumbered(job, k);
    // The N-up file goes away before the second page.
    if (++calls == 2) {
      CloseHandle(job->nup.file);
      job->nup.file = INVALID_HANDLE_VALUE;
    }
    if (calls == 3) {
      ASSERT_TRUE(CreateNupSpoolFile(job));
    }
  });
  EXPECT_FALSE(r.sendOk);
  ASSERT_TRUE(r.sink.ok) << r.sink.error;
  ASSERT_EQ(1u, r.sink.pages.size());
  // Page 0 went with its failed sheet; pages 2..5 make the one sheet.
  EXPECT_EQ(2, FirstCellPage(r.sink.pages[0], 8, 8));
}

TEST(Nup, ComposeRefusesPagesOfAnotherSize) {
  wintest::TestRoot root;
  JobRun r = RunJob(SmallPaper(4, 2, false), 2, [](PageJob *job, int k) {
    DrawNumbered(job, k);
    if (k == 1) job->s.printableHeight -= 8;  // a page that does not match its row
  });
  EXPECT_FALSE(r.endOk);
  EXPECT_TRUE(r.sink.pages.empty());
  EXPECT_EQ(0u, r.job->nup.collected);
}

TEST(Poster, FourBandsPerPageAtTheQuarterOrigins) {
  wintest::TestRoot root;
  DRVDEVMODE dm = SmallPaper(22, 0, false);
  ValidateDevmodePriv(&dm.dmPublic);
  PdevSettings s;
  ASSERT_TRUE(InitSettingsFromDevmode(dm, &s));
  EXPECT_TRUE(s.banding);
  EXPECT_EQ(1, s.pagesPerSheet);
  BYTE band = 0;
  POINTL at{0, 0};
  std::vector<std::pair<LONG, LONG>> origins{{at.x, at.y}};
  for (int i = 0; i < 4; ++i) {
    NextBandOrigin(s, &band, &at);
    origins.emplace_back(at.x, at.y);
  }
  const LONG P = s.printableWidth, Q = s.printableHeight;
  EXPECT_EQ(3072, P);
  EXPECT_EQ(6528, Q);
  std::vector<std::pair<LONG, LONG>> want{{0, 0}, {P / 2, 0}, {0, Q / 2}, {P / 2, Q / 2}, {-1, -1}};
  EXPECT_EQ(want, origins);
  // A page enlarged without poster has one band.
  s.posterFactor = 1;
  band = 0;
  NextBandOrigin(s, &band, &at);
  EXPECT_EQ(-1, at.x);
}

}  // namespace
