// The built data source through the Data Source Manager: open, negotiate, enable, disable, status,
// the busy mutex and the one-application gate.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "capability.h"
#include "scanprofile.h"
#include "twain_client.h"
#include "winplat/debug.h"
#include "wintest/test_root.h"

namespace {

using twaintest::Container;
using twaintest::TwainClient;

constexpr const WCHAR *kManager = u"C:\\App\\TWAINDSM.dll";

class DataSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winplat::SetDebugOutputCapture([this](const std::string &text) {
      std::lock_guard<std::mutex> guard(lock_);
      debug_ += text + "\n";
    });
    twaintest::InstallManager(root_, "App");
    twaintest::InstallBuilt(root_, "modules/zvr7T30Twain.ds", twaintest::SourceFolder() + "/R7T30/zvr7T30Twain.ds");
    std::ofstream(root_.HostPath("Windows/zvr7T30Twa.ini"), std::ios::binary)
        << "[TWAIN]\r\nFile Prefix=zvr7\r\nManufacturer=Vastel\r\nProduct Name(R7T30)=R7T30 Scanner\r\n";
  }
  void TearDown() override { winplat::SetDebugOutputCapture(nullptr); }
  void Open(TwainClient &client) {
    ASSERT_TRUE(client.Load(kManager));
    ASSERT_EQ(TWRC_SUCCESS, client.OpenDsm());
  }
  std::string Debug() {
    std::lock_guard<std::mutex> guard(lock_);
    return debug_;
  }
  static bool BusyMutexExists() {
    HANDLE h = OpenMutexW(READ_CONTROL, FALSE, TEXT("Global\\zvr7_sign"));
    if (h) CloseHandle(h);
    return h != nullptr;
  }

  wintest::TestRoot root_;
  std::mutex lock_;
  std::string debug_;
};

// What this process's own copy of the table answers.
TW_UINT16 Reference(TW_UINT16 msg, TW_UINT16 capId, const TW_IDENTITY &app, Container *out, TW_UINT16 *code) {
  TW_CAPABILITY cap{capId, TWON_DONTCARE16, nullptr};
  TW_UINT16 rc = HandleCapability(msg, &cap, &app, code);
  *out = Container();
  out->conType = TWON_DONTCARE16;
  HGLOBAL h = cap.hContainer;
  if (h) {
    twaintest::ReadContainer(cap.ConType, h, out);
    GlobalFree(h);
  }
  return rc;
}

TEST_F(DataSourceTest, OpensNegotiatesEnablesAndDisables) {
  TwainClient client;
  Open(client);
  ASSERT_EQ(TWRC_SUCCESS, client.OpenSource("R7T30 Scanner"));
  EXPECT_EQ(std::string("Vastel"), client.source().Manufacturer);
  EXPECT_EQ(1, client.source().ProtocolMajor);
  EXPECT_EQ(8, client.source().ProtocolMinor);

  InitCapabilities();
  std::vector<TW_UINT16> caps = {CAP_FEEDERENABLED, CAP_AUTOFEED, CAP_FEEDERLOADED};
  Container supported;
  ASSERT_EQ(TWRC_SUCCESS, client.GetCapability(MSG_GET, CAP_SUPPORTEDCAPS, &supported));
  for (const auto &item : supported.items)
    if (item.AsInt() != 0) caps.push_back(static_cast<TW_UINT16>(item.AsInt()));
  ASSERT_EQ(42u, caps.size());
  for (TW_UINT16 cap : caps) {
    SCOPED_TRACE(testing::Message() << "cap 0x" << std::hex << cap);
    for (TW_UINT16 msg : {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT, MSG_QUERYSUPPORT, MSG_RESET}) {
      SCOPED_TRACE(msg);
      Container got, want;
      TW_UINT16 wantCode = 0;
      TW_UINT16 wantRc = Reference(msg, cap, client.app(), &want, &wantCode);
      EXPECT_EQ(wantRc, client.GetCapability(msg, cap, &got));
      EXPECT_TRUE(want == got);
      EXPECT_EQ(wantCode, client.SourceCondition());
    }
    Container current;
    ASSERT_EQ(TWRC_SUCCESS, client.GetCapability(MSG_GETCURRENT, cap, &current));
    if (current.conType == TWON_ONEVALUE) {
      TW_UINT16 code = 0;
      HGLOBAL h = twaintest::BuildContainer(current);
      TW_CAPABILITY set{cap, TWON_ONEVALUE, h};
      TW_UINT16 wantRc = HandleCapability(MSG_SET, &set, &client.app(), &code);
      GlobalFree(h);
      EXPECT_EQ(wantRc, client.SetCapability(cap, current));
      EXPECT_EQ(code, client.SourceCondition());
    }
  }
  // A negotiated value sticks; one beyond the offered resolutions is refused.
  ASSERT_EQ(TWRC_SUCCESS, client.SetCapability(ICAP_XRESOLUTION, Container::OneValue(twaintest::Item::Fix(300))));
  EXPECT_EQ(TWRC_FAILURE, client.SetCapability(ICAP_XRESOLUTION, Container::OneValue(twaintest::Item::Fix(0))));
  EXPECT_EQ(TWCC_BADVALUE, client.SourceCondition());
  Container x;
  ASSERT_EQ(TWRC_SUCCESS, client.GetCapability(MSG_GETCURRENT, ICAP_XRESOLUTION, &x));
  EXPECT_DOUBLE_EQ(300, x.items.at(0).AsDouble());

  // Disabling before enabling is out of sequence.
  EXPECT_EQ(TWRC_FAILURE, client.Disable());
  EXPECT_EQ(TWCC_SEQERROR, client.SourceCondition());
  EXPECT_EQ(TWCC_SUCCESS, client.SourceCondition());

  EXPECT_FALSE(BusyMutexExists());
  ASSERT_EQ(TWRC_SUCCESS, client.Enable(TRUE));
  EXPECT_TRUE(BusyMutexExists());
  // The dialog is a window of the source's module, made from its template and shown.
  HWND dialog = FindWindowW(nullptr, TEXT("Test scan dialog"));
  ASSERT_NE(nullptr, dialog);
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(TWRC_SUCCESS, client.Enable(TRUE));  // again: no effect
  EXPECT_EQ(dialog, FindWindowW(nullptr, TEXT("Test scan dialog")));
  ASSERT_EQ(TWRC_SUCCESS, client.Disable());
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_FALSE(BusyMutexExists());

  // Without a user interface the scan starts at once and the transfer is announced.
  ASSERT_EQ(TWRC_SUCCESS, client.RegisterCallback());
  ASSERT_EQ(TWRC_SUCCESS, client.Enable(FALSE));
  EXPECT_TRUE(client.WaitForNotice(MSG_XFERREADY, 5000));
  ASSERT_EQ(TWRC_SUCCESS, client.Disable());
  ASSERT_EQ(TWRC_SUCCESS, client.CloseSource());
  ASSERT_EQ(TWRC_SUCCESS, client.CloseDsm());

  std::string debug = Debug();
  for (const char *trace : {"CTwainDsApp::DS_Entry: MSG -> DG = 1, DAT = 3, MSG = 1025",
                            "CTwainDsApp::DS_Entry: MSG <- DG = 1, DAT = 1, MSG = 1, CapId = 4376, twRc = 0",
                            "CDsAssistor::ConnectApp: DS -- ProductName:R7T30 Scanner, ProtocolMajor:1,ProtocolMinor:8",
                            "test dialog: create", "test dialog: scan", "out DisableDS"})
    EXPECT_NE(std::string::npos, debug.find(trace)) << trace;
}

TEST_F(DataSourceTest, ClosingTheDialogAsksToCloseTheSource) {
  TwainClient client;
  Open(client);
  ASSERT_EQ(TWRC_SUCCESS, client.OpenSource("R7T30 Scanner"));
  ASSERT_EQ(TWRC_SUCCESS, client.RegisterCallback());
  ASSERT_EQ(TWRC_SUCCESS, client.Enable(TRUE));
  HWND dialog = FindWindowW(nullptr, TEXT("Test scan dialog"));
  ASSERT_NE(nullptr, dialog);
  // The host's thread delivers the click, outside any call into the source.
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
  EXPECT_TRUE(client.WaitForNotice(MSG_CLOSEDSREQ, 5000));
  EXPECT_NE(std::string::npos, Debug().find("test dialog: cancel (stand-in scan dialog)"));
  ASSERT_EQ(TWRC_SUCCESS, client.Disable());
  ASSERT_EQ(TWRC_SUCCESS, client.CloseSource());
}

TEST_F(DataSourceTest, ApplicationModeKeepsOneDialog) {
  TwainClient client;
  Open(client);
  ASSERT_EQ(TWRC_SUCCESS, client.OpenSource("R7T30 Scanner"));
  ASSERT_EQ(TWRC_SUCCESS, client.SetCapability(CAP_APPMODE, Container::OneValue(twaintest::Item::Int(TWTY_BOOL, 1))));
  ASSERT_EQ(TWRC_SUCCESS, client.Enable(TRUE));
  HWND first = FindWindowW(nullptr, TEXT("Test scan dialog"));
  ASSERT_NE(nullptr, first);
  // Disabling keeps the dialog in application mode; enabling again replaces it.
  ASSERT_EQ(TWRC_SUCCESS, client.Disable());
  EXPECT_TRUE(IsWindow(first));
  ASSERT_EQ(TWRC_SUCCESS, client.Enable(TRUE));
  HWND second = FindWindowW(nullptr, TEXT("Test scan dialog"));
  ASSERT_NE(nullptr, second);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_TRUE(IsWindowVisible(second));
  ASSERT_EQ(TWRC_SUCCESS, client.Disable());
  ASSERT_EQ(TWRC_SUCCESS, client.SetCapability(CAP_APPMODE, Container::OneValue(twaintest::Item::Int(TWTY_BOOL, 0))));
  ASSERT_EQ(TWRC_SUCCESS, client.CloseSource());
}

TEST_F(DataSourceTest, BusySourceAndSecondApplicationAreRefused) {
  TwainClient first;
  Open(first);
  HANDLE busy = CreateMutexW(nullptr, FALSE, TEXT("Global\\zvr7_sign"));
  ASSERT_NE(nullptr, busy);
  EXPECT_EQ(TWRC_FAILURE, first.OpenSource("R7T30 Scanner"));
  CloseHandle(busy);
  ASSERT_EQ(TWRC_SUCCESS, first.OpenSource("R7T30 Scanner"));
  EXPECT_NE(std::string::npos, Debug().find("==== enableDS =====OpenMutex  :true "));

  // The source answers only the application connected to it.
  TW_IDENTITY stranger = first.app();
  stranger.Id = first.app().Id + 100;
  TW_STATUS status{};
  EXPECT_EQ(TWRC_FAILURE,
            first.entry()(&stranger, &first.source(), DG_CONTROL, DAT_STATUS, MSG_GET, reinterpret_cast<TW_MEMREF>(&status)));
  EXPECT_EQ(TWRC_SUCCESS, first.ToSource(DG_CONTROL, DAT_STATUS, MSG_GET, &status));
  // A window event is never the source's.
  TW_EVENT event{nullptr, MSG_XFERREADY};
  EXPECT_EQ(TWRC_NOTDSEVENT, first.ToSource(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event));
  // Triplets without a handler, or without their data.
  EXPECT_EQ(TWRC_FAILURE, first.ToSource(DG_CONTROL, DAT_PARENT, MSG_GET, &status));
  EXPECT_EQ(TWRC_FAILURE, first.ToSource(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, nullptr));
  EXPECT_EQ(TWCC_BADVALUE, first.SourceCondition());
  EXPECT_EQ(TWRC_FAILURE, first.ToSource(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDSUIONLY, &status));
  EXPECT_EQ(TWCC_BADPROTOCOL, first.SourceCondition());
}

TEST_F(DataSourceTest, NoDialogMeansEnablingFails) {
  SetEnvironmentVariableW(TEXT("TESTDS_NO_DIALOG"), TEXT("1"));
  TwainClient client;
  Open(client);
  ASSERT_EQ(TWRC_SUCCESS, client.OpenSource("R7T30 Scanner"));
  EXPECT_EQ(TWRC_FAILURE, client.Enable(TRUE));
  EXPECT_EQ(TWCC_LOWMEMORY, client.SourceCondition());
  EXPECT_EQ(TWRC_FAILURE, client.Enable(FALSE));
  EXPECT_EQ(TWCC_LOWMEMORY, client.SourceCondition());
  EXPECT_EQ(TWRC_SUCCESS, client.CloseSource());
  EXPECT_FALSE(BusyMutexExists());
  SetEnvironmentVariableW(TEXT("TESTDS_NO_DIALOG"), nullptr);
}

// busyholder.exe started as the root user's colleague "Bob"; its exit code when it ends.
class BusyHolder {
 public:
  explicit BusyHolder(const wintest::TestRoot &root, bool plain = false) : root_(root) {
    std::filesystem::remove(root_.HostPath("done.txt"));
    setenv("WINUSER", "Bob", 1);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::u16string commandLine = u"C:\\App\\busyholder.exe zvr7 C:\\done.txt";
    if (plain) commandLine += u" plain";
    started_ = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_);
    unsetenv("WINUSER");
  }
  ~BusyHolder() {
    if (!started_) return;
    Finish();
    CloseHandle(pi_.hProcess);
    CloseHandle(pi_.hThread);
  }
  bool started() const { return started_; }
  DWORD Finish() {
    std::ofstream(root_.HostPath("done.txt")) << "done";
    WaitForSingleObject(pi_.hProcess, 20000);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(pi_.hProcess, &code);
    return code;
  }

 private:
  const wintest::TestRoot &root_;
  PROCESS_INFORMATION pi_{};
  BOOL started_ = FALSE;
};

TEST_F(DataSourceTest, AnotherUsersBusySourceCanOnlyBeSeen) {
  twaintest::InstallBuilt(root_, "modules/busyholder.exe", "App/busyholder.exe");
  {
    BusyHolder bob(root_);
    ASSERT_TRUE(bob.started());
    for (int i = 0; i < 2000 && !BusyMutexExists(); ++i) Sleep(10);
    ASSERT_TRUE(DsBusyMutex_Exists(u"zvr7"));
    TwainClient client;
    Open(client);
    EXPECT_EQ(TWRC_FAILURE, client.OpenSource("R7T30 Scanner"));
    // Nothing beyond its existence: it can be neither taken, released nor made again.
    for (DWORD access : {static_cast<DWORD>(MUTEX_ALL_ACCESS), static_cast<DWORD>(MUTEX_MODIFY_STATE),
                         static_cast<DWORD>(WRITE_DAC)}) {
      SetLastError(0xdeadbeef);
      EXPECT_EQ(nullptr, OpenMutexW(access, FALSE, u"Global\\zvr7_sign")) << access;
      EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    }
    SetLastError(0xdeadbeef);
    EXPECT_EQ(nullptr, CreateMutexW(nullptr, FALSE, u"Global\\zvr7_sign"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    bool existed = false;
    EXPECT_EQ(nullptr, DsBusyMutex_Create(u"zvr7", &existed));
    EXPECT_TRUE(existed);
    EXPECT_EQ(0u, bob.Finish());
    EXPECT_FALSE(BusyMutexExists());
    ASSERT_EQ(TWRC_SUCCESS, client.OpenSource("R7T30 Scanner"));

    // Enabled here, the source is busy for Bob too, who cannot take the mutex over.
    ASSERT_EQ(TWRC_SUCCESS, client.Enable(TRUE));
    BusyHolder late(root_);
    ASSERT_TRUE(late.started());
    EXPECT_EQ(1u, late.Finish());
    ASSERT_EQ(TWRC_SUCCESS, client.Disable());
    EXPECT_FALSE(BusyMutexExists());
    ASSERT_EQ(TWRC_SUCCESS, client.CloseSource());
  }
  // A busy mutex that refuses this user even the look at it still makes the source busy.
  BusyHolder plain(root_, true);
  ASSERT_TRUE(plain.started());
  for (int i = 0; i < 2000 && !DsBusyMutex_Exists(u"zvr7"); ++i) Sleep(10);
  EXPECT_FALSE(BusyMutexExists());  // not even READ_CONTROL
  TwainClient client;
  Open(client);
  EXPECT_EQ(TWRC_FAILURE, client.OpenSource("R7T30 Scanner"));
  EXPECT_EQ(0u, plain.Finish());
  EXPECT_EQ(TWRC_SUCCESS, client.OpenSource("R7T30 Scanner"));
  EXPECT_EQ(TWRC_SUCCESS, client.CloseSource());
}

}  // namespace
