// The entry and the context in this process: gates, state moves, refusals, host classification.
#include <cstring>

#include "capability.h"
#include "ds_fixture.h"
#include "dsglobals.h"
#include "msglib.h"

namespace {

class EntryTest : public dstest::DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    ASSERT_TRUE(theApp.InitInstance());
    app_.Id = 5;
    app_.ProtocolMajor = 2;
    app_.ProtocolMinor = 4;
    memset(app_.ProductName, 'A', sizeof app_.ProductName);  // not terminated
  }
  void TearDown() override {
    delete theApp.m_pDS;
    theApp.m_pDS = nullptr;
    DsTest::TearDown();
  }
  TW_UINT16 Call(pTW_IDENTITY origin, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    return theApp.DS_Entry(origin, DG_CONTROL, dat, msg, data);
  }
  TW_UINT16 Status(pTW_IDENTITY origin) {
    TW_STATUS s{0xFFFF, 0xFFFF};
    return Call(origin, DAT_STATUS, MSG_GET, &s) == TWRC_SUCCESS ? s.ConditionCode : 0xFFFF;
  }
  TW_IDENTITY app_{};
  TW_IDENTITY source_{};
};

TEST_F(EntryTest, OpenRefusesMissingDataAndKeepsTheState) {
  EXPECT_EQ(300, g_pDsAssistor->GetState());
  EXPECT_EQ(TWRC_FAILURE, Call(nullptr, DAT_IDENTITY, MSG_OPENDS, &source_));
  EXPECT_EQ(TWCC_BADVALUE, Status(&app_));
  EXPECT_EQ(TWRC_FAILURE, Call(&app_, DAT_IDENTITY, MSG_OPENDS, nullptr));
  EXPECT_EQ(300, g_pDsAssistor->GetState());
  EXPECT_EQ(0u, g_pDsAssistor->GetAppId());
  // Closed: no capability is known (and with no application connected, its protocol reads as
  // 0.0, so the code is the old applications' one).
  TW_CAPABILITY cap{ICAP_UNITS, TWON_DONTCARE16, nullptr};
  EXPECT_EQ(TWRC_FAILURE, Call(&app_, DAT_CAPABILITY, MSG_GET, &cap));
  EXPECT_EQ(TWCC_BADCAP, Status(&app_));
  // Enabling a closed source makes no busy mutex.
  TW_USERINTERFACE ui{TRUE, FALSE, nullptr};
  EXPECT_EQ(TWRC_SUCCESS, Call(&app_, DAT_USERINTERFACE, MSG_ENABLEDS, &ui));
  EXPECT_FALSE(g_pDsAssistor->HoldsBusyMutex());

  source_.Id = 9;
  strcpy(source_.ProductName, "R7T30 Scanner");
  source_.ProtocolMajor = 1;
  source_.ProtocolMinor = 8;
  ASSERT_EQ(TWRC_SUCCESS, Call(&app_, DAT_IDENTITY, MSG_OPENDS, &source_));
  EXPECT_EQ(400, g_pDsAssistor->GetState());
  EXPECT_NE(std::string::npos, Debug().find("AP -- ProductName:" + std::string(33, 'A') + ", ProtocolMajor:2"));
  EXPECT_EQ(TWRC_FAILURE, Call(&app_, DAT_IDENTITY, MSG_OPENDS, &source_));
  EXPECT_EQ(TWCC_SEQERROR, Status(&app_));
  // Another application, or none, is refused while one is connected, without a code.
  TW_IDENTITY other = app_;
  other.Id = 6;
  EXPECT_EQ(TWRC_FAILURE, Call(&other, DAT_STATUS, MSG_GET, nullptr));
  EXPECT_EQ(TWRC_FAILURE, Call(&other, DAT_IDENTITY, MSG_OPENDS, &source_));
  EXPECT_EQ(400, g_pDsAssistor->GetState());
  EXPECT_EQ(5u, g_pDsAssistor->GetAppId());
  TW_EVENT event{nullptr, MSG_XFERREADY};
  EXPECT_EQ(TWRC_FAILURE, Call(nullptr, DAT_EVENT, MSG_PROCESSEVENT, &event));
  EXPECT_EQ(TWRC_NOTDSEVENT, Call(&app_, DAT_EVENT, MSG_PROCESSEVENT, &event));
  EXPECT_EQ(MSG_NULL, event.TWMessage);
  EXPECT_EQ(TWRC_FAILURE, Call(&app_, DAT_PARENT, MSG_OPENDSM, nullptr));
  EXPECT_EQ(TWCC_SUCCESS, Status(&app_));  // no handler, no code
  EXPECT_EQ(TWRC_FAILURE, Call(&app_, DAT_IDENTITY, MSG_GET, nullptr));
  EXPECT_EQ(TWCC_BADVALUE, Status(&app_));
  EXPECT_EQ(TWRC_FAILURE, Call(&app_, DAT_STATUS, MSG_GET, nullptr));

  // Enabling without any scan dialog: the Part's low-memory answer, the state stays.
  EXPECT_EQ(TWRC_FAILURE, Call(&app_, DAT_USERINTERFACE, MSG_ENABLEDS, &ui));
  EXPECT_EQ(TWCC_LOWMEMORY, Status(&app_));
  EXPECT_EQ(400, g_pDsAssistor->GetState());
  EXPECT_TRUE(g_pDsAssistor->HoldsBusyMutex());
  ASSERT_EQ(TWRC_SUCCESS, Call(&app_, DAT_IDENTITY, MSG_CLOSEDS, &source_));
  EXPECT_FALSE(g_pDsAssistor->HoldsBusyMutex());
  EXPECT_EQ(300, g_pDsAssistor->GetState());
  EXPECT_EQ(0u, g_pDsAssistor->GetAppId());
  // The notices need the manager, which this root does not have.
  g_pDsAssistor->NotifyXferReady();
  EXPECT_NE(std::string::npos, Debug().find("notice 257 not delivered"));
}

TEST(HostTest, ClassificationByExecutableName) {
  static const struct {
    LPCWSTR path;
    int office, align4, msScan, photoshop, notCS4, cs2, iedit, ieditOld;
  } cases[] = {
      {TEXT("C:\\Office\\winword.exe"), 1, 1, 0, 0, 0, 0, 0, 0},
      {TEXT("C:\\Office\\ONENOTE.EXE"), 1, 0, 0, 0, 0, 0, 0, 0},
      {TEXT("C:\\Windows\\MsPScan.exe"), 0, 0, 1, 0, 0, 0, 0, 0},
      {TEXT("C:\\Adobe\\Photoshop CS2\\Photoshop.exe"), 0, 0, 0, 1, 1, 1, 0, 0},
      {TEXT("C:\\Adobe\\Photoshop CS4\\Photoshop.exe"), 0, 0, 0, 1, 0, 0, 0, 0},
      {TEXT("C:\\ACDSee\\ACDSee10.exe"), 0, 1, 0, 0, 0, 0, 0, 0},
      {TEXT("C:\\Imaging\\iedit_.dat"), 0, 0, 0, 0, 0, 0, 1, 0},
      {TEXT("C:\\Imaging\\IEDIT_.EXE"), 0, 0, 0, 0, 0, 0, 0, 1},
      {TEXT("C:\\App\\scan.exe"), 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(HostExeName(c.path)));
    g_bHostOffice = 0;
    ClassifyHost(c.path);
    EXPECT_EQ(c.office, g_bHostOffice);
    EXPECT_EQ(c.align4, g_bHostAlignWidth4);
    EXPECT_EQ(c.msScan, g_bHostMsScan);
    EXPECT_EQ(c.photoshop, g_bHostPhotoshop);
    EXPECT_EQ(c.notCS4, g_bHostPhotoshopNotCS4);
    EXPECT_EQ(c.cs2, g_bHostPhotoshopCS2);
    EXPECT_EQ(c.iedit, g_bHostIEdit);
    EXPECT_EQ(c.ieditOld, g_bHostIEditOld);
  }
  // Acrobat and the TWAIN client flags are only ever set.
  ClassifyHost(TEXT("C:\\A\\Acrobat.exe"));
  ClassifyHost(TEXT("C:\\A\\other.exe"));
  EXPECT_EQ(1, g_bHostAcrobat);
}

TEST(HostTest, OfficeScanRegistryMarksThisSource) {
  wintest::TestRoot root;
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, TEXT("Software\\Microsoft\\Office\\11.0\\Common\\Scan"),
                                           0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  auto SetText = [&](LPCWSTR name, LPCWSTR text) {
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text),
                   static_cast<DWORD>((lstrlenW(text) + 1) * sizeof(WCHAR)));
  };
  SetText(TEXT("DEVICE0"), TEXT("Other Scanner"));
  SetText(TEXT("DEVICE1"), TEXT("R7T30 Scanner"));
  auto Flags = [&](LPCWSTR name) {
    DWORD value = 0, size = sizeof value;
    return RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE *>(&value), &size) == ERROR_SUCCESS
               ? static_cast<int>(value)
               : -1;
  };
  FixOfficeScanRegistry(TEXT("C:\\Office\\ONENOTE.EXE"), TEXT("R7T30 Scanner"));
  EXPECT_EQ(-1, Flags(TEXT("FLAGS1")));
  g_bHostOffice = 0;
  FixOfficeScanRegistry(TEXT("C:\\Office\\EXCEL.EXE"), TEXT("R7T30 Scanner"));
  EXPECT_EQ(1, g_bHostOffice);
  EXPECT_EQ(-1, Flags(TEXT("FLAGS0")));
  EXPECT_EQ(15, Flags(TEXT("FLAGS1")));
  RegCloseKey(key);
}

}  // namespace
