// The push job as the application runs it, in this process against the simulated scanner: pages
// saved under new names in every type and read back against the scanned charts, the multi-page
// PDF, the messages for each failure, the end-of-job actions, names taken by exclusive creation.
#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "progress_dlg.h"
#include "scan_manager_app.h"
#include "scanhub_fixture.h"
#include "wintest/shell_requests.h"

namespace {

using namespace scanhubtest;
using simscan::Chart;

// The application with a look at every message after it was handled.
class TestApp : public CScanManagerApp {
 public:
  // Both hooks get the same copy, taken before the base class handles the message, so the second
  // sees it as it came in. An empty hook is skipped, and hooks set on one application are lost
  // when Fresh() replaces it.
  std::function<void(const TransferCallbackMessage &)> before, after;
  int TransferCallback(void *reserved, TransferCallbackMessage *message) override {
    TransferCallbackMessage seen = *message;
    if (before) before(seen);
    int result = CScanManagerApp::TransferCallback(reserved, message);
    if (after) after(seen);
    return result;
  }
  CProgressDlg *Progress() const { return m_pProgressDlg; }
};

// One job from start-up to its end, in a fresh machine root.
class PushJobTest : public ::testing::Test {
 protected:
  // The root is built from the settings before the installation writes into it, so a test class
  // that needs other settings or another prefix has to hand them over here.
  explicit PushJobTest(const std::map<std::string, std::string> &settings = {}, const std::string &prefix = "TQ4K90")
      : root_(settings), install_(root_, prefix) {}

  void SetUp() override { Fresh(); }
  void TearDown() override {
    app_->ExitInstance();
    // The flag is a global and outlives the fixture. Left set, it would carry over into the next
    // test of this process, and the test that asserts it is off would fail.
    g_bIsPlatformC = FALSE;
  }

  // A new process's application (one job per process): language library, services, driver.
  void Fresh() {
    if (app_) app_->ExitInstance();
    // The old application is destroyed before the next one is built. The assignment below would
    // construct the new one first, and two would exist for a moment.
    app_.reset();
    app_ = std::make_unique<TestApp>();
    ASSERT_TRUE(app_->LoadResourceLibrary());
    app_->StartServices();
    app_->m_scanUtility.Load();
  }
  // Runs the job to its end; false when it was refused.
  bool Run(const std::vector<BYTE> &command) {
    // True means only that the job was started. A job that ends in a driver error or a full disk
    // still returns true, so tests judge the outcome by the saved files and messages.
    if (!app_->StartScanJob(kUsb, command.data(), command.size())) return false;
    app_->WaitForScanJob();
    return true;
  }
  std::u16string Text(UINT id) {
    CString text;
    text.LoadString(id);
    return text.GetString();
  }
  std::vector<std::u16string> Executed() {
    std::vector<std::u16string> out;
    // Each entry reads verb|file, with |owned added when an owner window was given. An empty verb
    // leaves a leading bar, as in "|C:\Scans\name.jpg|owned".
    for (const auto &r : shell_.Executes()) out.push_back(r.verb + u"|" + r.file + (r.owner ? u"|owned" : u""));
    return out;
  }

  // Declaration order matters: the installation keeps a reference to the root, and the application
  // comes last so that it is destroyed first, while the root, the shell record and the message
  // answerer still exist.
  wintest::TestRoot root_;
  Installation install_;
  wintest::ShellRequests shell_;
  MessageAnswerer messages_;
  std::unique_ptr<TestApp> app_;
};


TEST_F(PushJobTest, FlatbedTiffPagesAreTheScannedChart) {
  install_.Scanner("flatbed = chart:color\n");
  struct Case {
    // The first two are command values, the third is the dpi expected from them: index 1 gives 150
    // and index 2 gives 300. Colour 2 is RGB, 1 gray and 0 black-and-white.
    int resolution, color, dpi;
  } cases[] = {{1, 2, 150}, {1, 1, 150}, {2, 0, 300}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.color);
    Fresh();
    ASSERT_TRUE(Run(Command(c.resolution, c.color, 6, SAVE_TYPE_TIFF, 0, 0)));
    std::vector<std::string> saved = install_.Saved();
    ASSERT_EQ(1u, saved.size());
    // A reverse search limited to position 0 can match only at the start, so this tests the
    // prefix.
    EXPECT_EQ(0u, saved[0].rfind("img-", 0));
    EXPECT_EQ("-001.tif", saved[0].substr(saved[0].size() - 8));
    Raster tiff;
    ASSERT_TRUE(ReadTiff(install_.SaveHost(saved[0]), &tiff));
    // The TIFF must equal the chart byte for byte, size and channels included. JPEG and PDF pages
    // are held to a mean difference instead.
    EXPECT_TRUE(Same(Expected(Chart::Color, 1, c.dpi, c.color, kCardWidth, kCardHeight), tiff));
    // The next case again expects exactly one saved file.
    fs::remove(install_.SaveHost(saved[0]));
  }
  EXPECT_TRUE(messages_.Texts().empty());
  EXPECT_TRUE(Executed().empty());  // the settings ask for nothing to be opened
}

TEST_F(PushJobTest, SingleJpegAndPdfPagesOpenTheImageAndItsFolder) {
  install_.Settings(1, 1, kSaveFolder);
  ASSERT_TRUE(Run(Command(1, 2, 10, SAVE_TYPE_JPEG, 0, 0)));
  std::vector<std::string> saved = install_.Saved();
  ASSERT_EQ(1u, saved.size());
  Raster jpeg;
  ASSERT_TRUE(ReadJpeg(install_.SaveHost(saved[0]), &jpeg));
  // JPEG is lossy, so a mean error below 4 of 255 levels passes. A wrong page size fails too,
  // because the comparison then returns 1000.
  EXPECT_LT(MeanDifference(Expected(Chart::Color, 1, 150, 2, kA6Width, kA6Height), jpeg), 4.0);
  const std::u16string file = u"C:\\Scans\\" + std::u16string(saved[0].begin(), saved[0].end());
  // The image comes first, with no verb and an owner window, then the folder with "open" and no
  // owner. The folder appears with a trailing backslash that the setting does not have.
  EXPECT_EQ((std::vector<std::u16string>{u"|" + file + u"|owned", u"open|C:\\Scans\\"}), Executed());

  // A gray page as a one-page PDF.
  fs::remove(install_.SaveHost(saved[0]));
  Fresh();
  ASSERT_TRUE(Run(Command(1, 1, 6, SAVE_TYPE_PDF, 0, 0)));
  saved = install_.Saved();
  ASSERT_EQ(1u, saved.size());
  EXPECT_EQ(".pdf", saved[0].substr(saved[0].size() - 4));
  EXPECT_EQ(0, QpdfCheck(install_.SaveHost(saved[0])));
  EXPECT_LT(PdfPageDifference(install_.SaveHost(saved[0]), 0, Expected(Chart::Color, 1, 150, 1, kCardWidth, kCardHeight)),
            6.0);
  // The shell record belongs to the fixture and survives Fresh(): two requests from the JPEG job
  // plus two from this one.
  EXPECT_EQ(4u, Executed().size());
}

TEST_F(PushJobTest, FeederPagesEachGetANameAndOnlyTheFolderOpens) {
  install_.Settings(1, 1, kSaveFolder);
  install_.Scanner("feeder.sheets = 3\nfeeder.front = chart:gray\n");
  ASSERT_TRUE(Run(Command(1, 1, 6, SAVE_TYPE_TIFF, 1, 0)));
  ExpectGrayCardTiffs(install_, 3);
  // Pages of one second are numbered on.
  std::vector<std::string> saved = install_.Saved();
  // The names are sorted, so if the first and last share their leading 16 characters, the middle
  // one does too. When the job runs across a second the numbering check is skipped. The size is
  // tested again because a failed assertion in the helper returns only from the helper.
  if (saved.size() == 3 && saved[0].substr(0, 16) == saved[2].substr(0, 16)) {
    EXPECT_EQ("-002.tif", saved[1].substr(saved[1].size() - 8));
    EXPECT_EQ("-003.tif", saved[2].substr(saved[2].size() - 8));
  }
  // The settings ask for the image as well, but with three files only the folder is opened.
  EXPECT_EQ((std::vector<std::u16string>{u"open|C:\\Scans\\"}), Executed());
}

TEST_F(PushJobTest, MultiPagePdfLeavesOnePdfAndNoTemporaries) {
  install_.Scanner("feeder.sheets = 3\nfeeder.front = chart:color\n");
  // Names already in the temporary folder are noted first, so the later comparison finds only what
  // the job left behind.
  const std::vector<std::string> before = install_.Temporaries();
  ASSERT_TRUE(Run(Command(0, 2, 10, SAVE_TYPE_PDF, 1, 1)));
  std::string name;
  ExpectColourA6Pdf(install_, before, &name);
  EXPECT_TRUE(messages_.Texts().empty());
}

TEST_F(PushJobTest, FailedAssemblyKeepsThePagesAndSaysSo) {
  install_.Settings(0, 1, kSaveFolder);
  install_.Scanner("feeder.sheets = 2\n");
  const std::vector<std::string> before = install_.Temporaries();
  // The second page's file is spoilt before the pages are joined.
  app_->before = [&](const TransferCallbackMessage &m) {
    // The hook acts at the end of the transfer, ahead of the application's own handling, and only
    // once both pages are listed.
    if (m.type != TRANSFER_MSG_END_OF_TRANSFER || app_->m_lstScanFile.size() != 2) return;
    // Truncating leaves a zero-byte file under the same name. The handle is closed at once, so it
    // is not open when the application reads the page.
    HANDLE f = CreateFileW(app_->m_lstScanFile[1].c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr);
    CloseHandle(f);
  };
  ASSERT_TRUE(Run(Command(0, 2, 6, SAVE_TYPE_PDF, 1, 1)));
  std::vector<std::string> saved = install_.Saved();
  ASSERT_EQ(2u, saved.size());
  EXPECT_EQ(".jpg", saved[0].substr(saved[0].size() - 4));
  EXPECT_EQ(".jpg", saved[1].substr(saved[1].size() - 4));
  Raster first;
  EXPECT_TRUE(ReadJpeg(install_.SaveHost(saved[0]), &first));
  EXPECT_EQ(before, install_.Temporaries());
  EXPECT_EQ(std::vector<std::u16string>{Text(IDS_PAGES_KEPT)}, messages_.Texts());
  EXPECT_EQ((std::vector<std::u16string>{u"open|C:\\Scans\\"}), Executed());
}

TEST_F(PushJobTest, DriverErrorsShowTheirMessage) {
  struct Case {
    const char *fault;
    UINT id;  // 0: no message
  } cases[] = {
      {"fault.busy = 1\n", 8018},
      {"fault.status.ReadScanData = 6\n", 8023},
      {"fault.status.ReadScanData = 7\n", 8024},
      {"fault.status.ReadScanData = 8\n", 8026},
      {"fault.status.ReadScanData = 12\n", 8017},
      {"fault.status.ReadScanData = 4\n", 8017},
      {"fault.status.ReadScanData = 2\n", 0},
  };
  // The answerer collects texts for the whole test, not per case, so each case is checked against
  // the number shown so far. Status 2 must leave that number unchanged.
  size_t shown = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fault);
    Fresh();
    // Writing the configuration replaces the whole file, so the fault of the previous case is
    // gone.
    install_.Scanner(c.fault);
    ASSERT_TRUE(Run(Command(1, 1, 6, SAVE_TYPE_TIFF, 0, 0)));
    EXPECT_TRUE(install_.Saved().empty());
    std::vector<std::u16string> texts = messages_.Texts();
    if (c.id) {
      ASSERT_EQ(shown + 1, texts.size());
      EXPECT_EQ(Text(c.id), texts.back());
      // Two empty strings would compare equal above, so this makes sure that the message really
      // had a text.
      EXPECT_FALSE(texts.back().empty());
      ++shown;
    } else {
      EXPECT_EQ(shown, texts.size());
    }
  }
}

TEST_F(PushJobTest, SaveFolderGoneBetweenPagesEndsTheJobAndKeepsThePage) {
  install_.Scanner("feeder.sheets = 3\n");
  app_->after = [&](const TransferCallbackMessage &m) {
    // By now the first page is finished and listed. Renaming the folder takes that page along to
    // C:\Moved and leaves the second page nowhere to be created.
    if (m.type == TRANSFER_MSG_END_OF_STREAM && app_->m_lstScanFile.size() == 1) {
      EXPECT_TRUE(MoveFileW(u"C:\\Scans", u"C:\\Moved"));
    }
  };
  ASSERT_TRUE(Run(Command(1, 1, 6, SAVE_TYPE_TIFF, 1, 0)));
  EXPECT_EQ(std::vector<std::u16string>{Text(8016)}, messages_.Texts());
  std::vector<std::string> kept = Installation::Names(root_.HostPath("Moved"));
  ASSERT_EQ(1u, kept.size());
  EXPECT_EQ("-001.tif", kept[0].substr(kept[0].size() - 8));
}

TEST_F(PushJobTest, CancelKeepsThePagesFinishedBeforeIt) {
  install_.Settings(1, 1, kSaveFolder);
  install_.Scanner("feeder.sheets = 3\n");
  app_->after = [&](const TransferCallbackMessage &m) {
    // The message is sent, not posted, so the dialog has handled the Cancel before the hook
    // returns.
    if (m.type == TRANSFER_MSG_END_OF_STREAM && app_->m_lstScanFile.size() == 1 && app_->Progress())
      SendMessageW(app_->Progress()->m_hWnd, WM_COMMAND, IDCANCEL, 0);  // the user's Cancel
  };
  ASSERT_TRUE(Run(Command(1, 1, 6, SAVE_TYPE_TIFF, 1, 0)));
  EXPECT_EQ(1u, install_.Saved().size());
  EXPECT_TRUE(messages_.Texts().empty());
  // The page stays and is opened as the settings ask.
  ASSERT_EQ(2u, Executed().size());
  // With one page finished, the job counts as a single image even though the feeder held three
  // sheets: image and folder both open. The image's name depends on the time, so only the folder
  // is compared.
  EXPECT_EQ(u"open|C:\\Scans\\", Executed()[1]);
}

TEST_F(PushJobTest, RefusedJobsStartNothing) {
  // Marker, resolution and colour refuse; so does the command's length.
  for (const std::vector<BYTE> &command :
       {std::vector<BYTE>{0x55, 1, 1, 6, 0, 0, 0}, Command(4, 1, 6, 0, 0, 0), Command(1, 3, 6, 0, 0, 0),
        std::vector<BYTE>{0x56, 1, 1, 6, 0, 0}}) {
    SCOPED_TRACE(command.size());
    EXPECT_FALSE(Run(command));
    EXPECT_EQ(nullptr, app_->m_scanUtility.ScanThread());
  }
  // The command itself is valid here, so the refusal comes from the missing device path. The
  // temporary vector lives until the call has returned.
  EXPECT_FALSE(app_->StartScanJob(nullptr, Command(1, 1, 6, 0, 0, 0).data(), 7));
  // A device path whose ANSI form does not fit is refused, not cut.
  std::u16string longPath(MAX_PATH, u'x');
  EXPECT_FALSE(app_->StartScanJob(longPath.c_str(), Command(1, 1, 6, 0, 0, 0).data(), 7));
  EXPECT_TRUE(install_.Saved().empty());
  EXPECT_TRUE(messages_.Texts().empty());

  // A save folder that does not exist: message 8016, no scan.
  install_.Settings(0, 1, u"C:\\Nowhere");
  // The same application is used without Fresh(), so this passes only if the settings file is read
  // when a job starts.
  EXPECT_FALSE(Run(Command(1, 1, 6, 0, 0, 0)));
  EXPECT_EQ(std::vector<std::u16string>{Text(8016)}, messages_.Texts());
}

class PushJobLowDiskTest : public PushJobTest {
 protected:
  // A 150-dpi gray card is about 531 by 325 pixels, some 172,000 bytes uncompressed, which is more
  // than the 100,000 bytes free.
  PushJobLowDiskTest() : PushJobTest({{"DiskFreeBytes", "100000"}}) {}
};

TEST_F(PushJobLowDiskTest, ShortDiskSpaceShowsItsMessage) {
  ASSERT_TRUE(Run(Command(1, 1, 6, SAVE_TYPE_TIFF, 0, 0)));
  EXPECT_EQ(std::vector<std::u16string>{Text(8019)}, messages_.Texts());
  EXPECT_TRUE(install_.Saved().empty());
}

// The zvr8N20 line: 8-byte commands, the driver's push sources, the end of its stack.
class PlatformCPushJobTest : public PushJobTest {
 protected:
  PlatformCPushJobTest() : PushJobTest({}, "zvr8N20") {}
};

TEST_F(PlatformCPushJobTest, MultiScanLeavesOnePdfOfTheStackAndNoMessage) {
  // Start-up must have recognised the installation by now, otherwise the 8-byte command below
  // would be refused.
  ASSERT_TRUE(g_bIsPlatformC);
  // Each next sheet takes a while: the job waits for it.
  install_.Scanner("feeder.sheets = 3\nfeeder.front = chart:color\ntiming.push_ms = 700\n");
  const std::vector<std::string> before = install_.Temporaries();
  ASSERT_TRUE(Run(CommandC(0, 2, 10, SAVE_TYPE_TIFF, 1)));  // a multi scan is always a PDF
  std::string name;
  ExpectColourA6Pdf(install_, before, &name);
  EXPECT_TRUE(messages_.Texts().empty());
}

TEST_F(PlatformCPushJobTest, SingleScanLeavesOneFileOfTheAskedType) {
  struct Case {
    const char *what, *scanner;
    int saveType;
    const char *extension;
    Chart chart;
  } cases[] = {
      {"TIFF from the feeder", "feeder.sheets = 2\nfeeder.front = chart:gray\n", SAVE_TYPE_TIFF, ".tif", Chart::GrayRamp},
      {"JPEG from the glass", "flatbed = chart:color\n", SAVE_TYPE_JPEG, ".jpg", Chart::Color},
      {"PDF from the feeder", "feeder.sheets = 3\nfeeder.front = chart:color\n", SAVE_TYPE_PDF, ".pdf", Chart::Color},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string &old : install_.Saved()) fs::remove(install_.SaveHost(old));
    install_.Scanner(c.scanner);
    Fresh();
    // The command's source byte is 0 in every case. Whether the page comes from feeder or glass
    // follows from the scanner's configuration, and sheets beyond the first must not add files or
    // pages.
    ASSERT_TRUE(Run(CommandC(1, 1, 6, c.saveType, 0)));
    std::vector<std::string> saved = install_.Saved();
    ASSERT_EQ(1u, saved.size());
    EXPECT_EQ(std::string("-001") + c.extension, saved[0].substr(saved[0].size() - 8));
    const std::string file = install_.SaveHost(saved[0]);
    const Raster want = Expected(c.chart, 1, 150, 1, kCardWidth, kCardHeight);
    Raster got;
    if (c.saveType == SAVE_TYPE_TIFF) {
      ASSERT_TRUE(ReadTiff(file, &got));
      EXPECT_TRUE(Same(want, got));
    } else if (c.saveType == SAVE_TYPE_JPEG) {
      ASSERT_TRUE(ReadJpeg(file, &got));
      EXPECT_LT(MeanDifference(want, got), 4.0);
    } else {
      EXPECT_EQ(0, QpdfCheck(file));
      EXPECT_EQ(1, PdfPages(file));
      EXPECT_LT(PdfPageDifference(file, 0, want), 6.0);
    }
  }
  EXPECT_TRUE(messages_.Texts().empty());
}

TEST_F(PlatformCPushJobTest, SevenByteCommandsAreRefused) {
  EXPECT_FALSE(Run(Command(1, 1, 6, SAVE_TYPE_TIFF, 0, 0)));
  EXPECT_EQ(nullptr, app_->m_scanUtility.ScanThread());
  EXPECT_TRUE(install_.Saved().empty());
  EXPECT_TRUE(messages_.Texts().empty());
}

TEST_F(PushJobTest, EightByteCommandsAreRefusedOffTheZvr8N20Line) {
  ASSERT_FALSE(g_bIsPlatformC);
  EXPECT_FALSE(Run(CommandC(1, 1, 6, SAVE_TYPE_TIFF, 0)));
  EXPECT_EQ(nullptr, app_->m_scanUtility.ScanThread());
  EXPECT_TRUE(install_.Saved().empty());
}

TEST_F(PushJobTest, OutputNamesAreTakenByCreatingTheFile) {
  // The counts include the terminator: 8 characters and 1 here, 9 and 1 below. One manager has the
  // folder without a trailing backslash and the other with it, yet both must produce the same form
  // of path.
  std::copy_n(u"C:\\Scans", 9, app_->m_szSaveFolder);
  app_->m_nSaveType = SAVE_TYPE_TIFF;
  // Two managers naming pages at once never share a name.
  std::vector<std::u16string> names[2];
  auto claim = [&](int who) {
    TestApp other;
    std::copy_n(u"C:\\Scans\\", 10, other.m_szSaveFolder);
    other.m_nSaveType = SAVE_TYPE_TIFF;
    for (int i = 0; i < 25; ++i) {
      WCHAR path[MAX_PATH];
      ASSERT_EQ(1, (who ? other : *app_).GetFilePathForScanhub(path));
      // Each thread appends only to its own list, so no lock is needed.
      names[who].push_back(path);
    }
  };
  std::thread a(claim, 0), b(claim, 1);
  a.join();
  b.join();
  std::set<std::u16string> all(names[0].begin(), names[0].end());
  all.insert(names[1].begin(), names[1].end());
  // The set drops duplicates, so two threads with 25 names each reach 50 only if no name was given
  // twice.
  EXPECT_EQ(50u, all.size());
  for (const auto &name : all) {
    EXPECT_EQ(u"C:\\Scans\\img-", name.substr(0, 13));
    EXPECT_EQ(u".tif", name.substr(name.size() - 4));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(name.c_str()));
  }
  WCHAR path[MAX_PATH];
  std::copy_n(u"C:\\Nowhere", 11, app_->m_szSaveFolder);
  EXPECT_EQ(-55, app_->GetFilePathForScanhub(path));
  // The buffer starts uninitialised, so an empty string shows that the failing call wrote the
  // terminator itself.
  EXPECT_EQ(u"", std::u16string(path));
}

}  // namespace

namespace {

TEST(PushJobStartTest, RestartRegistrationFollowsTheWindowsVersion) {
  struct Case {
    const char *major, *minor, *build;
    bool registered;
  } cases[] = {{"10", "0", "19045", true}, {"6", "0", "6000", true}, {"6", "0", "5999", false},
               {"6", "1", "7601", false}, {"5", "1", "2600", false}};
  // Each case needs its own root, because the Windows version is fixed when the root is built. The
  // table is no plain lower limit: 6.0 registers from build 6000 on, while 6.1 does not.
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.major) + "." + c.minor + "." + c.build);
    wintest::TestRoot root({{"OSMajor", c.major}, {"OSMinor", c.minor}, {"OSBuild", c.build}});
    scanhubtest::Installation install(root);
    // The registration belongs to the process, so one left by an earlier case would make a later
    // negative case fail.
    UnregisterApplicationRestart();
    CScanManagerApp app;
    ASSERT_TRUE(app.LoadResourceLibrary());
    app.StartServices();
    WCHAR line[32] = {};
    DWORD size = 32, flags = 0;
    HRESULT hr = GetApplicationRestartSettings(GetCurrentProcess(), line, &size, &flags);
    if (c.registered) {
      EXPECT_EQ(S_OK, hr);
      EXPECT_EQ(std::u16string(u"/RESTART"), line);
    } else {
      EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), hr);
    }
    app.ExitInstance();
  }
}

}  // namespace
