// The built data source through the Data Source Manager: open, negotiate, enable, disable, status,
// the busy mutex and the one-application gate.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "capability.h"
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

}  // namespace
