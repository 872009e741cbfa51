// Named mutexes, events and semaphores: namespaces, kinds, access, and sharing between the
// processes of one machine root (children re-run this binary on a SyncChild case).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sddl.h"
#include "sync_support.h"
#include "windows.h"
#include "winplat/root.h"
#include "wintest/test_root.h"

namespace {

using synctest::ChildProcess;
using synctest::RunThread;

class SyncNamedTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

TEST_F(SyncNamedTest, CreatingAnExistingNameOpensTheSameObject) {
  SetLastError(0xdeadbeef);
  HANDLE a = CreateEventW(nullptr, TRUE, FALSE, u"Global\\shared");
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
  SetLastError(0xdeadbeef);
  // The flags of a second create are ignored: the event stays manual-reset and not signalled.
  HANDLE b = CreateEventW(nullptr, FALSE, TRUE, u"Global\\shared");
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
  EXPECT_NE(a, b);
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(a, 0));
  EXPECT_TRUE(SetEvent(b));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(a, 0));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(a, 0));
  HANDLE c = OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, u"Global\\shared");
  ASSERT_NE(nullptr, c);
  EXPECT_TRUE(ResetEvent(c));
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(b, 0));
  CloseHandle(a);
  CloseHandle(b);
  CloseHandle(c);
}

TEST_F(SyncNamedTest, NamespacesKindsAndNames) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Local\\taken");
  HANDLE global = CreateSemaphoreW(nullptr, 1, 1, u"Global\\sem");
  ASSERT_NE(nullptr, mutex);
  ASSERT_NE(nullptr, global);
  const std::u16string tooLong(MAX_PATH + 1, u'x');
  enum Call { kCreateMutex, kCreateEvent, kCreateSemaphore, kOpenMutex, kOpenEvent, kOpenSemaphore };
  static const struct {
    const char *name;
    Call call;
    LPCWSTR objectName;
    DWORD error;  // ERROR_SUCCESS: a new object; ERROR_ALREADY_EXISTS: the existing one
  } cases[] = {
      {"unprefixed names are Local", kCreateMutex, u"taken", ERROR_ALREADY_EXISTS},
      {"open through the Local prefix", kOpenMutex, u"Local\\taken", ERROR_SUCCESS},
      {"Global is another namespace", kOpenMutex, u"Global\\taken", ERROR_FILE_NOT_FOUND},
      {"names are case-sensitive", kOpenMutex, u"Local\\TAKEN", ERROR_FILE_NOT_FOUND},
      {"an event under a mutex's name", kCreateEvent, u"taken", ERROR_INVALID_HANDLE},
      {"a semaphore under a mutex's name", kCreateSemaphore, u"Local\\taken", ERROR_INVALID_HANDLE},
      {"open a mutex as an event", kOpenEvent, u"taken", ERROR_INVALID_HANDLE},
      {"open a semaphore", kOpenSemaphore, u"Global\\sem", ERROR_SUCCESS},
      {"open a semaphore as a mutex", kOpenMutex, u"Global\\sem", ERROR_INVALID_HANDLE},
      {"absent name", kOpenEvent, u"Global\\nothing", ERROR_FILE_NOT_FOUND},
      {"a backslash inside the name", kCreateMutex, u"Local\\a\\b", ERROR_PATH_NOT_FOUND},
      {"an unknown namespace", kCreateEvent, u"Session\\1\\x", ERROR_PATH_NOT_FOUND},
      {"any other character", kCreateMutex, u"Global\\odd name.*?%:\u00e9", ERROR_SUCCESS},
      {"longer than MAX_PATH", kCreateMutex, tooLong.c_str(), ERROR_FILENAME_EXCED_RANGE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0xdeadbeef);
    HANDLE h = nullptr;
    switch (c.call) {
      case kCreateMutex: h = CreateMutexW(nullptr, FALSE, c.objectName); break;
      case kCreateEvent: h = CreateEventW(nullptr, FALSE, FALSE, c.objectName); break;
      case kCreateSemaphore: h = CreateSemaphoreW(nullptr, 0, 1, c.objectName); break;
      case kOpenMutex: h = OpenMutexW(SYNCHRONIZE, FALSE, c.objectName); break;
      case kOpenEvent: h = OpenEventW(SYNCHRONIZE, FALSE, c.objectName); break;
      case kOpenSemaphore: h = OpenSemaphoreW(SYNCHRONIZE, FALSE, c.objectName); break;
    }
    const bool succeeds = c.error == ERROR_SUCCESS || c.error == ERROR_ALREADY_EXISTS;
    EXPECT_EQ(succeeds, h != nullptr);
    if (c.call <= kCreateSemaphore || !succeeds) {
      EXPECT_EQ(c.error, GetLastError());
    }
    if (h) CloseHandle(h);
  }
  CloseHandle(mutex);
  CloseHandle(global);
}

TEST_F(SyncNamedTest, LocalNamesBelongToTheSession) {
  HANDLE local = CreateEventW(nullptr, TRUE, FALSE, u"Local\\per_session");
  HANDLE global = CreateEventW(nullptr, TRUE, FALSE, u"Global\\all_sessions");
  ASSERT_TRUE(winplat::SetRootSetting("SessionId", "2"));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, OpenEventW(SYNCHRONIZE, FALSE, u"Local\\per_session"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  HANDLE other = CreateEventW(nullptr, TRUE, FALSE, u"per_session");
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
  HANDLE seen = OpenEventW(SYNCHRONIZE, FALSE, u"Global\\all_sessions");
  EXPECT_NE(nullptr, seen);
  ASSERT_TRUE(winplat::SetRootSetting("SessionId", "1"));
  EXPECT_TRUE(SetEvent(local));
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(other, 0));
  for (HANDLE h : {local, global, other, seen}) CloseHandle(h);
}

TEST_F(SyncNamedTest, TheNameGoesWithTheLastHandle) {
  HANDLE a = CreateMutexW(nullptr, FALSE, u"Global\\transient");
  HANDLE b = OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\transient");
  ASSERT_NE(nullptr, b);
  CloseHandle(a);
  HANDLE c = OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\transient");
  EXPECT_NE(nullptr, c);
  CloseHandle(b);
  CloseHandle(c);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\transient"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  SetLastError(0xdeadbeef);
  HANDLE d = CreateEventW(nullptr, FALSE, FALSE, u"Global\\transient");  // free for any kind again
  EXPECT_NE(nullptr, d);
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
  CloseHandle(d);
}

TEST_F(SyncNamedTest, InitialOwnerOnlyWhenCreated) {
  HANDLE mine = CreateMutexA(nullptr, TRUE, "Global\\single");
  ASSERT_NE(nullptr, mine);
  DWORD otherError = 0;
  BOOL otherReleased = TRUE;
  HANDLE t = RunThread([&] {
    HANDLE again = CreateMutexW(nullptr, TRUE, u"Global\\single");
    otherError = GetLastError();
    otherReleased = ReleaseMutex(again);
    DWORD wait = WaitForSingleObject(again, 0);
    CloseHandle(again);
    return wait;
  });
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, 10000));
  DWORD wait = 0;
  GetExitCodeThread(t, &wait);
  CloseHandle(t);
  EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), otherError);
  EXPECT_FALSE(otherReleased);
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), wait);
  EXPECT_TRUE(ReleaseMutex(mine));
  CloseHandle(mine);
}

TEST_F(SyncNamedTest, HandlesHaveTheAccessTheyWereOpenedWith) {
  HANDLE m = CreateMutexW(nullptr, FALSE, u"Global\\rights_m");
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, u"Global\\rights_e");
  HANDLE s = CreateSemaphoreW(nullptr, 0, 5, u"Global\\rights_s");
  HANDLE queryMutex = OpenMutexW(READ_CONTROL, FALSE, u"Global\\rights_m");
  HANDLE waitMutex = OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\rights_m");
  HANDLE queryEvent = OpenEventW(READ_CONTROL, FALSE, u"Global\\rights_e");
  HANDLE waitEvent = OpenEventW(SYNCHRONIZE, FALSE, u"Global\\rights_e");
  HANDLE allEvent = OpenEventW(GENERIC_ALL, FALSE, u"Global\\rights_e");
  HANDLE waitSemaphore = OpenSemaphoreW(SYNCHRONIZE, FALSE, u"Global\\rights_s");
  for (HANDLE h : {queryMutex, waitMutex, queryEvent, waitEvent, allEvent, waitSemaphore}) ASSERT_NE(nullptr, h);

  SetLastError(0xdeadbeef);
  EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(queryMutex, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(waitMutex, 0));
  EXPECT_TRUE(ReleaseMutex(m));  // one mutex behind both handles
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetEvent(queryEvent));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetEvent(waitEvent));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  EXPECT_TRUE(SetEvent(allEvent));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(waitEvent, 0));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ReleaseSemaphore(waitSemaphore, 1, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  EXPECT_TRUE(ReleaseSemaphore(s, 2, nullptr));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(waitSemaphore, 0));
  LONG previous = 0;
  EXPECT_TRUE(ReleaseSemaphore(s, 1, &previous));
  EXPECT_EQ(1, previous);
  for (HANDLE h : {m, e, s, queryMutex, waitMutex, queryEvent, waitEvent, allEvent, waitSemaphore}) CloseHandle(h);
}

TEST_F(SyncNamedTest, DescriptorsOfObjects) {
  BYTE bad[64] = {};
  bad[0] = 7;  // not revision 1
  SECURITY_ATTRIBUTES badAttributes = {sizeof badAttributes, bad, FALSE};
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, CreateMutexW(&badAttributes, FALSE, u"Global\\bad_sd"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_SECURITY_DESCR), GetLastError());
  EXPECT_EQ(nullptr, OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\bad_sd"));

  SECURITY_DESCRIPTOR sd;
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE));
  SECURITY_ATTRIBUTES nullDacl = {sizeof nullDacl, &sd, FALSE};
  HANDLE m = CreateMutexW(&nullDacl, FALSE, u"Global\\null_dacl");
  ASSERT_NE(nullptr, m);
  HANDLE opened = OpenMutexW(READ_CONTROL, FALSE, u"Global\\null_dacl");
  EXPECT_NE(nullptr, opened);
  CloseHandle(opened);
  CloseHandle(m);
}

// ---- Between processes. A parent runs a SyncChild case in a child process; the child reports
// through named events and its exit code.

std::string Env(const char *name) {
  const char *v = synctest::ChildArg(name);
  return v ? v : "";
}

std::u16string Wide(const std::string &s) { return std::u16string(s.begin(), s.end()); }

// Child: takes (or creates) the mutex WIN_SYNC_MUTEX, sets the event WIN_SYNC_READY, waits
// for the event WIN_SYNC_GO, then releases the mutex (or, with WIN_SYNC_KEEP, ends owning it).
TEST(SyncChild, HoldMutex) {
  if (!synctest::InChild()) GTEST_SKIP() << "runs in a child process";
  auto mutexName = Wide(Env("WIN_SYNC_MUTEX"));
  HANDLE m = CreateMutexW(nullptr, FALSE, mutexName.c_str());
  if (!m || WaitForSingleObject(m, 10000) != WAIT_OBJECT_0) _exit(10);
  auto readyName = Wide(Env("WIN_SYNC_READY"));
  HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, readyName.c_str());
  if (!ready || !SetEvent(ready)) _exit(11);
  auto goName = Wide(Env("WIN_SYNC_GO"));
  HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, goName.c_str());
  if (!go || WaitForSingleObject(go, 30000) != WAIT_OBJECT_0) _exit(12);
  if (Env("WIN_SYNC_KEEP").empty() && !ReleaseMutex(m)) _exit(13);
  _exit(0);
}

// Child: the exit code is the error OpenMutexW(SYNCHRONIZE, WIN_SYNC_MUTEX) gives (0: opened).
TEST(SyncChild, ProbeMutex) {
  if (!synctest::InChild()) GTEST_SKIP() << "runs in a child process";
  auto name = Wide(Env("WIN_SYNC_MUTEX"));
  HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
  _exit(m ? 0 : static_cast<int>(GetLastError() & 0xFF));
}

class SyncProcessesTest : public SyncNamedTest {
 protected:
  void SetUp() override {
    ready_ = CreateEventW(nullptr, TRUE, FALSE, u"Local\\test_ready");
    go_ = CreateEventW(nullptr, TRUE, FALSE, u"Local\\test_go");
    ASSERT_NE(nullptr, ready_);
    ASSERT_NE(nullptr, go_);
  }
  void TearDown() override {
    CloseHandle(ready_);
    CloseHandle(go_);
  }
  std::map<std::string, std::string> HolderEnv(const std::string &mutex, bool keep) {
    std::map<std::string, std::string> env = {
        {"WIN_SYNC_MUTEX", mutex}, {"WIN_SYNC_READY", "Local\\test_ready"}, {"WIN_SYNC_GO", "Local\\test_go"}};
    if (keep) env["WIN_SYNC_KEEP"] = "1";
    return env;
  }
  HANDLE ready_ = nullptr;
  HANDLE go_ = nullptr;
};

TEST_F(SyncProcessesTest, OwnershipOfANamedMutexHoldsAcrossProcesses) {
  ChildProcess child("SyncChild.HoldMutex", HolderEnv("Global\\busy_sign", false));
  ASSERT_TRUE(child.started());
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ready_, 20000));

  // A query handle first, then one that can wait: the second needs more of the object.
  HANDLE query = OpenMutexW(READ_CONTROL, FALSE, u"Global\\busy_sign");
  EXPECT_NE(nullptr, query);
  SetLastError(0xdeadbeef);
  HANDLE m = CreateMutexW(nullptr, FALSE, u"Global\\busy_sign");
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
  CloseHandle(query);
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(m, 100));

  EXPECT_TRUE(SetEvent(go_));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m, 20000));
  EXPECT_EQ(0, child.Wait());
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
}

TEST_F(SyncProcessesTest, AProcessThatEndsOwningAMutexAbandonsIt) {
  static const struct {
    const char *name;
    bool killed;  // SIGKILL, else the child exits without ReleaseMutex
  } cases[] = {{"holder exits", false}, {"holder is killed", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ResetEvent(ready_);
    ResetEvent(go_);
    ChildProcess child("SyncChild.HoldMutex", HolderEnv("Global\\abandoned", true));
    ASSERT_TRUE(child.started());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ready_, 20000));
    HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\abandoned");
    ASSERT_NE(nullptr, m);
    // The waiter is blocked until the holder ends, then owns the mutex, abandoned.
    DWORD waited = 0;
    HANDLE waiter = RunThread([&] {
      waited = WaitForSingleObject(m, 20000);
      if (waited == WAIT_ABANDONED) ReleaseMutex(m);
      return 0u;
    });
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(waiter, 50));
    if (c.killed) {
      child.Kill();
    } else {
      SetEvent(go_);
      EXPECT_EQ(0, child.Wait());
    }
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(waiter, 20000));
    EXPECT_EQ(static_cast<DWORD>(WAIT_ABANDONED), waited);
    CloseHandle(waiter);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m, 0));  // released normally since
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
  }
}

TEST_F(SyncProcessesTest, ANameHeldOnlyByAKilledProcessIsGone) {
  ChildProcess child("SyncChild.HoldMutex", HolderEnv("Global\\crashed_sign", true));
  ASSERT_TRUE(child.started());
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ready_, 20000));
  ChildProcess probe("SyncChild.ProbeMutex", {{"WIN_SYNC_MUTEX", "Global\\crashed_sign"}});
  EXPECT_EQ(0, probe.Wait());
  child.Kill();

  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, OpenMutexW(READ_CONTROL, FALSE, u"Global\\crashed_sign"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  SetLastError(0xdeadbeef);
  HANDLE m = CreateMutexW(nullptr, FALSE, u"Global\\crashed_sign");
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m, 0));  // a new mutex: not abandoned
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
}

TEST_F(SyncProcessesTest, AProcessOfAnotherRootDoesNotSeeTheName) {
  HANDLE m = CreateMutexW(nullptr, FALSE, u"Global\\root_local");
  ASSERT_NE(nullptr, m);
  ChildProcess same("SyncChild.ProbeMutex", {{"WIN_SYNC_MUTEX", "Global\\root_local"}});
  EXPECT_EQ(0, same.Wait());
  wintest::TestRoot other;  // points WINROOT elsewhere until it ends
  ChildProcess elsewhere("SyncChild.ProbeMutex", {{"WIN_SYNC_MUTEX", "Global\\root_local"}, {"WINROOT", other.dir()}});
  EXPECT_EQ(static_cast<int>(ERROR_FILE_NOT_FOUND), elsewhere.Wait());
  CloseHandle(m);
}

TEST_F(SyncProcessesTest, AnotherUsersProcessIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
  // The child must reach the root's run-time folder; the objects are what must refuse it.
  chmod(root_.dir().c_str(), 0755);
  chmod((root_.dir() + "/run").c_str(), 0755);
  SECURITY_DESCRIPTOR sd;
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE));
  SECURITY_ATTRIBUTES nullDacl = {sizeof nullDacl, &sd, FALSE};
  HANDLE open = CreateMutexW(&nullDacl, FALSE, u"Global\\null_dacl_sign");
  HANDLE plain = CreateMutexW(nullptr, FALSE, u"Global\\default_sign");
  ASSERT_NE(nullptr, open);
  ASSERT_NE(nullptr, plain);
  for (const char *name : {"Global\\null_dacl_sign", "Global\\default_sign"}) {
    SCOPED_TRACE(name);
    ChildProcess nobody("SyncChild.ProbeMutex", {{"WIN_SYNC_MUTEX", name}}, 65534);
    int result = nobody.Wait();
    if (result == 127 || result == 126) GTEST_SKIP() << "cannot run this binary as another user";
    EXPECT_EQ(static_cast<int>(ERROR_ACCESS_DENIED), result);
  }
  CloseHandle(open);
  CloseHandle(plain);
}

// Child: opens the mutex WIN_SYNC_MUTEX with the access WIN_SYNC_ACCESS (decimal), or creates
// it when that is "create"; the exit code is 0 when that worked (and 1 when creating found it),
// else the error's low byte.
TEST(SyncChild, OpenMutexAs) {
  if (!synctest::InChild()) GTEST_SKIP() << "runs in a child process";
  auto name = Wide(Env("WIN_SYNC_MUTEX"));
  std::string access = Env("WIN_SYNC_ACCESS");
  SetLastError(0);
  HANDLE m = access == "create" ? CreateMutexW(nullptr, FALSE, name.c_str())
                                : OpenMutexW(static_cast<DWORD>(std::stoul(access)), FALSE, name.c_str());
  if (!m) _exit(static_cast<int>(GetLastError() & 0xFF));
  _exit(GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0);
}

// Mutexes of the root's user "Alice", opened by processes of Alice and of Bob.
TEST_F(SyncProcessesTest, DaclsDecideWhatOtherUsersMayDo) {
  ASSERT_TRUE(winplat::SetRootSetting("UserName", "Alice"));
  auto Make = [](const char16_t *sddl, const char16_t *name) -> HANDLE {
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (sddl && !ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr))
      return nullptr;
    SECURITY_ATTRIBUTES sa = {sizeof sa, sd, FALSE};
    HANDLE h = CreateMutexW(sd ? &sa : nullptr, FALSE, name);
    LocalFree(sd);
    return h;
  };
  // Everyone may test that it exists; the owner may do everything.
  HANDLE busy = Make(u"D:(A;;0x00120000;;;WD)(A;;GA;;;OW)", u"Global\\dacl_busy");
  HANDLE plain = Make(nullptr, u"Global\\dacl_default");
  // Everyone but waiting (the deny comes first).
  HANDLE nowait = Make(u"D:(D;;0x00100000;;;WD)(A;;GA;;;WD)", u"Global\\dacl_nowait");
  ASSERT_TRUE(busy && plain && nowait);

  const std::string all = std::to_string(MUTEX_ALL_ACCESS), rc = std::to_string(READ_CONTROL),
                    sync = std::to_string(SYNCHRONIZE), query = std::to_string(MUTANT_QUERY_STATE),
                    maximum = std::to_string(MAXIMUM_ALLOWED), generic = std::to_string(GENERIC_READ);
  const int denied = ERROR_ACCESS_DENIED;
  static const char *const kAlice = "Alice";
  static const char *const kBob = "Bob";
  const struct {
    const char *user;
    const char *mutex;
    std::string access;
    int result;
  } cases[] = {
      {kBob, "Global\\dacl_busy", rc, 0},
      {kBob, "Global\\dacl_busy", sync, 0},
      {kBob, "Global\\dacl_busy", maximum, 0},
      {kBob, "Global\\dacl_busy", query, denied},
      {kBob, "Global\\dacl_busy", generic, denied},
      {kBob, "Global\\dacl_busy", all, denied},
      {kBob, "Global\\dacl_busy", "create", denied},
      {kAlice, "Global\\dacl_busy", all, 0},
      {kAlice, "Global\\dacl_busy", "create", 1},
      {kBob, "Global\\dacl_default", rc, denied},
      {kBob, "Global\\dacl_default", maximum, denied},
      {kAlice, "Global\\dacl_default", all, 0},
      {kBob, "Global\\dacl_nowait", all, denied},
      {kBob, "Global\\dacl_nowait", sync, denied},
      {kBob, "Global\\dacl_nowait", query, 0},
      {kAlice, "Global\\dacl_nowait", sync, denied},  // the owner too
      {kAlice, "Global\\dacl_nowait", rc, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.user << " " << c.mutex << " " << c.access);
    ChildProcess child("SyncChild.OpenMutexAs",
                       {{"WINUSER", c.user}, {"WIN_SYNC_MUTEX", c.mutex}, {"WIN_SYNC_ACCESS", c.access}});
    EXPECT_EQ(c.result, child.Wait());
  }
  // In its creator's process the DACL holds as well.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\dacl_nowait"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  HANDLE maximumHandle = OpenMutexW(MAXIMUM_ALLOWED, FALSE, u"Global\\dacl_nowait");
  ASSERT_NE(nullptr, maximumHandle);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(maximumHandle, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  for (HANDLE h : {busy, plain, nowait, maximumHandle}) CloseHandle(h);
}

TEST_F(SyncNamedTest, MalformedDaclsAreRefused) {
  alignas(4) BYTE acl[64] = {};
  ACL header = {ACL_REVISION, 0, sizeof acl, 1, 0};
  std::memcpy(acl, &header, sizeof header);
  // One entry whose size runs past the ACL.
  ACE_HEADER ace = {ACCESS_ALLOWED_ACE_TYPE, 0, 200};
  std::memcpy(acl + sizeof header, &ace, sizeof ace);
  SECURITY_DESCRIPTOR sd;
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, reinterpret_cast<PACL>(acl), FALSE));
  SECURITY_ATTRIBUTES sa = {sizeof sa, &sd, FALSE};
  static const struct {
    const char *name;
    BYTE type;
    WORD size;
    BYTE sidCount;
  } cases[] = {
      {"entry past the ACL", ACCESS_ALLOWED_ACE_TYPE, 200, 1},
      {"audit entry in a DACL", 2, 20, 1},
      {"SID past its entry", ACCESS_ALLOWED_ACE_TYPE, 20, 5},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ACE_HEADER h = {c.type, 0, c.size};
    std::memcpy(acl + sizeof header, &h, sizeof h);
    acl[sizeof header + 8] = SID_REVISION;
    acl[sizeof header + 9] = c.sidCount;
    SetLastError(0xdeadbeef);
    EXPECT_EQ(nullptr, CreateMutexW(&sa, FALSE, u"Global\\bad_dacl"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_SECURITY_DESCR), GetLastError());
  }
  EXPECT_EQ(nullptr, OpenMutexW(READ_CONTROL, FALSE, u"Global\\bad_dacl"));
}

}  // namespace
