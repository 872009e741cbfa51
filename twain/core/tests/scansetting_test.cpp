// The scan-setting store: names, the current setting, the version check and damaged records.
#include <cstring>

#include "cfgobjfile.h"
#include "ds_fixture.h"
#include "dsglobals.h"
#include "scansetting.h"
#include "shlobj.h"

namespace {

using WString = std::basic_string<WCHAR>;

class ScanSettingTest : public dstest::DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    g_bAppMode = 0;
    ASSERT_EQ(1, InitSettingsFile());
  }
  static ScanSetting Sample(int seed) {
    ScanSetting s = DefaultScanSetting();
    s.connection = 2;
    strcpy(s.host, "192.168.7.20");
    s.source = 1;
    s.colourMode = 1;
    s.resolution = 3;
    s.size = 6;
    s.brightness[2] = -seed;
    s.rotation = 3;
    s.unit = 1;
    return s;
  }
  static WString Path() {
    WCHAR path[MAX_PATH];
    GetSettingsFilePath(path);
    return path;
  }
  static std::vector<WString> Names() {
    WCHAR names[16][128];
    int n = GetSavedSettingNames(names, 16);
    return std::vector<WString>(names, names + n);
  }
  // Runs |edit| on the settings file's tree and saves it.
  template <typename F>
  static void Edit(F edit) {
    CfgObjFile *file = CfgFile_Load(Path().c_str(), "1.0.3");
    ASSERT_NE(nullptr, file);
    edit(file->root);
    ASSERT_TRUE(CfgFile_Save(file));
    CfgFile_Free(file);
  }
};

TEST_F(ScanSettingTest, FileLiesInTheSettingPathWithItsTree) {
  WCHAR appData[MAX_PATH];
  ASSERT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData));
  EXPECT_EQ(WString(appData) + TEXT("\\Vastel\\Scan\\settings.dat"), Path());
  CfgObjFile *file = CfgFile_Load(Path().c_str(), "x");
  ASSERT_NE(nullptr, file);
  CfgFileHlper h;
  CfgObj *param = h.GetObj(file->root, TEXT("ScanParam"), true);
  ASSERT_NE(nullptr, param);
  WCHAR names[4][128];
  ASSERT_EQ(3, h.GetChildNames(param, names, 4));
  EXPECT_EQ(WString(TEXT("savesetting")), names[0]);
  EXPECT_EQ(WString(TEXT("cursetting")), names[1]);
  EXPECT_EQ(WString(TEXT("cuspapersetting")), names[2]);
  EXPECT_STREQ("1.0.3", reinterpret_cast<char *>(h.GetObj(file->root, TEXT("version"), true)->payload));
  CfgFile_Free(file);
  EXPECT_NE(std::string::npos, Debug().find("settings.dat"));
}

TEST_F(ScanSettingTest, NamedSettingsRoundTrip) {
  ScanSetting a = Sample(1), b = Sample(2), out{};
  WString name40(40, 'n'), name41(41, 'n');
  EXPECT_EQ(1, SaveNamedSetting(TEXT("Office"), &a));
  EXPECT_EQ(1, SaveNamedSetting(name40.c_str(), &b));
  EXPECT_EQ(0, SaveNamedSetting(name41.c_str(), &b));
  EXPECT_EQ(0, LoadNamedSetting(name41.c_str(), &out));
  EXPECT_EQ(1, SaveNamedSetting(TEXT("Photo \u00e9t\u00e9"), &b));
  // Saving a name again moves it to the end.
  EXPECT_EQ(1, SaveNamedSetting(TEXT("Office"), &b));
  EXPECT_EQ((std::vector<WString>{name40, TEXT("Photo \u00e9t\u00e9"), TEXT("Office")}), Names());
  EXPECT_EQ(3, GetSavedSettingNames(nullptr, 0));
  ASSERT_EQ(1, LoadNamedSetting(TEXT("Office"), &out));
  EXPECT_EQ(0, memcmp(&b, &out, sizeof out));
  EXPECT_EQ(0, LoadNamedSetting(TEXT("office"), &out));
  EXPECT_EQ(0, LoadNamedSetting(TEXT("Office"), nullptr));
  EXPECT_EQ(1, DeleteNamedSetting(TEXT("Office")));
  EXPECT_EQ(0, DeleteNamedSetting(TEXT("Office")));
  EXPECT_EQ(2, GetSavedSettingNames(nullptr, 0));
  // A name the file could not carry is refused.
  EXPECT_EQ(0, SaveNamedSetting(TEXT("A,B"), &a));

  ScanSetting cur = Sample(3);
  WCHAR curName[128];
  EXPECT_EQ(0, LoadCurrentSetting(&out, curName));
  EXPECT_EQ(1, SaveCurrentSetting(TEXT("Last"), &a));
  EXPECT_EQ(1, SaveCurrentSetting(TEXT("Now"), &cur));
  ASSERT_EQ(1, LoadCurrentSetting(&out, curName));
  EXPECT_EQ(WString(TEXT("Now")), curName);
  EXPECT_EQ(0, memcmp(&cur, &out, sizeof out));
  EXPECT_EQ(0, LoadCurrentSetting(&out, nullptr));
}

TEST_F(ScanSettingTest, DamagedRecordsAreRefusedOrMended) {
  ScanSetting good = Sample(1);
  ASSERT_EQ(1, SaveNamedSetting(TEXT("good"), &good));
  ScanSetting wild;
  memset(&wild, 'z', sizeof wild);  // no terminators, every index out of range
  Edit([&](CfgObj *root) {
    CfgFileHlper h;
    CfgObj *param = h.GetObj(root, TEXT("ScanParam"), true);
    CfgObj *saved = h.GetObj(param, TEXT("savesetting"), true);
    ASSERT_NE(nullptr, h.AddObj(saved, TEXT("short"), "binary", &good, 603));
    ASSERT_NE(nullptr, h.AddObj(saved, TEXT("wild"), "binary", &wild, sizeof wild));
    ASSERT_NE(nullptr, h.AddObj(h.GetObj(param, TEXT("cursetting"), true), TEXT("cur"), "binary", &good, 603));
  });
  EXPECT_EQ(3, GetSavedSettingNames(nullptr, 0));
  ScanSetting out;
  WCHAR name[128];
  EXPECT_EQ(0, LoadNamedSetting(TEXT("short"), &out));
  EXPECT_EQ(0, LoadCurrentSetting(&out, name));
  ASSERT_EQ(1, LoadNamedSetting(TEXT("wild"), &out));
  EXPECT_EQ(255u, strnlen(out.address, sizeof out.address));
  EXPECT_EQ(255u, strnlen(out.host, sizeof out.host));
  const ScanSetting d = DefaultScanSetting();
  EXPECT_EQ(d.connection, out.connection);
  EXPECT_EQ(d.source, out.source);
  EXPECT_EQ(d.colourMode, out.colourMode);
  EXPECT_EQ(d.resolution, out.resolution);
  EXPECT_EQ(d.size, out.size);
  EXPECT_EQ(d.rotation, out.rotation);
  EXPECT_EQ(d.unit, out.unit);
  EXPECT_EQ(wild.gamma, out.gamma);  // no table behind it
  // The size index follows the source's list: 6 is within the feeder's, not the flatbed's.
  ScanSetting s = Sample(1);
  s.source = 0;
  ValidateScanSetting(&s);
  EXPECT_EQ(0, s.size);
}

TEST_F(ScanSettingTest, AnotherVersionEmptiesTheFile) {
  ScanSetting a = Sample(1);
  ASSERT_EQ(1, SaveNamedSetting(TEXT("kept"), &a));
  ASSERT_EQ(1, InitSettingsFile());
  EXPECT_EQ(1, GetSavedSettingNames(nullptr, 0));
  WriteIni("[TWAIN]\r\nVersion=1.0.4\r\nSetting Folder=\\Vastel\\\r\nSetting Path=\\Vastel\\Scan\\\r\n");
  ASSERT_EQ(1, InitSettingsFile());
  EXPECT_EQ(0, GetSavedSettingNames(nullptr, 0));
  ScanSetting out;
  EXPECT_EQ(0, LoadNamedSetting(TEXT("kept"), &out));
}

TEST_F(ScanSettingTest, ApplicationModeUsesItsOwnFile) {
  ScanSetting a = Sample(1);
  ASSERT_EQ(1, SaveNamedSetting(TEXT("normal"), &a));
  g_bAppMode = 1;
  EXPECT_EQ(TEXT("APPsettings.dat"), Path().substr(Path().size() - 15));
  ASSERT_EQ(1, InitSettingsFile());
  EXPECT_EQ(0, GetSavedSettingNames(nullptr, 0));
  ASSERT_EQ(1, SaveNamedSetting(TEXT("app"), &a));
  g_bAppMode = 0;
  EXPECT_EQ(std::vector<WString>{TEXT("normal")}, Names());
}

}  // namespace
