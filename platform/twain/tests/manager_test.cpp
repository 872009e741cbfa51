// The Data Source Manager: its states and condition codes, the list of installed sources, the
// default source, and opening, routing to and closing a source.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "twain_test_support.h"
#include "winplat/root.h"

namespace twaintest {
namespace {

using ManagerTest = TwainTest;

TEST_F(ManagerTest, RefusesTripletsOutOfSequenceOrWithoutData) {
  InstallSource("ModelA", "Alpha");
  InstallSource("ModelB", "Beta");
  enum Level { kLoaded, kManagerOpen, kSourceOpen };
  enum Dest { kNone, kOpenSource, kListedSource, kUnknownSource };
  static const struct {
    const char *name;
    Level level;
    TW_UINT32 dg;
    TW_UINT16 dat;
    TW_UINT16 msg;
    Dest dest;
    bool noData;
    TW_UINT16 code;
  } cases[] = {
      {"MSG_GETFIRST before MSG_OPENDSM", kLoaded, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, kNone, false, TWCC_SEQERROR},
      {"MSG_CLOSEDSM before MSG_OPENDSM", kLoaded, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, kNone, false, TWCC_SEQERROR},
      {"a capability before MSG_OPENDSM", kLoaded, DG_CONTROL, DAT_CAPABILITY, MSG_GET, kUnknownSource, false,
       TWCC_SEQERROR},
      {"MSG_OPENDSM twice", kManagerOpen, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, kNone, false, TWCC_SEQERROR},
      {"MSG_CLOSEDSM with a source open", kSourceOpen, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, kNone, false,
       TWCC_SEQERROR},
      {"MSG_GETNEXT before MSG_GETFIRST", kManagerOpen, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, kNone, false,
       TWCC_SEQERROR},
      {"MSG_CLOSEDS of a source not open", kManagerOpen, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, kNone, false,
       TWCC_SEQERROR},
      {"a capability of a source not open", kManagerOpen, DG_CONTROL, DAT_CAPABILITY, MSG_GET, kListedSource, false,
       TWCC_SEQERROR},
      {"a capability of an unknown source", kSourceOpen, DG_CONTROL, DAT_CAPABILITY, MSG_GET, kUnknownSource, false,
       TWCC_BADDEST},
      {"a capability of the manager", kManagerOpen, DG_CONTROL, DAT_CAPABILITY, MSG_GET, kNone, false,
       TWCC_BADPROTOCOL},
      {"a callback without a source", kManagerOpen, DG_CONTROL, DAT_CALLBACK, MSG_REGISTER_CALLBACK, kNone, false,
       TWCC_BADDEST},
      {"DAT_PARENT with MSG_GET", kManagerOpen, DG_CONTROL, DAT_PARENT, MSG_GET, kNone, false, TWCC_BADPROTOCOL},
      {"DAT_IDENTITY with MSG_GET", kManagerOpen, DG_CONTROL, DAT_IDENTITY, MSG_GET, kNone, false, TWCC_BADPROTOCOL},
      {"DAT_PARENT in DG_IMAGE", kManagerOpen, DG_IMAGE, DAT_PARENT, MSG_OPENDSM, kNone, false, TWCC_BADPROTOCOL},
      {"DAT_STATUS with MSG_SET", kManagerOpen, DG_CONTROL, DAT_STATUS, MSG_SET, kNone, false, TWCC_BADPROTOCOL},
      {"MSG_GETFIRST without data", kManagerOpen, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, kNone, true, TWCC_BADVALUE},
      {"MSG_OPENDS without data", kManagerOpen, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, kNone, true, TWCC_BADVALUE},
      {"DAT_STATUS without data", kManagerOpen, DG_CONTROL, DAT_STATUS, MSG_GET, kNone, true, TWCC_BADVALUE},
      {"a callback without data", kSourceOpen, DG_CONTROL, DAT_CALLBACK, MSG_REGISTER_CALLBACK, kOpenSource, true,
       TWCC_BADVALUE},
      {"MSG_PROCESSEVENT without data", kSourceOpen, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, kOpenSource, true,
       TWCC_BADVALUE},
  };
  TW_IDENTITY listed{};  // Ids of the list stay the same for the process
  {
    TwainClient lister;
    Open(lister);
    std::vector<TW_IDENTITY> sources = lister.Sources();
    ASSERT_EQ(2u, sources.size());
    listed = sources[0];
  }
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TwainClient client;
    ASSERT_TRUE(client.Load(kManagerPath));
    if (c.level >= kManagerOpen) {
      ASSERT_EQ(TWRC_SUCCESS, client.OpenDsm());
    }
    if (c.level >= kSourceOpen) {
      ASSERT_EQ(TWRC_SUCCESS, client.OpenSource("Beta"));
    }
    TW_IDENTITY unknown{};
    unknown.Id = 0x7FFF0000;
    pTW_IDENTITY dest = c.dest == kOpenSource      ? &client.source()
                        : c.dest == kListedSource  ? &listed
                        : c.dest == kUnknownSource ? &unknown
                                                   : nullptr;
    TW_IDENTITY data = listed;  // room for every record these triplets take
    EXPECT_EQ(TWRC_FAILURE, client.Call(dest, c.dg, c.dat, c.msg, c.noData ? nullptr : &data));
    EXPECT_EQ(c.code, client.ManagerCondition());
    EXPECT_EQ(TWCC_SUCCESS, client.ManagerCondition());  // reported once
  }
}

TEST_F(ManagerTest, StatusOfASourceNotOpenIsTheManagersReason) {
  InstallSource("ModelA", "Alpha");
  TwainClient client;
  Open(client);
  std::vector<TW_IDENTITY> sources = client.Sources();
  ASSERT_EQ(1u, sources.size());
  client.source() = sources[0];
  TW_CAPABILITY cap{CAP_XFERCOUNT, TWON_DONTCARE16, nullptr};
  EXPECT_EQ(TWRC_FAILURE, client.ToSource(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap));
  EXPECT_EQ(TWCC_SEQERROR, client.SourceCondition());
}

TEST_F(ManagerTest, ListsTheSourcesOfTheProcessBitness) {
  InstallSource("ModelA", "Alpha", "Windows/twain_64");
  InstallSource("ModelB", "Beta", "Windows/twain_64");
  InstallSource("ModelC", "Delta", "Windows/twain_32");
  InstallSource("ModelC", "Epsilon", "Windows/twain_32");
  // Not sources: a file beside the model folders, other extensions, a module without DS_Entry,
  // a file that is no module.
  InstallBuilt(root_, "modules/fixture.ds", "Windows/twain_64/Gamma.ds");
  InstallBuilt(root_, "modules/fixture.ds", "Windows/twain_64/ModelB/Beta.dll");
  InstallBuilt(root_, "modules/noentry.ds", "Windows/twain_64/ModelD/noentry.ds");
  std::filesystem::create_directories(root_.HostPath("Windows/twain_64/ModelE"));
  std::ofstream(root_.HostPath("Windows/twain_64/ModelE/broken.ds")) << "not a module";

  static const struct {
    const char *name;
    const char *bits;
    std::vector<std::string> products;
  } cases[] = {
      {"64-bit process", nullptr, {"Alpha", "Beta"}},
      {"32-bit process", "32", {"Delta", "Epsilon"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.bits)
      setenv("WIN_PROCESS_BITS", c.bits, 1);
    else
      unsetenv("WIN_PROCESS_BITS");
    TwainClient client;
    Open(client);
    TW_UINT16 end = 0;
    std::vector<TW_IDENTITY> sources = client.Sources(&end);
    EXPECT_EQ(TWRC_ENDOFLIST, end);
    std::vector<std::string> names;
    std::set<TW_UINT32> ids;
    for (const TW_IDENTITY &s : sources) {
      names.push_back(Name(s));
      ids.insert(s.Id);
      EXPECT_NE(0u, s.Id);
      EXPECT_STREQ("Fixture Works", s.Manufacturer);
      EXPECT_STREQ("2.5 fixture", s.Version.Info);
      EXPECT_EQ(8, s.ProtocolMinor);
    }
    EXPECT_EQ(c.products, names);
    EXPECT_EQ(sources.size(), ids.size());
    TW_IDENTITY more{};
    EXPECT_EQ(TWRC_ENDOFLIST, client.Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &more));
    EXPECT_EQ(TWRC_SUCCESS, client.CloseDsm());
  }
  unsetenv("WIN_PROCESS_BITS");
  std::string debug = Debug();
  EXPECT_NE(std::string::npos, debug.find("ModelD\\noentry.ds has no DS_Entry")) << debug;
  EXPECT_NE(std::string::npos, debug.find("ModelE\\broken.ds cannot be loaded")) << debug;
}

TEST_F(ManagerTest, WithoutSourcesTheListIsEmptyAndThereIsNoDefault) {
  TwainClient client;
  Open(client);
  TW_UINT16 end = 0;
  EXPECT_TRUE(client.Sources(&end).empty());
  EXPECT_EQ(TWRC_ENDOFLIST, end);
  for (TW_UINT16 msg : {MSG_GETDEFAULT, MSG_USERSELECT, MSG_OPENDS}) {
    SCOPED_TRACE(msg);
    TW_IDENTITY identity{};
    EXPECT_EQ(TWRC_FAILURE, client.Call(nullptr, DG_CONTROL, DAT_IDENTITY, msg, &identity));
    EXPECT_EQ(TWCC_NODS, client.ManagerCondition());
  }
}

TEST_F(ManagerTest, UserSelectChoosesAndRecordsTheDefault) {
  InstallSource("ModelA", "Alpha");
  InstallSource("ModelB", "Beta");
  auto call = [](TwainClient &client, TW_UINT16 msg, std::string *name) {
    TW_IDENTITY identity{};
    TW_UINT16 rc = client.Call(nullptr, DG_CONTROL, DAT_IDENTITY, msg, &identity);
    *name = Name(identity);
    return rc;
  };
  std::string name;
  TwainClient first;
  Open(first);
  EXPECT_EQ(TWRC_SUCCESS, call(first, MSG_GETDEFAULT, &name));
  EXPECT_EQ("Alpha", name);  // none recorded: the first of the list

  ASSERT_TRUE(winplat::SetRootSetting("TwainUserSelect", "Beta"));
  EXPECT_EQ(TWRC_SUCCESS, call(first, MSG_USERSELECT, &name));
  EXPECT_EQ("Beta", name);
  EXPECT_EQ(TWRC_SUCCESS, call(first, MSG_GETDEFAULT, &name));
  EXPECT_EQ("Beta", name);

  ASSERT_TRUE(winplat::SetRootSetting("TwainUserSelect", "Nobody"));
  EXPECT_EQ(TWRC_CANCEL, call(first, MSG_USERSELECT, &name));
  EXPECT_EQ(TWRC_SUCCESS, first.CloseDsm());

  // The choice is kept for later sessions, and an empty identity opens it.
  TwainClient later;
  Open(later);
  EXPECT_EQ(TWRC_SUCCESS, call(later, MSG_GETDEFAULT, &name));
  EXPECT_EQ("Beta", name);
  EXPECT_EQ(TWRC_SUCCESS, later.OpenSource(TW_IDENTITY{}));
  EXPECT_EQ("Beta", Name(later.source()));
}

TEST_F(ManagerTest, OpensTheSourceTheIdentityNames) {
  InstallSource("ModelA", "Alpha");
  InstallSource("ModelB", "Beta");
  TwainClient client;
  Open(client);
  std::vector<TW_IDENTITY> sources = client.Sources();
  ASSERT_EQ(2u, sources.size());
  static const struct {
    const char *name;
    int listIndex;  // -1: no Id from the list
    TW_UINT32 id;
    const char *product;
    const char *opened;  // nullptr: TWCC_NODS
  } cases[] = {
      {"the Id of the list", 1, 0, "", "Beta"},
      {"the Id of the list with another name", 1, 0, "Alpha", "Beta"},
      {"a ProductName", -1, 0, "Beta", "Beta"},
      {"an unknown Id and a ProductName", -1, 0x7FFF0000, "Beta", "Beta"},
      {"an empty identity: the default", -1, 0, "", "Alpha"},
      {"an unknown ProductName", -1, 0, "Nobody", nullptr},
      {"an unknown Id without a name", -1, 0x7FFF0000, "", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TW_IDENTITY wanted{};
    if (c.listIndex >= 0) wanted.Id = sources[c.listIndex].Id;
    if (c.id) wanted.Id = c.id;
    strncpy(wanted.ProductName, c.product, sizeof wanted.ProductName - 1);
    TW_UINT16 rc = client.Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &wanted);
    if (!c.opened) {
      EXPECT_EQ(TWRC_FAILURE, rc);
      EXPECT_EQ(TWCC_NODS, client.ManagerCondition());
      continue;
    }
    ASSERT_EQ(TWRC_SUCCESS, rc);
    EXPECT_EQ(c.opened, Name(wanted));
    EXPECT_EQ(c.opened == std::string("Alpha") ? sources[0].Id : sources[1].Id, wanted.Id);
    EXPECT_STREQ("Fixture Works", wanted.Manufacturer);
    // Opened once per application.
    TW_IDENTITY again = wanted;
    EXPECT_EQ(TWRC_FAILURE, client.Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &again));
    EXPECT_EQ(TWCC_SEQERROR, client.ManagerCondition());
    EXPECT_EQ(TWRC_SUCCESS, client.Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &wanted));
  }
}

TEST_F(ManagerTest, RoutesTripletsToTheOpenSourceOnly) {
  InstallSource("ModelA", "Alpha");
  InstallSource("ModelB", "Beta");
  TwainClient client;
  Open(client);
  ASSERT_EQ(TWRC_SUCCESS, client.OpenSource("Alpha"));
  TW_IDENTITY alpha = client.source();
  ASSERT_EQ(TWRC_SUCCESS, client.OpenSource("Beta"));
  TW_IDENTITY beta = client.source();

  // Each source keeps what it was sent.
  client.source() = alpha;
  ASSERT_EQ(TWRC_SUCCESS, client.SetCapability(CAP_XFERCOUNT, Container::OneValue(Item::Int(TWTY_INT16, 3))));
  client.source() = beta;
  ASSERT_EQ(TWRC_SUCCESS, client.SetCapability(CAP_XFERCOUNT, Container::OneValue(Item::Int(TWTY_INT16, -1))));
  Container answer;
  client.source() = alpha;
  ASSERT_EQ(TWRC_SUCCESS, client.GetCapability(MSG_GET, CAP_XFERCOUNT, &answer));
  EXPECT_EQ(3, answer.items.at(0).AsInt());
  client.source() = beta;
  ASSERT_EQ(TWRC_SUCCESS, client.GetCapability(MSG_GET, CAP_XFERCOUNT, &answer));
  EXPECT_EQ(-1, answer.items.at(0).AsInt());
  // A source's own refusal and its condition code come back as it gave them.
  EXPECT_EQ(TWRC_FAILURE, client.GetCapability(MSG_GET, ICAP_XRESOLUTION, &answer));
  EXPECT_EQ(TWCC_CAPUNSUPPORTED, client.SourceCondition());

  EXPECT_EQ(TWRC_SUCCESS, client.CloseSource());
  EXPECT_EQ(TWRC_FAILURE, client.GetCapability(MSG_GET, CAP_XFERCOUNT, &answer));
  EXPECT_EQ(TWCC_SEQERROR, client.ManagerCondition());
  client.source() = alpha;
  EXPECT_EQ(TWRC_SUCCESS, client.CloseSource());
  EXPECT_EQ(TWRC_SUCCESS, client.CloseDsm());
}

TEST_F(ManagerTest, ASourceThatRefusesGivesTheManagerItsCondition) {
  InstallSource("ModelA", "Alpha");
  TwainClient first, second;
  Open(first);
  Open(second);
  EXPECT_NE(first.app().Id, second.app().Id);
  ASSERT_EQ(TWRC_SUCCESS, first.OpenSource("Alpha"));
  // The fixture serves one application at a time.
  EXPECT_EQ(TWRC_FAILURE, second.OpenSource("Alpha"));
  EXPECT_EQ(TWCC_MAXCONNECTIONS, second.ManagerCondition());

  // Enabled, it refuses to close: it stays open and reachable.
  ASSERT_EQ(TWRC_SUCCESS, first.Enable(TRUE));
  EXPECT_EQ(TWRC_FAILURE, first.CloseSource());
  EXPECT_EQ(TWCC_SEQERROR, first.ManagerCondition());
  EXPECT_EQ(TWRC_SUCCESS, first.Disable());
  EXPECT_EQ(TWRC_SUCCESS, first.CloseSource());

  EXPECT_EQ(TWRC_SUCCESS, second.OpenSource("Alpha"));
}

}  // namespace
}  // namespace twaintest
