// The exports' contracts: blocking reads cancelled from another thread, the progress statuses,
// connections and discovery, injected faults and a crash inside a call.
#include <atomic>
#include <thread>

#include "lld_fixture.h"
#include "winplat/guard.h"

namespace {

using namespace std::chrono_literals;

// Each step is an EXPECT, so a failure is recorded and the handle still comes back. The caller
// owns that handle and has to close it. A test must write its configuration before calling this,
// because StartScan fixes the settings of the job.
void *ScanGray(LldTest *t, int source = 0) {
  void *h = t->OpenUsb();
  EXPECT_EQ(0, t->SetScanParameter(h, 150, 150, 1, 0, 0, 2400, 1800, 128, source));
  EXPECT_EQ(0, t->StartScan(h));
  return h;
}
// The size of ScanGray's page. At 1200 units to the inch, 2400 units at 150 dpi give 300 pixels,
// one byte each in mode 1, and 1800 units give 225 lines. Change these together with the area or
// resolution in ScanGray.
constexpr int kLineBytes = 300, kLines = 225;

TEST_F(LldTest, BlockedReadReturnsWhenAnotherThreadCancels) {
  static const struct {
    const char *what, *config;
    int expected;
  } cases[] = {
      {"stalled in the middle of the page", "fault.stall = 1:100\n", ScanDrv_STATUS_CANCELLED},
      {"waiting for a slow first page", "timing.scan_ms = 60000\n", ScanDrv_STATUS_CANCELLED},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Configure(c.config);
    void *h = ScanGray(this);
    std::vector<uint8_t> page;
    // -100 marks a read that has not returned yet, as no status expected here has that value. It
    // is atomic because the reader stores it while this thread polls it.
    std::atomic<int> status{-100};
    std::thread reader([&] { status = ReadLines(h, kLines, kLineBytes, &page); });
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(-100, status.load());  // still blocked
    int line = -1, state = -1;
    // This runs on the same handle while the other thread sits inside its read. A driver that held
    // the handle's lock for the whole wait would hang here.
    EXPECT_EQ(0, GetCurScanLineNum(h, &line, &state));  // status polls answer during the read
    EXPECT_EQ(0, CancelScan(h));
    // The final status is stored only after ReadLines returns, so the join has to come before the
    // check.
    reader.join();
    EXPECT_EQ(c.expected, status.load());
    EXPECT_EQ(ScanDrv_STATUS_CANCELLED, GetLastError(h));
    Close(h);
  }
}

// The stall at 1:0 strikes before the first row, so a single ReadScanData blocks. Both ways out
// must wake it with the cancelled status, even when Close removes the handle that the read was
// called with.
TEST_F(LldTest, AbortAndCloseAlsoReleaseABlockedRead) {
  for (bool close : {false, true}) {
    SCOPED_TRACE(close ? "close" : "abort");
    Configure("fault.stall = 1:0\n");
    void *h = ScanGray(this);
    std::atomic<int> status{-100};
    std::thread reader([&] {
      uint8_t row[kLineBytes];
      int got = 0;
      status = ReadScanData(h, row, kLineBytes, &got);
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(0, close ? Close(h) : AbortScan(h));
    reader.join();
    EXPECT_EQ(ScanDrv_STATUS_CANCELLED, status.load());
    // Abort ends the job but leaves the device open. In the other case the handle is already
    // closed, and a second Close would fail.
    if (!close) Close(h);
  }
}

// While the device scans, the line counts up with status 15; while the driver receives the page,
// the line is 0 with status 15 and the transfer size grows; then the rows come.
TEST_F(LldTest, ProgressStatusesWhileTheFirstLineIsAwaited) {
  // Two phases of 400 ms, polled every 20 ms, leave room for about twenty samples of each, so both
  // should be seen even on a slow machine.
  Configure("timing.scan_ms = 400\ntiming.transfer_ms = 400\n");
  void *h = ScanGray(this);
  int pixels = 0, lines = 0;
  ASSERT_EQ(0, GetScanParameter(h, &pixels, &lines));
  std::atomic<bool> done{false};
  std::thread reader([&] {
    std::vector<uint8_t> page;
    EXPECT_EQ(0, ReadLines(h, kLines, kLineBytes, &page));
    done = true;
  });
  bool sawScanning = false, sawTransfer = false;
  int lastLine = 0;
  while (!done) {
    int line = -1, status = -1, total = -1, got = -1;
    ASSERT_EQ(0, GetCurScanLineNum(h, &line, &status));
    ASSERT_EQ(0, GetCurTransferSize(h, &total, &got));
    // Both phases report the same status, so the line number tells them apart: above 0 the device
    // is still scanning, at 0 the page is being transferred.
    if (status == ScanDrv_STATUS_SCANNING && line > 0) {
      sawScanning = true;
      EXPECT_LE(line, lines);
      // Equal values are allowed because two polls may fall within the same line, but the count
      // must not run backwards.
      EXPECT_GE(line, lastLine);
      lastLine = line;
      EXPECT_EQ(0, got);
    } else if (status == ScanDrv_STATUS_SCANNING) {
      sawTransfer = true;
      // The total is the whole page from the start of the transfer, 300 * 225 = 67500 bytes, while
      // the received count climbs towards it.
      EXPECT_EQ(kLineBytes * kLines, total);
      EXPECT_LE(got, total);
    }
    std::this_thread::sleep_for(20ms);
  }
  reader.join();
  EXPECT_TRUE(sawScanning);
  EXPECT_TRUE(sawTransfer);
  int line = -1, status = -1;
  ASSERT_EQ(0, GetCurScanLineNum(h, &line, &status));
  // With the page fully read, the scanning status has to give way to 0.
  EXPECT_EQ(0, status);
  Close(h);
}

TEST_F(LldTest, InjectedFaultsReachTheirStatuses) {
  static const struct {
    const char *what, *config;
    int start, read, lastError;
    int delivered;  // lines delivered before the failing read
  } cases[] = {
      {"paper jam", "fault.jam = 1:40\n", 0, ScanDrv_STATUS_PAPERJAM, ScanDrv_STATUS_PAPERJAM, 40},
      {"jam at the first line", "fault.jam = 1\n", 0, ScanDrv_STATUS_PAPERJAM, ScanDrv_STATUS_PAPERJAM, 0},
      {"connection lost", "fault.disconnect = 1:7\n", 0, ScanDrv_STATUS_DISCONNECTED, ScanDrv_STATUS_DISCONNECTED, 7},
      {"end of data early", "fault.eof = 1:50\n", 0, ScanDrv_STATUS_EOF, 0, 50},
      {"cover open", "fault.coveropen = 1\n", ScanDrv_STATUS_COVEROPEN, ScanDrv_STATUS_FAIL, ScanDrv_STATUS_COVEROPEN, 0},
      {"start refused by status", "fault.status.StartScan = 2\n", 2, ScanDrv_STATUS_FAIL, 0, 0},
      {"read fails at its 10th call", "fault.status.ReadScanData = 4@10\n", 0, 4, 0, 9},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Configure(c.config);
    void *h = OpenUsb();
    ASSERT_EQ(0, SetScanParameter(h, 150, 150, 1, 0, 0, 2400, 1800, 128, 0));
    // ScanGray cannot be used here since it expects the start to succeed. After a refused start
    // the read fails for want of a job, yet the cover's status stays the last error.
    EXPECT_EQ(c.start, StartScan(h));
    std::vector<uint8_t> row(kLineBytes);
    // Only successful reads are counted. If the fault never struck, the loop would stop at 225
    // lines with status 0, and the checks below would show it.
    int status = 0, lines = 0, got = 0;
    while (lines < kLines && (status = ReadScanData(h, row.data(), kLineBytes, &got)) == 0) ++lines;
    EXPECT_EQ(c.read, status);
    EXPECT_EQ(c.delivered, lines);
    EXPECT_EQ(c.lastError, GetLastError(h));
    Close(h);
  }
}

TEST_F(LldTest, ShortReadDeliversHalfTheLineAndEndsThePage) {
  Configure("fault.shortread = 1:3\nflatbed = chart:gray\n");
  void *h = ScanGray(this);
  std::vector<uint8_t> row(kLineBytes);
  int got = 0;
  for (int j = 0; j < 3; ++j) ASSERT_EQ(0, ReadScanData(h, row.data(), kLineBytes, &got));
  // Refills the buffer with a known byte, so that a write beyond the 150 delivered bytes would
  // show at index 150.
  std::fill(row.begin(), row.end(), 0xCD);
  EXPECT_EQ(0, ReadScanData(h, row.data(), kLineBytes, &got));
  EXPECT_EQ(kLineBytes / 2, got);
  EXPECT_EQ(0xCD, row[kLineBytes / 2]);  // nothing written past the count
  EXPECT_EQ(ScanDrv_STATUS_EOF, ReadScanData(h, row.data(), kLineBytes, &got));
  EXPECT_EQ(0, got);
  Close(h);
}

TEST_F(LldTest, JamDuringAFeederJobSendsTheAbortNotice) {
  Configure("feeder.sheets = 3\nfault.jam = 2:10\n");
  // The callback may run on a driver thread, hence the atomic. The object is declared before the
  // handle is opened and outlives the Close at the end, so the context pointer stays valid
  // throughout.
  struct Seen {
    std::atomic<int> abortStatus{0};
  } seen;
  void *h = OpenUsb();
  // The lambda captures nothing, which lets it convert to a plain function pointer; its state
  // travels through the context argument. The status arrives as an integer packed into a pointer
  // and is never dereferenced.
  ASSERT_EQ(0, SetCallBackFun(h, [](void *ctx, unsigned code, void *, void *status) -> unsigned {
    if (code == eScnrNotify_abort)
      static_cast<Seen *>(ctx)->abortStatus = static_cast<int>(reinterpret_cast<intptr_t>(status));
    return 0;
  }, &seen));
  ASSERT_EQ(0, SetScanParameter(h, 150, 150, 1, 0, 0, 2400, 1800, 128, ScanDrv_SOURCE_ADF));
  ASSERT_EQ(0, StartScan(h));
  std::vector<uint8_t> page;
  ASSERT_EQ(0, ReadLines(h, kLines, kLineBytes, &page));
  EXPECT_EQ(ScanDrv_STATUS_PAPERJAM, ReadLines(h, kLines, kLineBytes, &page));
  EXPECT_EQ(ScanDrv_STATUS_PAPERJAM, GetNextPushStatus(h));
  // The notice is not tied to the return of the failing read, so wait for it up to 200 * 10 ms = 2
  // seconds. 0 means it has not come yet.
  for (int i = 0; i < 200 && seen.abortStatus == 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(ScanDrv_STATUS_PAPERJAM, seen.abortStatus.load());
  Close(h);
}

TEST_F(LldTest, CrashInsideACallIsCaughtByTheGuardAndTheDriverLivesOn) {
  Configure("fault.crash = ReadScanData@2\n");
  void *h = ScanGray(this);
  std::vector<uint8_t> row(kLineBytes);
  int got = 0, status = -100;
  EXPECT_TRUE(winplat::GuardedCall([&] { status = ReadScanData(h, row.data(), kLineBytes, &got); }));
  EXPECT_EQ(0, status);
  // The second call is the one set to crash. The guard turns the signal into a result, so the test
  // process survives and can go on using the same handle.
  winplat::GuardResult crash = winplat::GuardedCall([&] { status = ReadScanData(h, row.data(), kLineBytes, &got); });
  EXPECT_EQ(winplat::GuardFault::kSignal, crash.fault);
  // The next calls work: the crash struck before the device was touched.
  EXPECT_EQ(0, ReadScanData(h, row.data(), kLineBytes, &got));
  EXPECT_EQ(0, Close(h));
}

TEST_F(LldTest, ConnectionsAndDiscovery) {
  // The two lists show that commas and spaces both separate names. Broadcast also returns names
  // that net.hosts does not list.
  Configure("usb = 0\nnet.hosts = 192.0.2.10, scanner.example\nnet.broadcast = 192.0.2.10 192.0.2.11 192.0.2.12\n");
  void *h = nullptr;
  EXPECT_EQ(ScanDrv_STATUS_IOERROR, Open(ScanDrv_USB_DEVICE, &h));
  EXPECT_EQ(ScanDrv_STATUS_IOERROR, CheckConnect(1, nullptr));
  EXPECT_EQ(ScanDrv_STATUS_OK, CheckConnect(2, const_cast<char *>("scanner.example")));
  // The unknown connection kind has to be refused before its argument is used, since this pointer
  // refers to no readable memory.
  EXPECT_EQ(ScanDrv_STATUS_UNSUPPORTED, CheckConnect(7, reinterpret_cast<void *>(0x10)));  // not read
  EXPECT_EQ(ScanDrv_STATUS_IOERROR, Open("192.0.2.99", &h));
  EXPECT_EQ(ScanDrv_STATUS_OK, DetectNetMFP("scanner.example"));
  // An unknown host gives a timeout here but an I/O error from Open, so the two calls cannot share
  // one status.
  EXPECT_EQ(ScanDrv_STATUS_TIMEOUT, DetectNetMFP("192.0.2.99"));
  ASSERT_EQ(0, Open_C("192.0.2.10", &h));
  EXPECT_EQ(0, Close(h));
  EXPECT_EQ(ScanDrv_STATUS_FAIL, Close(h));  // forgotten

  // Broadcast: the count, then at most that many names, each in its own 256-byte slot.
  int count = -1;
  ASSERT_EQ(0, BroadcastMFP(&count, nullptr));
  EXPECT_EQ(3, count);
  // Prefilled with a non-zero byte, so the string comparisons below pass only if the driver
  // terminates each name itself.
  std::vector<char> names(2 * ScanDrv_BROADCAST_SLOT, 'x');
  // The count goes both ways: room in slots on entry, names written on return. Three devices would
  // answer, but only two may be written.
  count = 2;  // the host's buffer has room for two
  ASSERT_EQ(0, BroadcastMFP(&count, names.data()));
  EXPECT_EQ(2, count);
  EXPECT_STREQ("192.0.2.10", names.data());
  EXPECT_STREQ("192.0.2.11", names.data() + ScanDrv_BROADCAST_SLOT);
  EXPECT_EQ(ScanDrv_STATUS_FAIL, BroadcastMFP(nullptr, nullptr));

  Configure("fault.busy = 1\n");
  EXPECT_EQ(ScanDrv_STATUS_BUSY, Open(ScanDrv_USB_DEVICE, &h));
}

TEST_F(LldTest, BadArgumentsAndUnknownHandlesFailWithoutHarm) {
  int a = 0, b = 0;
  uint8_t row[8];
  EXPECT_EQ(ScanDrv_STATUS_FAIL, StartScan(reinterpret_cast<void *>(0x1234)));
  EXPECT_EQ(ScanDrv_STATUS_FAIL, ReadScanData(nullptr, row, 8, &a));
  EXPECT_EQ(ScanDrv_STATUS_FAIL, Open(nullptr, nullptr));
  void *h = OpenUsb();
  // The calls have a fixed order: parameters, start, read. Each of these three comes too early on
  // a valid handle and must fail without ending its use.
  EXPECT_EQ(ScanDrv_STATUS_FAIL, StartScan(h));  // no parameters yet
  EXPECT_EQ(ScanDrv_STATUS_FAIL, GetScanParameter(h, &a, &b));
  EXPECT_EQ(ScanDrv_STATUS_FAIL, ReadScanData(h, row, 8, &a));  // no job
  static const struct {
    const char *what;
    int xres, mode, right, bottom, source;
  } bad[] = {
      {"resolution 0", 0, 1, 2400, 2400, 0},     {"resolution 4800", 4800, 1, 2400, 2400, 0},
      {"mode 4", 300, 4, 2400, 2400, 0},         {"empty area", 300, 1, 0, 2400, 0},
      {"wider than the glass", 300, 1, 10209, 2400, 0}, {"longer than the glass", 300, 1, 2400, 14033, 0},
      {"longer than legal in the feeder", 300, 1, 2400, 16801, 1}, {"source 4", 300, 1, 2400, 2400, 4},
  };
  for (const auto &c : bad) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ScanDrv_STATUS_UNSUPPORTED, SetScanParameter(h, c.xres, c.xres, c.mode, 0, 0, c.right, c.bottom, 128, c.source));
  }
  // 16800 units are 14 inches. The value passes here although 14033 is refused on the glass, so
  // the length limit depends on the source; one unit more is refused in the table above.
  EXPECT_EQ(0, SetScanParameter(h, 300, 300, 1, 0, 0, 2400, 16800, 128, 1));  // legal length in the feeder
  EXPECT_EQ(ScanDrv_STATUS_FAIL, SetScanParameterAdj(h, nullptr, nullptr, nullptr, 18, 72, 0, 0));
  EXPECT_EQ(ScanDrv_STATUS_FAIL, GetCurScanLineNum(h, nullptr, &b));
  EXPECT_EQ(ScanDrv_STATUS_FAIL, GetCurTransferSize(h, &a, nullptr));
  Close(h);
}

TEST_F(LldTest, CallLogRecordsWhatTheHostPassed) {
  Configure("net.hosts = 192.0.2.10\n");
  void *h = nullptr;
  // This call takes no handle and comes before Open, whose log line then repeats the value. The
  // check below matches both lines as one string, so they must be adjacent and in this order.
  EXPECT_EQ(0, SetResolution1200(1));
  ASSERT_EQ(0, Open("192.0.2.10", &h));
  int zeros[4] = {0, 0, 0, 0};
  EXPECT_EQ(0, SetScanParameterAdj(h, zeros, zeros, zeros, 18, 72, 0, 0));
  EXPECT_EQ(0, SetContinueFlag(h, 1));
  EXPECT_EQ(0, DetectNetMFP("192.0.2.10"));
  Close(h);
  // Read after Close, so that its line is included too.
  std::string log = CallLog();
  EXPECT_NE(std::string::npos, log.find("ScanDrv_SetResolution1200 1 -> 0\nScanDrv_Open 192.0.2.10 resolution1200 1 -> 0"));
  // The three arrays are logged by their contents, not as addresses.
  EXPECT_NE(std::string::npos, log.find("ScanDrv_SetScanParameterAdj 0,0,0,0 0,0,0,0 0,0,0,0 18 72 0 0 -> 0"));
  EXPECT_NE(std::string::npos, log.find("ScanDrv_SetContinueFlag 1 -> 0"));
  EXPECT_NE(std::string::npos, log.find("ScanDrv_DetectNetMFP 192.0.2.10 -> 0"));
  EXPECT_NE(std::string::npos, log.find("ScanDrv_Close  -> 0"));
}

TEST_F(LldTest, PicturesFromFilesAndTheDevicesWidestLine) {
  simscan::Picture picture;
  picture.width = 40;
  picture.height = 30;
  picture.dpi = 100;
  picture.rgb.resize(40 * 30 * 3);
  // Neighbouring pixels differ by 21 in each channel and neighbouring rows by 840 mod 256 = 72, so
  // a picture shifted by one pixel or row would not match.
  for (size_t i = 0; i < picture.rgb.size(); ++i) picture.rgb[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> png = simscan::EncodePng(picture);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the driver opens it.
  std::ofstream(root_.HostPath("page.png"), std::ios::binary).write(reinterpret_cast<const char *>(png.data()), png.size());
  Configure("flatbed = file:C:\\page.png\nimage.dpi = 100\ndevice.max_pixels = 50\n");
  void *h = OpenUsb();
  ASSERT_EQ(0, SetScanParameter(h, 200, 200, 2, 0, 0, 600, 600, 128, 0));  // 100 pixels asked
  int pixels = 0, lines = 0;
  ASSERT_EQ(0, GetScanParameter(h, &pixels, &lines));
  // The device's limit cuts the width from 100 to 50 pixels but leaves the 100 lines alone. Hosts
  // must size their rows from GetScanParameter, not from the area they asked for.
  EXPECT_EQ(50, pixels);
  EXPECT_EQ(100, lines);
  ASSERT_EQ(0, StartScan(h));
  std::vector<uint8_t> page;
  ASSERT_EQ(0, ReadLines(h, lines, pixels * 3, &page));
  // Two scanned pixels per picture pixel; below the picture the glass is white.
  for (int j : {0, 1, 2, 59}) {
    for (int i : {0, 1, 2, 49}) {
      const uint8_t *p = &page[(static_cast<size_t>(j) * pixels + i) * 3];
      if (j / 2 < 30) {
        // The scan has twice the picture's resolution, so scanned pixel (49, 59) comes from
        // picture pixel (24, 29), in the last row.
        const uint8_t *q = &picture.rgb[(static_cast<size_t>(j / 2) * 40 + i / 2) * 3];
        EXPECT_TRUE(p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) << i << "," << j;
      }
    }
  }
  const uint8_t *below = &page[(static_cast<size_t>(70) * pixels) * 3];
  EXPECT_EQ(255, below[0]);
  Close(h);

  Configure("flatbed = file:C:\\missing.png\n");
  h = OpenUsb();
  ASSERT_EQ(0, SetScanParameter(h, 200, 200, 2, 0, 0, 600, 600, 128, 0));
  // The parameters are accepted without the picture; it is missed only when the job starts and
  // needs its page.
  EXPECT_EQ(ScanDrv_STATUS_FAIL, StartScan(h));
  Close(h);
}

}  // namespace

namespace {

// A configuration written while the device is open applies from the next job on.
TEST_F(LldTest, ConfigurationChangesApplyToTheNextJob) {
  void *h = ScanGray(this);
  Configure("fault.jam = 1:5\n");
  std::vector<uint8_t> page;
  EXPECT_EQ(0, ReadLines(h, kLines, kLineBytes, &page));  // the running job keeps its settings
  // Starts again with the parameters already set on the handle; only the settings are taken anew.
  ASSERT_EQ(0, StartScan(h));
  EXPECT_EQ(ScanDrv_STATUS_PAPERJAM, ReadLines(h, kLines, kLineBytes, &page));
  Close(h);
}

}  // namespace

namespace {

// A configuration rewritten with the same length inside one tick of the file clock keeps its size
// and its time; the driver still reads what it now says.
TEST_F(LldTest, ARewriteThatKeepsSizeAndTimeIsStillRead) {
  const std::string path = root_.dir() + "/" + simscan::kConfigFileName;
  Configure("fault.jam = 1:5\n");
  void *h = ScanGray(this);
  std::vector<uint8_t> page;
  EXPECT_EQ(ScanDrv_STATUS_PAPERJAM, ReadLines(h, kLines, kLineBytes, &page));
  Close(h);
  const auto written = std::filesystem::last_write_time(path);
  // Same length as before, but the jam is now on page 9, which a one-page flatbed job never
  // reaches. A successful read therefore proves that the new text was used.
  Configure("fault.jam = 9:5\n");
  // Puts the old time back, so neither size nor time reveals the change.
  std::filesystem::last_write_time(path, written);
  h = ScanGray(this);
  EXPECT_EQ(0, ReadLines(h, kLines, kLineBytes, &page));
  Close(h);
}

}  // namespace
