// Replay order of spooled jobs and the temporary spool files.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "capture_printer.h"
#include "spool.h"
#include "wintest/test_root.h"

using rendertest::CapturedPrinter;
using rendertest::CapturePrinter;

namespace {

TEST(SpoolReplay, OrderTable) {
  static const struct {
    const char *name;
    SpoolPolicy policy;
    DWORD pages;
    int mode;
    std::vector<DWORD> order;
  } cases[] = {
      {"collated 3, direct: two more passes", {3, TRUE, FALSE, 0}, 2, 1, {0, 1, 0, 1}},
      {"reverse 4 x 2 collated", {2, TRUE, TRUE, 0}, 4, 1, {3, 2, 1, 0, 3, 2, 1, 0}},
      {"reverse alone", {1, FALSE, TRUE, 0}, 3, 1, {2, 1, 0}},
      {"duplex fronts", {1, FALSE, FALSE, 2}, 4, 2, {0, 2}},
      {"duplex backs", {1, FALSE, FALSE, 2}, 4, 3, {3, 1}},
      {"duplex with reverse: fronts keep their order", {1, FALSE, TRUE, 1}, 4, 2, {0, 2}},
      {"duplex with reverse: backs", {1, FALSE, TRUE, 1}, 4, 3, {3, 1}},
      {"duplex collated 2", {2, TRUE, FALSE, 2}, 2, 2, {0, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.order, ReplayOrder(c.policy, c.pages, c.mode));
  }
  EXPECT_TRUE(DirectPrintCondition({3, TRUE, FALSE, 0}));
  EXPECT_FALSE(DirectPrintCondition({3, TRUE, TRUE, 0}));
  EXPECT_FALSE(SpoolingCondition({3, FALSE, FALSE, 0}));
  EXPECT_TRUE(SpoolingCondition({1, FALSE, FALSE, 1}));
}

// Spools a header "H" and pages "1", "22", "333"... then replays the job.
std::string Replay(const SpoolPolicy &p, DWORD pages, BOOL *ok) {
  auto files = std::make_unique<SpoolFiles>();
  EXPECT_TRUE(CreateSpoolFiles(files.get()));
  CapturedPrinter cap;
  ZjWriter w;
  w.out = CapturePrinter(&cap);
  w.pageSpool = files->pageSpool;
  w.headerSpool = files->headerSpool;
  w.spooledSizes = files->sizes;
  w.spooling = TRUE;
  w.alsoPrint = DirectPrintCondition(p);
  BYTE h = 'H';
  EXPECT_TRUE(StreamWrite(w, &h, 1));
  w.pageData = TRUE;
  for (DWORD i = 0; i < pages; ++i) {
    std::string page(i + 1, char('1' + i));
    EXPECT_TRUE(StreamWrite(w, page.data(), DWORD(page.size())));
    w.pageIndex = ++files->spooledPages;
  }
  BOOL headerSent = DirectPrintCondition(p);
  *ok = ReplayJob(files.get(), p, w.out, &headerSent);
  EXPECT_TRUE(headerSent);
  std::string pagePath = files->pagePath, headerPath = files->headerPath;
  DeleteSpoolFiles(files.get());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(pagePath.c_str()));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(headerPath.c_str()));
  std::string out;
  for (BYTE b : cap.bytes) out += b == 0 ? '|' : char(b);
  return out;
}

TEST(SpoolReplay, BytesReachThePrinterInOrder) {
  wintest::TestRoot root;
  static const struct {
    const char *name;
    SpoolPolicy policy;
    DWORD pages;
    std::string stream;
  } cases[] = {
      {"collated 3: sent at once, then twice more without a header", {3, TRUE, FALSE, 0}, 2, "H122122122"},
      {"reverse 4 x 2", {2, TRUE, TRUE, 0}, 4, "H44443332214444333221"},
      {"manual duplex: fronts, pause, backs from the last", {1, FALSE, FALSE, 2}, 4,
       "H1333|||\x10|||\x0b||||||ZZ444422"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    BOOL ok = FALSE;
    std::string got = Replay(c.policy, c.pages, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(c.stream, got);
  }
}

TEST(SpoolReplay, NothingSpooledFails) {
  wintest::TestRoot root;
  auto files = std::make_unique<SpoolFiles>();
  ASSERT_TRUE(CreateSpoolFiles(files.get()));
  CapturedPrinter cap;
  BOOL sent = FALSE;
  EXPECT_FALSE(ReplaySpool(files.get(), {1, FALSE, TRUE, 0}, CapturePrinter(&cap), 1, &sent));
  DeleteSpoolFiles(files.get());
  EXPECT_FALSE(ReplaySpool(files.get(), {1, FALSE, TRUE, 0}, CapturePrinter(&cap), 1, &sent));
}

}  // namespace
