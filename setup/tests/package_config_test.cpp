// The package's own SetupCFG.xml, read through every accessor the installer uses, against the
// rules its readers rely on: chains, keys, bitness texts, folder names and the discovery strings.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device_replies.h"
#include "net_packets.h"
#include "net_search.h"
#include "product_key.h"
#include "setup_config.h"
#include "test_programs.h"
#include "wintest/test_root.h"

namespace {

const WCHAR *const kLanguages[] = {
    TEXT("Simplified_Chinese"), TEXT("Traditional_Chinese"), TEXT("English"), TEXT("Russian"), TEXT("Japanese"),
    TEXT("Arabic"),  TEXT("French"),  TEXT("Italian"), TEXT("Spanish"), TEXT("Norwegian"), TEXT("Swedish"),
    TEXT("Hebrew"),  TEXT("German"),  TEXT("Turkish"),
};

bool HasBlank(WideView text) { return text.find_first_of(TEXT(" \t")) != WideView::npos; }

class PackageConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setuptest::CopyHostFile(wintest::BuildPath("stage/package/SetupCFG.xml"), root_.HostPath("Package/SetupCFG.xml"));
    ASSERT_TRUE(LoadSetupConfigFile(TEXT("C:\\Package\\SetupCFG.xml")));
    ASSERT_TRUE(GetCfgListByPath(TEXT("/SERTUP_INFO/MODEL/Model_Info"), TEXT("type"), models_));
    ASSERT_FALSE(models_.empty());
  }
  WideString Text(LPCWSTR query) {
    WideString out;
    EXPECT_TRUE(GetCfgText(query, out));
    return out;
  }
  WideString Keyed(LPCWSTR query, const WideString &key) {
    WideString out;
    EXPECT_TRUE(GetCfgTextByKey(query, key.c_str(), out)) << NarrowUtf8(query) << " has no entry " << NarrowUtf8(key);
    return out;
  }
  wintest::TestRoot root_;
  CfgList models_;
};

TEST_F(PackageConfigTest, ModelsAndTheirDeviceIdentities) {
  EXPECT_FALSE(Text(TEXT("/SERTUP_INFO/Headingline/Content")).empty());
  EXPECT_EQ(WideString(TEXT("1")), Text(TEXT("/SERTUP_INFO/MultiFunc/Type")));
  EXPECT_EQ(models_[0].text, Text(TEXT("/SERTUP_INFO/MODEL/Model_Info")));
  for (const CfgItem &model : models_) {
    SCOPED_TRACE(NarrowUtf8(model.text));
    // The chosen model's field holds 199 characters; its name is a registry key name too.
    EXPECT_FALSE(model.text.empty());
    EXPECT_LE(model.text.size(), 199u);
    EXPECT_EQ(WideString::npos, model.text.find_first_of(TEXT("\\/")));
    EXPECT_FALSE(model.value.empty());
    EXPECT_FALSE(Keyed(TEXT("/SERTUP_INFO/KEYTYPE/Typename"), model.text).empty());
    EXPECT_FALSE(Keyed(TEXT("/SERTUP_INFO/USB/USB_Info"), model.text).empty());
    EXPECT_FALSE(Keyed(TEXT("/SERTUP_INFO/DEVICEFLAG/Flag"), model.text).empty());
    EXPECT_FALSE(Keyed(TEXT("/SERTUP_INFO/EWSHID/EWSHIDINFO"), model.text).empty());
    EXPECT_FALSE(Keyed(TEXT("/SERTUP_INFO/ScannerHID/ScannerInfo"), model.text).empty());
    EXPECT_FALSE(Keyed(TEXT("/SERTUP_INFO/SCANNERMENT/Element"), model.text).empty());
    EXPECT_FALSE(Keyed(TEXT("/SERTUP_INFO/SCINF/InfPath"), model.text).empty());
    Keyed(TEXT("/SERTUP_INFO/FaxName/FaxModel"), model.text);  // empty: no fax
    Keyed(TEXT("/SERTUP_INFO/FaxHID/FaxInfo"), model.text);
    CfgList hardware;
    ASSERT_TRUE(GetCfgListByKey(TEXT("/SERTUP_INFO/Hardware/Hardware_Info"), model.text.c_str(), hardware));
    EXPECT_FALSE(hardware.empty());
    CfgList twainFolders;
    ASSERT_TRUE(GetCfgListByKey(TEXT("SERTUP_INFO/TwainFile/DstName"), model.text.c_str(), twainFolders));
    ASSERT_FALSE(twainFolders.empty());
    for (const CfgItem &folder : twainFolders) {
      EXPECT_EQ(TEXT('\\'), folder.text.front());
      EXPECT_EQ(TEXT('\\'), folder.text.back());
    }
  }
}

TEST_F(PackageConfigTest, DiscoveryFindsTheDeviceOfEachModelOnly) {
  EXPECT_TRUE(IsUsableSnmpCommunity(NarrowUtf8(Text(TEXT("/SERTUP_INFO/NETPLATFORM/Community")))));
  EXPECT_FALSE(Text(TEXT("/SERTUP_INFO/NETPLATFORM/Nettype")).empty());
  for (const CfgItem &model : models_) {
    SCOPED_TRACE(NarrowUtf8(model.text));
    WideString mdl = Keyed(TEXT("/SERTUP_INFO/NETMDL/MDL"), model.text);
    ASSERT_FALSE(mdl.empty());
    // SLP values are read from a 32-byte window; the sysName test looks at the reply's last
    // model-length bytes.
    EXPECT_LE(mdl.size(), 31u);
    EXPECT_LE(mdl.size(), model.text.size());
    EXPECT_EQ(WideString::npos, mdl.find_first_of(TEXT(";)")));

    netdevice::DeviceIdentity device;
    device.mdl = NarrowUtf8(mdl);
    device.sysName = NarrowUtf8(model.text);
    device.address = "fd00::20";
    netdevice::Bytes slp = netdevice::BuildSlpAttrReply(0x31CC, "en", netdevice::SlpAttributeList(device));
    std::string printerName, address;
    std::string_view attributes;
    EXPECT_TRUE(AcceptSlpReply(slp.data(), slp.size(), kMinSlpReplyV4, mdl, &printerName, &attributes));
    EXPECT_TRUE(SlpFindAddress(attributes, &address));
    netdevice::Bytes sysName = netdevice::AnswerSnmp(device, {"public", 0, netdevice::kSysNameOid});
    EXPECT_TRUE(AcceptSysNameReply(sysName.data(), sysName.size(), "public", model.text.size(), device.mdl));

    netdevice::DeviceIdentity other = device;
    other.mdl = "lumora 2K10";
    other.sysName = "TAMREL QUIVENT lumora 2K10";
    slp = netdevice::BuildSlpAttrReply(0x31CC, "en", netdevice::SlpAttributeList(other));
    EXPECT_FALSE(AcceptSlpReply(slp.data(), slp.size(), kMinSlpReplyV4, mdl, &printerName, &attributes));
    sysName = netdevice::AnswerSnmp(other, {"public", 0, netdevice::kSysNameOid});
    EXPECT_FALSE(AcceptSysNameReply(sysName.data(), sysName.size(), "public", model.text.size(), device.mdl));
  }
}

TEST_F(PackageConfigTest, FoldersAndTheUninstallerNeedNoQuotes) {
  CfgList levels;
  ASSERT_TRUE(GetCfgListByPath(TEXT("/SERTUP_INFO/CreateFolder/Folder/Dir"), nullptr, levels));
  ASSERT_EQ(2u, levels.size());
  for (const CfgItem &level : levels) {
    EXPECT_FALSE(level.text.empty());
    EXPECT_FALSE(HasBlank(level.text));
    EXPECT_EQ(WideString::npos, level.text.find_first_of(TEXT("\\/:*?\"<>|")));
  }
  WideString uisname = Text(TEXT("/SERTUP_INFO/CreateFolder/uisname"));
  WideString uisexe = Text(TEXT("/SERTUP_INFO/CreateFolder/uisexe"));
  EXPECT_FALSE(uisname.empty());
  EXPECT_FALSE(HasBlank(uisname));
  EXPECT_NE(WideString::npos, uisexe.find(TEXT("%Systembit%")));
  EXPECT_NE(WideString::npos, ReplaceSystembit(uisexe).find(kSystembit));
  EXPECT_FALSE(HasBlank(ReplaceSystembit(uisexe)));
  // The uninstaller's folder lies three levels below the system folder.
  WCHAR system[MAX_PATH];
  WideString systemFolder(system, GetSystemDirectoryW(system, MAX_PATH));
  WideString path = UninstallerPath();
  EXPECT_FALSE(HasBlank(path));
  ASSERT_EQ(0u, path.find(systemFolder + TEXT("\\")));
  WideString below = path.substr(systemFolder.size() + 1);
  EXPECT_EQ(2, std::count(below.begin(), below.end(), TEXT('\\')));
  WideString icon = Text(TEXT("/SERTUP_INFO/CreateFolder/iconname"));
  EXPECT_EQ(0u, icon.find(path.substr(systemFolder.size()) + TEXT("\\")));
  EXPECT_FALSE(Text(TEXT("SERTUP_INFO/ICON/iconfile")).empty());
  EXPECT_EQ(0u, Text(TEXT("/SERTUP_INFO/CreateFolder/TwainMutex")).find(TEXT("Global\\")));
  EXPECT_EQ(TEXT('\\'), Text(TEXT("/SERTUP_INFO/CreateFolder/scanwatch")).front());
  for (LPCWSTR query : {TEXT("/SERTUP_INFO/CreateFolder/appexe"), TEXT("/SERTUP_INFO/CreateFolder/pushexe"),
                        TEXT("/SERTUP_INFO/CreateFolder/monitorkey"), TEXT("/SERTUP_INFO/CreateFolder/btnlinkdll"),
                        TEXT("/SERTUP_INFO/CreateFolder/wifiexe"), TEXT("/SERTUP_INFO/CreateFolder/uidat"),
                        TEXT("/SERTUP_INFO/CALLWIFI/CallInfo"), TEXT("/SERTUP_INFO/InfInfo/Inf_Data")}) {
    SCOPED_TRACE(NarrowUtf8(query));
    EXPECT_FALSE(Text(query).empty());
  }
}

// Chains run to the end of their parent, so each stands alone there.
TEST_F(PackageConfigTest, ChainsStandAloneInTheirParents) {
  static const WCHAR *const chains[] = {
      TEXT("/SERTUP_INFO/MODEL/Model_Info"),        TEXT("/SERTUP_INFO/USB/USB_Info"),
      TEXT("/SERTUP_INFO/DEVICEFLAG/Flag"),          TEXT("/SERTUP_INFO/ScannerHID/ScannerInfo"),
      TEXT("/SERTUP_INFO/FaxName/FaxModel"),         TEXT("/SERTUP_INFO/INF/Infinpackage"),
      TEXT("/SERTUP_INFO/SCINF/InfPath"),            TEXT("/SERTUP_INFO/CreateFolder/Folder/Dir"),
      TEXT("/SERTUP_INFO/FOLDER/sourcefolder2temp"), TEXT("/SERTUP_INFO/CAT/catfile"),
      TEXT("/SERTUP_INFO/PRTCHMFILE/source_chm"),    TEXT("/SERTUP_INFO/DLL_UNSETUP/source_dll"),
      TEXT("/SERTUP_INFO/STOPPROCESS/files"),        TEXT("/SERTUP_INFO/ScannerOem/oem_data"),
      TEXT("/SERTUP_INFO/STOREXP/Store_Info"),
  };
  for (const WCHAR *chain : chains) {
    SCOPED_TRACE(NarrowUtf8(chain));
    CfgList byPath, selected;
    ASSERT_TRUE(GetCfgListByPath(chain, TEXT("ID"), byPath));
    ASSERT_TRUE(GetCfgList(chain, TEXT("ID"), selected));
    EXPECT_FALSE(byPath.empty());
    EXPECT_EQ(selected.size(), byPath.size());
  }
}

TEST_F(PackageConfigTest, ComponentsAndFileListsOfThisBuild) {
  for (const WCHAR *key : {TEXT("PRINTER"), TEXT("EWS")})
    EXPECT_FALSE(Keyed(TEXT("/SERTUP_INFO/INF/Infinpackage"), key).empty());
  Keyed(TEXT("/SERTUP_INFO/INF/Infinpackage"), TEXT("FAX"));
  for (const WCHAR *key : {TEXT("DRV"), TEXT("UI"), TEXT("DIFX")})
    EXPECT_FALSE(Keyed(TEXT("/SERTUP_INFO/DLL_NORMAL/source_dll"), key).empty());
  for (const WCHAR *key : {TEXT("LM"), TEXT("Pro"), TEXT("Tcp"), TEXT("FaxDR"), TEXT("FaxUI")})
    Keyed(TEXT("/SERTUP_INFO/DLL_NORMAL/source_dll"), key);
  EXPECT_NE(WideString::npos, Keyed(TEXT("/SERTUP_INFO/DLL_NORMAL/source_dll"), TEXT("DIFX")).find(TEXT("%Systembit%")));
  WideString depfiles = Text(TEXT("/SERTUP_INFO/PONEMENT/depfiles"));
  SplitCfgList(depfiles);
  EXPECT_GE(std::count(depfiles.begin(), depfiles.end(), WCHAR(0)), 2);
  for (LPCWSTR query : {TEXT("/SERTUP_INFO/PONEMENT/lmmonitor"), TEXT("/SERTUP_INFO/PONEMENT/processor"),
                        TEXT("/SERTUP_INFO/PONEMENT/tcpmonitor"), TEXT("/SERTUP_INFO/PONEMENT/faxdepfile"),
                        TEXT("/SERTUP_INFO/FaxInfData/Inf_Data"), TEXT("/SERTUP_INFO/CreateFolder/faxdat")})
    Text(query);

  // Every destination group of this build has its files, and every file its group.
  struct Lists {
    WideString destinations;
    LPCWSTR sources;
  };
  const Lists lists[] = {
      {ProgramDstQuery(), TEXT("/SERTUP_INFO/Program/sourcefile")},
      {TEXT("SERTUP_INFO/COPYFILES/XPSTYLE/Common"), TEXT("SERTUP_INFO/COPYFILES/sourcefile")},
      {CopyFilesBuildQuery(TEXT("XPSTYLE")), TEXT("SERTUP_INFO/COPYFILES/sourcefile")},
      {TEXT("SERTUP_INFO/COPYFILES/W7STYLE/Common"), TEXT("SERTUP_INFO/COPYFILES/sourcefile")},
      {CopyFilesBuildQuery(TEXT("W7STYLE")), TEXT("SERTUP_INFO/COPYFILES/sourcefile")},
  };
  for (const Lists &l : lists) {
    SCOPED_TRACE(NarrowUtf8(l.destinations));
    CfgList destinations;
    ASSERT_TRUE(GetCfgList(l.destinations.c_str(), TEXT("ID"), destinations));
    ASSERT_FALSE(destinations.empty());
    for (const CfgItem &d : destinations) {
      EXPECT_EQ(TEXT('\\'), d.text.front());
      CfgList sources;
      ASSERT_TRUE(GetCfgListByKey(l.sources, d.value.c_str(), sources));
      EXPECT_FALSE(sources.empty()) << NarrowUtf8(d.value);
    }
  }
  CfgList twainSources;
  ASSERT_TRUE(GetCfgList(TEXT("SERTUP_INFO/TwainFile/sourcefile"), nullptr, twainSources));
  EXPECT_FALSE(twainSources.empty());
  CfgList folders;
  ASSERT_TRUE(GetCfgListByPath(TEXT("/SERTUP_INFO/FOLDER/sourcefolder2temp"), nullptr, folders));
  for (const CfgItem &f : folders) EXPECT_EQ(TEXT('\\'), f.text.front());
}

TEST_F(PackageConfigTest, EveryLanguageHasItsFiles) {
  for (const WCHAR *language : kLanguages) {
    SCOPED_TRACE(NarrowUtf8(language));
    WideString dll = Keyed(TEXT("/SERTUP_INFO/DLL_SETUP/source_dll"), language);
    EXPECT_NE(WideString::npos, dll.find(TEXT("%Systembit%")));
    EXPECT_FALSE(Keyed(TEXT("/SERTUP_INFO/DLL_UNSETUP/source_dll"), language).empty());
    EXPECT_FALSE(Keyed(TEXT("/SERTUP_INFO/SUFFIX/suffixName"), language).empty());
  }
  for (LPCWSTR query : {TEXT("/SERTUP_INFO/LICENCE/source_txt"), TEXT("/SERTUP_INFO/MANUAL/source_doc"),
                        TEXT("/SERTUP_INFO/PRTCHMFILE/source_chm")})
    EXPECT_FALSE(Keyed(query, TEXT("English")).empty());
  EXPECT_FALSE(Keyed(TEXT("/SERTUP_INFO/MANUAL/source_doc"), TEXT("Israel")).empty());
}

TEST_F(PackageConfigTest, ProductKeysOfEveryModel) {
  for (const CfgItem &model : models_) {
    SCOPED_TRACE(NarrowUtf8(model.text));
    EXPECT_EQ(0, WriteProductKey(model.text.c_str(), TEXT("English"), TEXT("enus"), TEXT(""), TEXT("1")));
    EXPECT_EQ(0, WriteUninstallEntry(model.text.c_str()));
  }
}

}  // namespace
