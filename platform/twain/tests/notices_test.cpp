// The source's notices through "TWAIN_32.DLL": to the application's callback, or held for its
// DAT_EVENT calls; from the source's own threads; notices that cannot be delivered; and the two
// names of the one manager.
#include "fixture_protocol.h"
#include "twain_test_support.h"

namespace twaintest {
namespace {

using NoticeTest = TwainTest;

TW_UINT16 SendFromSource(TwainClient &client, FixtureNotify request) {
  EXPECT_EQ(TWRC_SUCCESS, client.ToSource(DG_CONTROL, DAT_FIXTURE_NOTIFY, MSG_SET, &request));
  return request.result;
}

TEST_F(NoticeTest, TheCallbackReceivesEveryNotice) {
  InstallSource("ModelA", "Alpha");
  TwainClient client;
  Open(client);
  ASSERT_EQ(TWRC_SUCCESS, client.OpenSource("Alpha"));
  ASSERT_EQ(TWRC_SUCCESS, client.RegisterCallback());

  // Without its user interface the fixture is ready at once, inside MSG_ENABLEDS.
  ASSERT_EQ(TWRC_SUCCESS, client.Enable(FALSE));
  std::vector<Notice> notices = client.TakeNotices();
  ASSERT_EQ(1u, notices.size());
  const Notice &n = notices[0];
  EXPECT_EQ(MSG_XFERREADY, n.msg);
  EXPECT_EQ(client.source().Id, n.originId);
  EXPECT_EQ(client.app().Id, n.destId);
  EXPECT_EQ(static_cast<TW_UINT32>(DG_CONTROL), n.dg);
  EXPECT_EQ(DAT_NULL, n.dat);
  EXPECT_EQ(client.refCon(), static_cast<TW_UINT32>(reinterpret_cast<TW_UINTPTR>(n.data)));
  EXPECT_EQ(GetCurrentThreadId(), n.threadId);

  for (TW_UINT16 msg : {MSG_CLOSEDSREQ, MSG_CLOSEDSOK, MSG_DEVICEEVENT, MSG_XFERREADY}) {
    SCOPED_TRACE(msg);
    EXPECT_EQ(TWRC_SUCCESS, SendFromSource(client, {msg, FALSE, FALSE, 0, 0}));
    notices = client.TakeNotices();
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ(msg, notices[0].msg);
  }
  // Nothing is held back for DAT_EVENT when the callback took it.
  TW_UINT16 message = 0xFFFF;
  EXPECT_EQ(TWRC_NOTDSEVENT, client.ProcessEvent(&message));
  EXPECT_EQ(MSG_NULL, message);
}

TEST_F(NoticeTest, WithoutCallbackNoticesWaitForProcessEvent) {
  InstallSource("ModelA", "Alpha");
  TwainClient client;
  Open(client);
  ASSERT_EQ(TWRC_SUCCESS, client.OpenSource("Alpha"));
  ASSERT_EQ(TWRC_SUCCESS, client.Enable(FALSE));
  EXPECT_EQ(TWRC_SUCCESS, SendFromSource(client, {MSG_CLOSEDSREQ, TRUE, FALSE, 0, 0}));
  EXPECT_TRUE(client.TakeNotices().empty());

  static const struct {
    TW_UINT16 rc;
    TW_UINT16 message;
  } expected[] = {{TWRC_DSEVENT, MSG_XFERREADY}, {TWRC_DSEVENT, MSG_CLOSEDSREQ}, {TWRC_NOTDSEVENT, MSG_NULL}};
  for (const auto &e : expected) {
    SCOPED_TRACE(e.message);
    TW_UINT16 message = 0xFFFF;
    EXPECT_EQ(e.rc, client.ProcessEvent(&message));
    EXPECT_EQ(e.message, message);
  }
}

// The manager holds no lock while a source runs: a notice from the source's thread arrives while
// the application's thread waits inside DS_Entry.
TEST_F(NoticeTest, NoticesFromTheSourcesOwnThread) {
  InstallSource("ModelA", "Alpha");
  TwainClient client;
  Open(client);
  ASSERT_EQ(TWRC_SUCCESS, client.OpenSource("Alpha"));
  ASSERT_EQ(TWRC_SUCCESS, client.RegisterCallback());
  EXPECT_EQ(TWRC_SUCCESS, SendFromSource(client, {MSG_XFERREADY, TRUE, FALSE, 0, 0}));
  std::vector<Notice> notices = client.TakeNotices();
  ASSERT_EQ(1u, notices.size());
  EXPECT_EQ(MSG_XFERREADY, notices[0].msg);
  EXPECT_NE(GetCurrentThreadId(), notices[0].threadId);
}

TEST_F(NoticeTest, NoticesThatCannotBeDelivered) {
  InstallSource("ModelA", "Alpha");
  TwainClient client;
  Open(client);
  ASSERT_EQ(TWRC_SUCCESS, client.OpenSource("Alpha"));
  ASSERT_EQ(TWRC_SUCCESS, client.RegisterCallback());
  static const struct {
    const char *name;
    FixtureNotify request;
    TW_UINT16 result;
    bool delivered;
  } cases[] = {
      {"from a source nobody opened", {MSG_XFERREADY, FALSE, FALSE, 0x7FFF0000, 0}, TWRC_FAILURE, false},
      {"not a notice", {MSG_GET, FALSE, FALSE, 0, 0}, TWRC_FAILURE, false},
      {"without the application: the one that has the source open",
       {MSG_CLOSEDSREQ, FALSE, TRUE, 0, 0},
       TWRC_SUCCESS,
       true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result, SendFromSource(client, c.request));
    EXPECT_EQ(c.delivered ? 1u : 0u, client.TakeNotices().size());
  }
  EXPECT_NE(std::string::npos, Debug().find("cannot be delivered")) << Debug();
}

TEST_F(NoticeTest, BothNamesReachOneManager) {
  InstallSource("ModelA", "Alpha");
  for (LPCWSTR path : {u"C:\\App\\TWAINDSM.dll", u"C:\\Windows\\TWAIN_32.DLL"}) {
    HMODULE module = LoadLibraryW(path);
    ASSERT_NE(nullptr, module);
    EXPECT_NE(nullptr, GetProcAddress(module, "DSM_Entry"));
    EXPECT_EQ(GetProcAddress(module, "DSM_Entry"), GetProcAddress(module, MAKEINTRESOURCEA(1)));
    FreeLibrary(module);
  }
  // An application that loads "TWAIN_32.DLL" itself shares the manager with one that loads
  // "TWAINDSM.dll": it is a second application of the same manager.
  TwainClient modern, classic;
  Open(modern);
  ASSERT_TRUE(classic.Load(u"C:\\Windows\\TWAIN_32.DLL"));
  ASSERT_EQ(TWRC_SUCCESS, classic.OpenDsm());
  EXPECT_NE(modern.app().Id, classic.app().Id);
  ASSERT_EQ(TWRC_SUCCESS, classic.OpenSource("Alpha"));
  modern.source() = classic.source();  // the other application's source is not open for this one
  EXPECT_EQ(TWRC_FAILURE, modern.CloseSource());
  EXPECT_EQ(TWCC_SEQERROR, modern.ManagerCondition());
  ASSERT_EQ(TWRC_SUCCESS, classic.RegisterCallback());
  ASSERT_EQ(TWRC_SUCCESS, classic.Enable(FALSE));
  EXPECT_EQ(1u, classic.TakeNotices().size());
  EXPECT_TRUE(modern.TakeNotices().empty());
}

}  // namespace
}  // namespace twaintest
