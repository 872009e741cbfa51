// Feeder jobs: pages in order with their notices from the driver's own thread, manual duplex,
// duplex, the push-scan page status, and the push scans of the platform-C line.
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "lld_fixture.h"

namespace {

// A notice as received, with the pointer-sized page and status arguments narrowed to integers, and
// the thread that delivered it.
struct Notice {
  unsigned code;
  int page, status;
  std::thread::id thread;
};

// Collects the notices; Wait blocks until one with |code| arrived.
struct NoticeLog {
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<Notice> notices;

  // Static, so it can be registered as a plain function; the log itself is the context and must
  // outlive the open handle. It runs on the driver's thread, so the list is changed only under the
  // lock.
  static unsigned CallBack(void *context, unsigned code, void *page, void *status) {
    auto *log = static_cast<NoticeLog *>(context);
    std::lock_guard<std::mutex> guard(log->lock);
    log->notices.push_back({code, static_cast<int>(reinterpret_cast<intptr_t>(page)),
                            static_cast<int>(reinterpret_cast<intptr_t>(status)), std::this_thread::get_id()});
    log->arrived.notify_all();
    return 0;
  }
  // Counts over the whole list, so notices that came before the call count too and none can be
  // missed. Returns false after 10 seconds without enough of them.
  bool Wait(unsigned code, int count = 1) {
    std::unique_lock<std::mutex> guard(lock);
    return arrived.wait_for(guard, std::chrono::seconds(10), [&] {
      int n = 0;
      for (const Notice &x : notices) n += x.code == code;
      return n >= count;
    });
  }
  // Returns a copy taken under the lock, so the caller can compare it while notices may still
  // arrive.
  std::vector<unsigned> Codes() {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<unsigned> codes;
    for (const Notice &x : notices) codes.push_back(x.code);
    return codes;
  }
};

// The one geometry shared by the jobs and the expected pages: 300 bytes by 225 lines. Both sides
// must use it, or the byte comparison in ExpectPage fails.
simscan::Geometry Gray150() {
  simscan::Geometry g;
  g.xres = g.yres = 150;
  g.mode = 1;
  g.right = 2400;
  g.bottom = 1800;
  return g;
}

// Describes an expected page. In these tests a front carries its sheet number as label and a back
// carries 100 more, so the back of sheet 2 is 102.
simscan::PageSource Source(const char *text, int label, bool turned) {
  simscan::PageSource s;
  EXPECT_TRUE(simscan::ParsePageSource(text, &s, nullptr));
  s.label = label;
  s.turned = turned;
  return s;
}

class FeederTest : public LldTest {
 protected:
  // The callback is registered before the start, otherwise the job start notice could be lost. The
  // feeder status must be 0, so the configuration needs at least one sheet.
  void *StartJob(int source, NoticeLog *log) {
    void *h = OpenUsb();
    EXPECT_EQ(0, SetCallBackFun(h, &NoticeLog::CallBack, log));
    EXPECT_EQ(0, GetADFStatus(h));
    simscan::Geometry g = Gray150();
    EXPECT_EQ(0, SetScanParameter(h, g.xres, g.yres, g.mode, g.left, g.top, g.right, g.bottom, 128, source));
    EXPECT_EQ(0, StartScan(h));
    return h;
  }
  // Reads one whole page and compares it byte for byte with a page rendered here. Successive calls
  // take successive pages, so their order in a test is the order expected from the feeder.
  void ExpectPage(void *h, const simscan::PageSource &expected, const char *what) {
    SCOPED_TRACE(what);
    simscan::Geometry g = Gray150();
    std::vector<uint8_t> page;
    ASSERT_EQ(0, ReadLines(h, g.Lines(), g.LineBytes(), &page));
    EXPECT_TRUE(page == simscan::RenderPage(expected, g));
  }
};

TEST_F(FeederTest, SimplexJobDeliversEverySheetWithNotices) {
  Configure("feeder.sheets = 3\nfeeder.front.2 = chart:color\n");
  NoticeLog log;
  void *h = StartJob(ScanDrv_SOURCE_ADF, &log);
  ExpectPage(h, Source("chart:text", 1, false), "sheet 1");
  // The next page starts without a further start call, also when the host calls it again.
  EXPECT_EQ(0, StartScan(h));
  ExpectPage(h, Source("chart:color", 2, false), "sheet 2");
  ExpectPage(h, Source("chart:text", 3, false), "sheet 3");
  // Job end is the last notice expected, so after this wait the list can be read below without the
  // lock.
  ASSERT_TRUE(log.Wait(eScnrNotify_jobEnd));
  // Job start, one notice for each of the three sheets, job end. Index 3 below is therefore the
  // third sheet's notice.
  EXPECT_EQ((std::vector<unsigned>{2, 3, 3, 3, 9}), log.Codes());
  for (const Notice &n : log.notices) EXPECT_NE(std::this_thread::get_id(), n.thread);
  EXPECT_EQ(3, log.notices[3].page);
  uint8_t row[16];
  int got = -1;
  // After the last sheet a read reports the end of data, while the push status reports that no
  // paper is left.
  EXPECT_EQ(ScanDrv_STATUS_EOF, ReadScanData(h, row, sizeof row, &got));
  EXPECT_EQ(ScanDrv_STATUS_NOPAPER, GetNextPushStatus(h));
  EXPECT_EQ(0, Close(h));
}

TEST_F(FeederTest, ManualDuplexAsksForTheStackThenDeliversTheBacksTurned) {
  // The 300 ms turn leaves time to see the not-ready status before the backs begin. Only the
  // second back is configured, so the first shows the default chart.
  Configure("feeder.sheets = 2\nfeeder.back.2 = chart:color\ntiming.turn_ms = 300\n");
  NoticeLog log;
  void *h = StartJob(ScanDrv_SOURCE_ADF_MANUAL_DUPLEX, &log);
  ExpectPage(h, Source("chart:text", 1, false), "front 1");
  ExpectPage(h, Source("chart:text", 2, false), "front 2");
  // The wait: the next page is not ready and no line is being scanned until the stack is back.
  ASSERT_TRUE(log.Wait(eScnrNotify_startMannalDuplexWait));
  EXPECT_EQ(ScanDrv_STATUS_NOTREADY, GetNextPushStatus(h));
  ExpectPage(h, Source("chart:gray", 101, true), "back 1, read blocks until the turn");
  EXPECT_TRUE(log.Wait(eScnrNotify_endMannalDuplexWait));
  ExpectPage(h, Source("chart:color", 102, true), "back 2");
  ASSERT_TRUE(log.Wait(eScnrNotify_jobEnd));
  // The wait's start and end, 7 and 8, fall between the two fronts and the two backs.
  EXPECT_EQ((std::vector<unsigned>{2, 3, 3, 7, 8, 3, 3, 9}), log.Codes());
  Close(h);
}

// Each sheet gives two pages, front then back, so two sheets bring four page notices. Unlike
// manual duplex, the backs are not turned and there is no wait.
TEST_F(FeederTest, DuplexDeliversFrontAndBackOfEachSheet) {
  Configure("feeder.sheets = 2\n");
  NoticeLog log;
  void *h = StartJob(ScanDrv_SOURCE_ADF_DUPLEX, &log);
  ExpectPage(h, Source("chart:text", 1, false), "front 1");
  EXPECT_EQ(0, GetNextPushStatus(h));
  ExpectPage(h, Source("chart:gray", 101, false), "back 1");
  ExpectPage(h, Source("chart:text", 2, false), "front 2");
  ExpectPage(h, Source("chart:gray", 102, false), "back 2");
  ASSERT_TRUE(log.Wait(eScnrNotify_jobEnd));
  EXPECT_EQ((std::vector<unsigned>{2, 3, 3, 3, 3, 9}), log.Codes());
  Close(h);
}

TEST_F(FeederTest, EmptyFeederRefusesTheJob) {
  static const struct {
    const char *what, *config;
  } cases[] = {
      {"no sheets", "feeder.sheets = 0\n"},
      {"empty reported by the fault", "feeder.sheets = 4\nfault.feederempty = 1\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Configure(c.config);
    void *h = OpenUsb();
    EXPECT_EQ(ScanDrv_STATUS_NOPAPER, GetADFStatus(h));
    ASSERT_EQ(0, SetScanParameter(h, 150, 150, 1, 0, 0, 2400, 1800, 128, ScanDrv_SOURCE_ADF));
    // The parameters are accepted with an empty feeder; only the start is refused. The refusal
    // must not spoil the handle, which goes on to scan from the flatbed below.
    EXPECT_EQ(ScanDrv_STATUS_NOPAPER, StartScan(h));
    EXPECT_EQ(ScanDrv_STATUS_NOPAPER, GetLastError(h));
    // The flatbed still scans.
    ASSERT_EQ(0, SetScanParameter(h, 150, 150, 1, 0, 0, 2400, 1800, 128, ScanDrv_SOURCE_FLATBED));
    EXPECT_EQ(0, StartScan(h));
    Close(h);
  }
}

// The callback runs on the driver's own thread, so a Close that waited for that thread to finish
// would wait for itself.
TEST_F(FeederTest, CloseFromInsideTheCallbackEndsCleanly) {
  Configure("feeder.sheets = 1\n");
  struct Closer {
    FeederTest *test;
    void *handle;
    std::mutex lock;
    std::condition_variable done;
    bool closed = false;
  } closer{this, nullptr};
  // Stored before the job starts, because the callback reads the handle from another thread.
  closer.handle = OpenUsb();
  ASSERT_EQ(0, SetCallBackFun(closer.handle, [](void *context, unsigned code, void *, void *) -> unsigned {
    auto *c = static_cast<Closer *>(context);
    if (code != eScnrNotify_jobStart) return 0;
    c->test->Close(c->handle);
    // Taken only after Close has returned, so a set flag means that the close itself came to an
    // end.
    std::lock_guard<std::mutex> guard(c->lock);
    c->closed = true;
    c->done.notify_all();
    return 0;
  }, &closer));
  ASSERT_EQ(0, SetScanParameter(closer.handle, 150, 150, 1, 0, 0, 2400, 1800, 128, ScanDrv_SOURCE_ADF));
  ASSERT_EQ(0, StartScan(closer.handle));
  std::unique_lock<std::mutex> guard(closer.lock);
  ASSERT_TRUE(closer.done.wait_for(guard, std::chrono::seconds(10), [&] { return closer.closed; }));
  EXPECT_EQ(ScanDrv_STATUS_FAIL, StartScan(closer.handle));  // the handle is gone
}

// The platform-C line's push scans, on a device opened with ScanDrv_Open_C.
class PushScanTest : public FeederTest {
 protected:
  void *OpenC() {
    void *handle = nullptr;
    EXPECT_EQ(0, Open_C(ScanDrv_USB_DEVICE, &handle));
    return handle;
  }
  // Returns the status instead of expecting 0, so tests can check refused sources too. |bottom|
  // allows areas longer than the shared geometry.
  int Set(void *h, int source, int bottom = 1800) {
    simscan::Geometry g = Gray150();
    return SetScanParameter(h, g.xres, g.yres, g.mode, 0, 0, g.right, bottom, 128, source);
  }
};

TEST_F(PushScanTest, MultiScanDeliversTheStackThenSaysItIsDone) {
  Configure("feeder.sheets = 3\nfeeder.front.2 = chart:color\ntiming.push_ms = 500\n");
  void *h = OpenC();
  ASSERT_EQ(0, Set(h, ScanDrv_SOURCE_PUSH_MULTI));
  ASSERT_EQ(0, StartScan(h));
  ExpectPage(h, Source("chart:text", 1, false), "sheet 1");
  // The next sheet is on its way, then ready.
  EXPECT_EQ(ScanDrv_STATUS_NOTREADY, GetNextPushStatus(h));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls through the 500 ms in which the next sheet travels. The deadline keeps a stuck driver
  // from hanging the test, and the check after the loop tells ready from timed out.
  while (GetNextPushStatus(h) == ScanDrv_STATUS_NOTREADY && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(0, GetNextPushStatus(h));
  ExpectPage(h, Source("chart:color", 2, false), "sheet 2");
  // A read while the sheet is on its way waits for it.
  ExpectPage(h, Source("chart:text", 3, false), "sheet 3");
  // A push scan ends with its own status, where an ordinary feeder job reports no paper.
  EXPECT_EQ(ScanDrv_STATUS_PUSH_DONE, GetNextPushStatus(h));
  EXPECT_EQ(0, Close(h));
}

TEST_F(PushScanTest, SingleScanTakesOneSheetFromTheFeederOrElseTheGlass) {
  static const struct {
    const char *what, *config, *page;
  } cases[] = {
      {"feeder loaded", "feeder.sheets = 2\nfeeder.front = chart:gray\nflatbed = chart:color\n", "chart:gray"},
      {"feeder empty", "feeder.sheets = 0\nflatbed = chart:color\n", "chart:color"},
      {"feeder empty by the fault", "feeder.sheets = 2\nfault.feederempty = 1\nflatbed = chart:text\n", "chart:text"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Configure(c.config);
    void *h = OpenC();
    ASSERT_EQ(0, Set(h, ScanDrv_SOURCE_PUSH_SINGLE));
    ASSERT_EQ(0, StartScan(h));
    ExpectPage(h, Source(c.page, 1, false), "the page");
    // Done after one page, even in the first case, where a second sheet is still in the feeder.
    EXPECT_EQ(ScanDrv_STATUS_PUSH_DONE, GetNextPushStatus(h));
    Close(h);
  }
  // A legal-length single scan with an empty feeder does not fit the glass.
  Configure("feeder.sheets = 0\n");
  void *h = OpenC();
  // This length is valid for the feeder, so the parameters pass. Only the start finds the feeder
  // empty and falls back to the glass, where the area is too long.
  ASSERT_EQ(0, Set(h, ScanDrv_SOURCE_PUSH_SINGLE, ScanDrv_ADF_MAX_LENGTH));
  EXPECT_EQ(ScanDrv_STATUS_UNSUPPORTED, StartScan(h));
  EXPECT_EQ(ScanDrv_STATUS_UNSUPPORTED, GetLastError(h));
  Close(h);
}

TEST_F(PushScanTest, PushSourcesBelongToThePlatformCLine) {
  Configure("feeder.sheets = 2\n");
  void *other = OpenUsb();
  void *c = OpenC();
  // The braces turn the named sources into int, since a braced list in a range-for needs a single
  // element type.
  for (int source : {int{ScanDrv_SOURCE_PUSH_MULTI}, int{ScanDrv_SOURCE_PUSH_SINGLE}, 5, 9, -1}) {
    SCOPED_TRACE(source);
    EXPECT_EQ(ScanDrv_STATUS_UNSUPPORTED, Set(other, source));
  }
  for (int source : {5, 7, 9, -1}) EXPECT_EQ(ScanDrv_STATUS_UNSUPPORTED, Set(c, source)) << source;
  // The platform-C device keeps the other sources, and their end of the stack.
  ASSERT_EQ(0, Set(c, ScanDrv_SOURCE_ADF));
  ASSERT_EQ(0, StartScan(c));
  ExpectPage(c, Source("chart:text", 1, false), "sheet 1");
  ExpectPage(c, Source("chart:text", 2, false), "sheet 2");
  EXPECT_EQ(ScanDrv_STATUS_NOPAPER, GetNextPushStatus(c));
  // A multi scan without paper is refused.
  Configure("feeder.sheets = 0\n");
  // The same handle takes a new source after its feeder job has run out, and again the missing
  // paper shows only at the start.
  ASSERT_EQ(0, Set(c, ScanDrv_SOURCE_PUSH_MULTI));
  EXPECT_EQ(ScanDrv_STATUS_NOPAPER, StartScan(c));
  Close(other);
  Close(c);
}

}  // namespace
