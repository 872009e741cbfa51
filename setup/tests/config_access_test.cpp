// SetupCFG.xml accessors over hand-written documents: lookups, keys, chains, lists and bitness.
#include <gtest/gtest.h>

#include <string>

#include "setup_config.h"
#include "wintest/test_root.h"

namespace {

const char kConfig[] = R"(<?xml version="1.0" encoding="utf-8"?>
<SERTUP_INFO>
  <Headingline><Content>Lumora Series</Content></Headingline>
  <MODEL>
    <Model_Info type="3">TAMREL QUIVENT lumora 4K90MF</Model_Info>
    <Model_Info type="1">TAMREL QUIVENT lumora 4K90</Model_Info>
  </MODEL>
  <INF>
    <Infinpackage ID="PRINTER">printer.inf</Infinpackage>
    <Infinpackage kind="FAX">fax.inf</Infinpackage>
    <Infinpackage ID="EWS" alt="EWS">ews.inf</Infinpackage>
  </INF>
  <CreateFolder>
    <uisname>Sweep</uisname>
    <Folder><Dir>TAMREL</Dir><Dir>TQ4K90</Dir></Folder>
    <Nested><Inner>deep</Inner></Nested>
    <Cdata><![CDATA[a<b>]]></Cdata>
    <Empty></Empty>
  </CreateFolder>
  <PONEMENT><depfiles>a.dll#b.ini#c.hlp</depfiles><lmmonitor></lmmonitor></PONEMENT>
  <STOPPROCESS><files>Scanhub.exe</files><files>Scanwatch.exe</files><other ID="x">tail</other></STOPPROCESS>
  <Program>
    <Dst><x32 ID="tools">\Program Files (x86)\Tools</x32><x64 ID="tools">\Program Files\Tools</x64></Dst>
    <sourcefile ID="tools">SCANPAD.exe</sourcefile>
    <sourcefile ID="tools">Scanhub%Systembit%.exe</sourcefile>
    <sourcefile ID="other">x.dll</sourcefile>
  </Program>
  <Text>Grüße</Text>
</SERTUP_INFO>
)";

class ConfigAccessTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadSetupConfigText(kConfig, sizeof(kConfig) - 1)); }
  wintest::TestRoot root_;
};

TEST_F(ConfigAccessTest, TextOfTheFirstSelectedNode) {
  static const struct {
    const WCHAR *query;
    const WCHAR *text;
  } cases[] = {
      {TEXT("/SERTUP_INFO/Headingline/Content"), TEXT("Lumora Series")},
      {TEXT("SERTUP_INFO/Headingline/Content"), TEXT("Lumora Series")},  // no leading slash
      {TEXT("/SERTUP_INFO/MODEL/Model_Info"), TEXT("TAMREL QUIVENT lumora 4K90MF")},
      {TEXT("/SERTUP_INFO/CreateFolder/Nested"), TEXT("")},  // children only, no text
      {TEXT("/SERTUP_INFO/CreateFolder/Cdata"), TEXT("a<b>")},
      {TEXT("/SERTUP_INFO/CreateFolder/Empty"), TEXT("")},
      {TEXT("/SERTUP_INFO/CreateFolder/Nested/Inner/text()"), TEXT("deep")},
      {TEXT("/SERTUP_INFO/PONEMENT/lmmonitor"), TEXT("")},
      {TEXT("/SERTUP_INFO/NoSuch/Path"), TEXT("")},
      {TEXT("/SERTUP_INFO/Text"), TEXT("Grüße")},
      {TEXT("///bad[["), TEXT("")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(NarrowUtf8(c.query));
    WideString out = TEXT("stale");
    EXPECT_TRUE(GetCfgText(c.query, out));
    EXPECT_EQ(WideString(c.text), out);
  }
  WCHAR field[7];
  EXPECT_TRUE(GetCfgText(TEXT("/SERTUP_INFO/Headingline/Content"), field));
  EXPECT_EQ(WideString(TEXT("Lumora")), field);
}

TEST_F(ConfigAccessTest, KeysMatchAnyAttributeExactly) {
  static const struct {
    const WCHAR *key;
    bool found;
    const WCHAR *text;
  } cases[] = {
      {TEXT("PRINTER"), true, TEXT("printer.inf")},
      {TEXT("FAX"), true, TEXT("fax.inf")},  // in an attribute not named ID
      {TEXT("EWS"), true, TEXT("ews.inf")},
      {TEXT("printer"), false, TEXT("untouched")},  // case counts
      {TEXT("PRINT"), false, TEXT("untouched")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(NarrowUtf8(c.key));
    WideString out = TEXT("untouched");
    EXPECT_EQ(c.found, GetCfgTextByKey(TEXT("/SERTUP_INFO/INF/Infinpackage"), c.key, out));
    EXPECT_EQ(WideString(c.text), out);
  }
  CfgList list;
  ASSERT_TRUE(GetCfgListByKey(TEXT("/SERTUP_INFO/INF/Infinpackage"), TEXT("EWS"), list));
  ASSERT_EQ(2u, list.size());  // both attributes of the element hold the key
  EXPECT_EQ(WideString(TEXT("EWS")), list[0].value);
  EXPECT_EQ(WideString(TEXT("ews.inf")), list[1].text);
  ASSERT_TRUE(GetCfgListByKey(TEXT("/SERTUP_INFO/Program/sourcefile"), TEXT("tools"), list));
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ(WideString(TEXT("Scanhub%Systembit%.exe")), list[1].text);
  ASSERT_TRUE(GetCfgListByKey(TEXT("/SERTUP_INFO/Program/sourcefile"), TEXT("none"), list));
  EXPECT_TRUE(list.empty());
}

TEST_F(ConfigAccessTest, ListsOfSelectedNodesAndOfSiblingChains) {
  CfgList list = {{TEXT("old"), TEXT("old")}};
  ASSERT_TRUE(GetCfgList(TEXT("/SERTUP_INFO/MODEL/Model_Info"), TEXT("type"), list));
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ(WideString(TEXT("3")), list[0].value);
  EXPECT_EQ(WideString(TEXT("TAMREL QUIVENT lumora 4K90")), list[1].text);
  ASSERT_TRUE(GetCfgList(TEXT("SERTUP_INFO/MODEL/Model_Info"), nullptr, list));
  EXPECT_EQ(WideString(), list[0].value);

  // A chain runs to the end of its parent, over an unrelated element too.
  ASSERT_TRUE(GetCfgListByPath(TEXT("/SERTUP_INFO/STOPPROCESS/files"), TEXT("ID"), list));
  ASSERT_EQ(3u, list.size());
  EXPECT_EQ(WideString(TEXT("Scanwatch.exe")), list[1].text);
  EXPECT_EQ(WideString(), list[1].value);
  EXPECT_EQ(WideString(TEXT("x")), list[2].value);
  EXPECT_EQ(WideString(TEXT("tail")), list[2].text);

  ASSERT_TRUE(GetCfgListByPath(TEXT("SERTUP_INFO/CreateFolder/Folder/Dir"), nullptr, list));
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ(WideString(TEXT("C:\\Windows\\system32\\TAMREL\\TQ4K90")),
            AppendCfgLevels(TEXT("C:\\Windows\\system32"), TEXT("/SERTUP_INFO/CreateFolder/Folder/Dir")));

  ASSERT_TRUE(GetCfgListByPath(TEXT("/SERTUP_INFO/NoSuch"), nullptr, list));
  EXPECT_TRUE(list.empty());
  ASSERT_TRUE(GetCfgList(TEXT("/SERTUP_INFO/NoSuch"), nullptr, list));
  EXPECT_TRUE(list.empty());
}

TEST_F(ConfigAccessTest, BuildBitnessPicksItsPathsAndNames) {
#if SETUP_BUILD_X64
  const WideString bits = TEXT("x64");
  const WideString destination = TEXT("\\Program Files\\Tools");
#else
  const WideString bits = TEXT("x32");
  const WideString destination = TEXT("\\Program Files (x86)\\Tools");
#endif
  EXPECT_EQ(bits, kSystembit);
  EXPECT_EQ(TEXT("Scanhub") + bits + TEXT(".exe"), ReplaceSystembit(TEXT("Scanhub%Systembit%.exe")));
  EXPECT_EQ(bits + TEXT("\\") + bits, ReplaceSystembit(TEXT("%Systembit%\\%Systembit%")));
  EXPECT_EQ(WideString(TEXT("%Systembit")), ReplaceSystembit(TEXT("%Systembit")));
  CfgList list;
  ASSERT_TRUE(GetCfgList(ProgramDstQuery().c_str(), TEXT("ID"), list));
  ASSERT_EQ(1u, list.size());
  EXPECT_EQ(WideString(TEXT("tools")), list[0].value);
  EXPECT_EQ(destination, list[0].text);
  EXPECT_EQ(TEXT("SERTUP_INFO/COPYFILES/W7STYLE/") + bits, CopyFilesBuildQuery(TEXT("W7STYLE")));
}

TEST_F(ConfigAccessTest, SplitListIsNulSeparatedAndClosedByAnEmptyItem) {
  WideString text;
  ASSERT_TRUE(GetCfgText(TEXT("/SERTUP_INFO/PONEMENT/depfiles"), text));
  SplitCfgList(text);
  const WCHAR expected[] = TEXT("a.dll\0b.ini\0c.hlp\0");
  EXPECT_EQ(WideString(expected, sizeof(expected) / sizeof(WCHAR) - 1), text);
  EXPECT_EQ(0, text.c_str()[text.size()]);
}

TEST(ConfigAccess, WithoutARootEveryAccessorFails) {
  wintest::TestRoot root;
  static const char *const documents[] = {"", "<SERTUP_INFO><open></SERTUP_INFO>", "just text"};
  for (const char *document : documents) {
    SCOPED_TRACE(document);
    EXPECT_FALSE(LoadSetupConfigText(document, strlen(document)));
    WideString out = TEXT("untouched");
    EXPECT_FALSE(GetCfgText(TEXT("/SERTUP_INFO/MODEL/Model_Info"), out));
    EXPECT_FALSE(GetCfgTextByKey(TEXT("/SERTUP_INFO/INF/Infinpackage"), TEXT("PRINTER"), out));
    EXPECT_EQ(WideString(TEXT("untouched")), out);
    CfgList list = {{TEXT("old"), TEXT("old")}};
    EXPECT_FALSE(GetCfgList(TEXT("/SERTUP_INFO/MODEL/Model_Info"), nullptr, list));
    EXPECT_TRUE(list.empty());
    list = {{TEXT("old"), TEXT("old")}};
    EXPECT_FALSE(GetCfgListByPath(TEXT("/SERTUP_INFO/MODEL/Model_Info"), nullptr, list));
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(GetCfgListByKey(TEXT("/SERTUP_INFO/MODEL/Model_Info"), TEXT("1"), list));
  }
}

}  // namespace
