// Processes: finding and starting programs, what the child sees, exit codes, termination,
// opening, enumeration and sessions.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "process_helpers.h"
#include "psapi.h"
#include "winplat/root.h"
#include "windows.h"
#include "wintest/test_root.h"

namespace {

using proctest::ReadReport;
using proctest::Start;
using proctest::WaitForExitCode;

constexpr char16_t kChild[] = u"C:\\Program Files\\Test App\\child.exe";

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { proctest::PlaceChild(root_, "Program Files/Test App/child.exe"); }
  void TearDown() override {
    for (HANDLE h : started_) {
      TerminateProcess(h, 0);
      WaitForSingleObject(h, 10000);
      CloseHandle(h);
    }
  }
  // Keeps the process handle for clean-up and closes the thread handle.
  HANDLE Keep(const PROCESS_INFORMATION &pi) {
    if (pi.hThread) CloseHandle(pi.hThread);
    if (pi.hProcess) started_.push_back(pi.hProcess);
    return pi.hProcess;
  }
  wintest::TestRoot root_;
  std::vector<HANDLE> started_;
};

TEST_F(ProcessTest, ChildGetsCommandLineDirectoryAndStartupInfo) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = 0;  // SW_HIDE
  std::u16string line = std::u16string(u"\"") + kChild + u"\" report C:\\out.txt \"a b\" c\\\"d \"e\\\\\" f\\\\g";
  PROCESS_INFORMATION pi = Start(line, u"c:\\windows", &si);
  ASSERT_NE(nullptr, pi.hProcess) << GetLastError();
  EXPECT_NE(nullptr, pi.hThread);
  EXPECT_EQ(pi.dwProcessId, GetProcessId(pi.hProcess));
  EXPECT_NE(0u, pi.dwThreadId);
  Keep(pi);
  EXPECT_EQ(0x1234ABCDu, WaitForExitCode(pi.hProcess));

  auto report = ReadReport(root_.HostPath("out.txt"));
  EXPECT_EQ(proctest::Utf8(line), report["cmdline"]);
  EXPECT_EQ("7", report["argc"]);
  EXPECT_EQ("report", report["arg1"]);
  EXPECT_EQ("C:\\out.txt", report["arg2"]);
  EXPECT_EQ("a b", report["arg3"]);
  EXPECT_EQ("c\"d", report["arg4"]);
  EXPECT_EQ("e\\", report["arg5"]);
  EXPECT_EQ("f\\\\g", report["arg6"]);
  EXPECT_EQ("C:\\windows", report["cwd"]);
  EXPECT_EQ("1", report["flags"]);
  EXPECT_EQ("0", report["show"]);
  EXPECT_EQ(std::to_string(pi.dwProcessId), report["pid"]);
}

TEST_F(ProcessTest, FindsProgramsAsWindowsDoes) {
  proctest::PlaceChild(root_, "Windows/System32/syschild.exe");
  proctest::PlaceChild(root_, "Work/here.exe");
  std::filesystem::create_directories(root_.HostPath("Program Files/Test App/folder.exe"));
  std::ofstream(root_.HostPath("Work/text.exe")) << "not a program\n";
  chmod(root_.HostPath("Work/text.exe").c_str(), 0755);
  static const struct {
    const char *name;
    const char16_t *application;
    const char16_t *commandLine;
    const char16_t *directory;  // the caller's current directory
    DWORD error;
    DWORD exitCode = 5;
  } cases[] = {
      {"quoted full path", nullptr, u"\"C:\\Program Files\\Test App\\child.exe\" exit 5", nullptr, ERROR_SUCCESS},
      // The child's own arguments then begin with "Files\Test", which it refuses with 98.
      {"unquoted path with blanks, no extension", nullptr, u"C:\\Program Files\\Test App\\child exit 5", nullptr,
       ERROR_SUCCESS, 98},
      {"application name and command line", u"C:\\Program Files\\Test App\\child.exe", u"anything exit 5", nullptr,
       ERROR_SUCCESS},
      {"bare name in System32", nullptr, u"syschild exit 5", nullptr, ERROR_SUCCESS},
      {"bare name in the current directory", nullptr, u"here.exe exit 5", u"C:\\Work", ERROR_SUCCESS},
      {"relative name with a folder", nullptr, u"Work\\here exit 5", nullptr, ERROR_SUCCESS},
      {"application name gets no extension", u"C:\\Program Files\\Test App\\child", u"x exit 5", nullptr,
       ERROR_FILE_NOT_FOUND},
      {"missing program", nullptr, u"nosuch.exe exit 5", nullptr, ERROR_FILE_NOT_FOUND},
      {"missing folder", nullptr, u"\"C:\\No Such\\child.exe\" exit 5", nullptr, ERROR_PATH_NOT_FOUND},
      {"a folder", nullptr, u"\"C:\\Program Files\\Test App\\folder.exe\"", nullptr, ERROR_ACCESS_DENIED},
      {"not an executable", nullptr, u"C:\\Work\\text.exe", nullptr, ERROR_BAD_EXE_FORMAT},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SetCurrentDirectoryW(c.directory ? c.directory : u"C:\\"));
    SetLastError(0xdeadbeef);
    PROCESS_INFORMATION pi = Start(c.commandLine, nullptr, nullptr, c.application);
    if (c.error != ERROR_SUCCESS) {
      EXPECT_EQ(nullptr, pi.hProcess);
      EXPECT_EQ(c.error, GetLastError());
      continue;
    }
    ASSERT_NE(nullptr, pi.hProcess) << GetLastError();
    EXPECT_EQ(c.exitCode, WaitForExitCode(Keep(pi)));
  }
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\"));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, Start(std::u16string(u"\"") + kChild + u"\" exit 5", u"C:\\Nowhere").hProcess);
  EXPECT_EQ(static_cast<DWORD>(ERROR_DIRECTORY), GetLastError());
}

TEST_F(ProcessTest, ChildGetsTheWindowsEnvironment) {
  ASSERT_TRUE(SetEnvironmentVariableW(u"TESTVAR", u"from parent"));
  const char16_t given[] = u"TESTVAR=given\0OTHER=1\0";
  static const struct {
    const char *name;
    const void *block;
    DWORD flags;
    const char *value;
  } cases[] = {
      {"the parent's block", nullptr, 0, "from parent"},
      {"a block of its own", given, CREATE_UNICODE_ENVIRONMENT, "given"},
      {"an ANSI block", "TESTVAR=ansi\xE9\0\0", 0, "ansi\xC3\xA9"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    std::u16string line = std::u16string(u"\"") + kChild + u"\" report C:\\env.txt";
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, c.flags, const_cast<void *>(c.block),
                               nullptr, &si, &pi));
    WaitForExitCode(Keep(pi));
    EXPECT_EQ(c.value, ReadReport(root_.HostPath("env.txt"))["TESTVAR"]);
  }
}

TEST_F(ProcessTest, AnsiStarts) {
  proctest::PlaceChild(root_, "Caf\xC3\xA9/child.exe");
  static const struct {
    const char *commandLine;
    UINT result;  // WinExec's
  } cases[] = {
      {"\"C:\\Caf\xE9\\child.exe\" report C:\\ansi.txt \xE9t\xE9", 33},
      {"C:\\nosuch.exe", ERROR_FILE_NOT_FOUND},
      {"C:\\No Such\\x.exe", ERROR_FILE_NOT_FOUND},
      {"\"C:\\No Such\\x.exe\"", ERROR_PATH_NOT_FOUND},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.commandLine);
    EXPECT_EQ(c.result, WinExec(c.commandLine, 0));
  }
  // WinExec does not hand out the process: wait for the report.
  std::string report = root_.HostPath("ansi.txt");
  for (int i = 0; i < 2000 && ReadReport(report)["cmdlineA"].empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  auto facts = ReadReport(report);
  EXPECT_EQ(cases[0].commandLine, facts["cmdlineA"]);
  EXPECT_EQ("\xC3\xA9t\xC3\xA9", facts["arg3"]);
  EXPECT_EQ("1", facts["flags"]);
}

TEST_F(ProcessTest, ExitCodes) {
  static const struct {
    const char16_t *arguments;
    DWORD code;
  } cases[] = {
      {u" exit 0", 0}, {u" exit 0xC0000005", 0xC0000005}, {u" return 7", 7}, {u" exit 300", 300},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(proctest::Utf8(c.arguments));
    PROCESS_INFORMATION pi = Start(std::u16string(u"\"") + kChild + u"\"" + c.arguments);
    ASSERT_NE(nullptr, pi.hProcess) << GetLastError();
    EXPECT_EQ(c.code, WaitForExitCode(Keep(pi)));
  }
}

TEST_F(ProcessTest, TerminateProcessEndsTheChildWithTheGivenCode) {
  HANDLE h = Keep(Start(std::u16string(u"\"") + kChild + u"\" sleep"));
  ASSERT_NE(nullptr, h);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(h, &code));
  EXPECT_EQ(static_cast<DWORD>(STILL_ACTIVE), code);

  // A handle without PROCESS_TERMINATE may not end it.
  HANDLE limited = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, GetProcessId(h));
  ASSERT_NE(nullptr, limited);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(TerminateProcess(limited, 1));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());

  EXPECT_TRUE(TerminateProcess(h, 1234567));
  EXPECT_EQ(1234567u, WaitForExitCode(h));
  // Other handles to the process see the same end.
  EXPECT_TRUE(GetExitCodeProcess(limited, &code));
  EXPECT_EQ(1234567u, code);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(TerminateProcess(h, 1));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  CloseHandle(limited);
}

TEST_F(ProcessTest, OpenAndEnumerateRunningPrograms) {
  HANDLE h = Keep(Start(std::u16string(u"\"") + kChild + u"\" sleep"));
  ASSERT_NE(nullptr, h);
  DWORD pid = GetProcessId(h);

  DWORD pids[256], needed = 0;
  ASSERT_TRUE(EnumProcesses(pids, sizeof pids, &needed));
  std::vector<DWORD> listed(pids, pids + needed / sizeof(DWORD));
  EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), pid));
  EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), GetCurrentProcessId()));

  HANDLE opened = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  ASSERT_NE(nullptr, opened);
  HMODULE module = nullptr;
  ASSERT_TRUE(EnumProcessModules(opened, &module, sizeof module, &needed));
  EXPECT_EQ(sizeof(HMODULE), needed);
  WCHAR name[1024];
  EXPECT_EQ(9u, GetModuleBaseNameW(opened, module, name, 1024));
  EXPECT_EQ(std::u16string(u"child.exe"), name);
  EXPECT_EQ(4u, GetModuleBaseNameW(opened, module, name, 5));  // cut to the buffer
  EXPECT_EQ(std::u16string(u"chil"), name);
  ASSERT_NE(0u, GetModuleFileNameExW(opened, nullptr, name, 1024));
  EXPECT_EQ(std::u16string(kChild), name);

  // The name needs both query and read rights.
  HANDLE queryOnly = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0u, GetModuleBaseNameW(queryOnly, nullptr, name, 1024));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  CloseHandle(queryOnly);

  // Once it has ended the process is gone from the list and cannot be opened.
  ASSERT_TRUE(TerminateProcess(h, 3));
  EXPECT_EQ(3u, WaitForExitCode(h));
  ASSERT_TRUE(EnumProcesses(pids, sizeof pids, &needed));
  listed.assign(pids, pids + needed / sizeof(DWORD));
  EXPECT_EQ(listed.end(), std::find(listed.begin(), listed.end(), pid));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0u, GetModuleBaseNameW(opened, nullptr, name, 1024));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PARTIAL_COPY), GetLastError());
  CloseHandle(opened);

  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST_F(ProcessTest, WaitsOnProcessAndThreadHandles) {
  PROCESS_INFORMATION pi = Start(std::u16string(u"\"") + kChild + u"\" sleep");
  ASSERT_NE(nullptr, pi.hProcess);
  started_.push_back(pi.hProcess);
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(pi.hProcess, 0));
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(pi.hThread, 20));

  // Waiting needs SYNCHRONIZE; another handle to the same process sees the same end.
  HANDLE noSync = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pi.dwProcessId);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(noSync, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  HANDLE waiter = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pi.dwProcessId);
  ASSERT_NE(nullptr, waiter);

  DWORD result = WAIT_FAILED;
  std::thread t([&] { result = WaitForSingleObject(waiter, INFINITE); });
  ASSERT_TRUE(TerminateProcess(pi.hProcess, 42));
  t.join();
  EXPECT_EQ(WAIT_OBJECT_0, result);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(waiter, &code));
  EXPECT_EQ(42u, code);
  HANDLE both[2] = {pi.hProcess, pi.hThread};
  EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, both, TRUE, 5000));
  CloseHandle(noSync);
  CloseHandle(waiter);
  CloseHandle(pi.hThread);
}

TEST_F(ProcessTest, CurrentProcessPseudoHandle) {
  HANDLE self = GetCurrentProcess();
  EXPECT_EQ(GetCurrentProcessId(), GetProcessId(self));
  HMODULE module = nullptr;
  DWORD needed = 0;
  ASSERT_TRUE(EnumProcessModules(self, &module, sizeof module, &needed));
  EXPECT_EQ(GetModuleHandleW(nullptr), module);
  WCHAR name[MAX_PATH], expected[MAX_PATH];
  ASSERT_NE(0u, GetModuleBaseNameW(self, module, name, MAX_PATH));
  EXPECT_EQ(std::u16string(u"kernel32_tests"), name);
  // Another module of this process is named by its file.
  HMODULE kernel = GetModuleHandleW(u"kernel32.dll");
  ASSERT_NE(nullptr, kernel);
  ASSERT_NE(0u, GetModuleFileNameExW(self, kernel, name, MAX_PATH));
  ASSERT_NE(0u, GetModuleFileNameW(kernel, expected, MAX_PATH));
  EXPECT_EQ(std::u16string(expected), name);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(self, &code));
  EXPECT_EQ(static_cast<DWORD>(STILL_ACTIVE), code);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetExitCodeProcess(reinterpret_cast<HANDLE>(0x12345670), &code));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

TEST(ProcessSessionTest, SessionsFromTheRootAndTheCreator) {
  wintest::TestRoot root(std::map<std::string, std::string>{{"SessionId", "3"}});
  proctest::PlaceChild(root, "child.exe");
  DWORD session = 0;
  ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
  EXPECT_EQ(3u, session);
  EXPECT_EQ(3u, WTSGetActiveConsoleSessionId());
  ASSERT_TRUE(winplat::SetRootSetting("ConsoleSessionId", "5"));
  EXPECT_EQ(5u, WTSGetActiveConsoleSessionId());
  // Programs look it up by name in "Kernel32.dll".
  using ConsoleSession = DWORD(WINAPI *)();
  auto lookedUp = reinterpret_cast<ConsoleSession>(
      GetProcAddress(GetModuleHandleW(u"Kernel32.dll"), "WTSGetActiveConsoleSessionId"));
  ASSERT_NE(nullptr, lookedUp);
  EXPECT_EQ(5u, lookedUp());

  // A child inherits its creator's session unless WINSESSION names another.
  static const struct {
    const char *winsession;
    DWORD session;
  } cases[] = {{nullptr, 3}, {"2", 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.winsession ? c.winsession : "inherited");
    if (c.winsession) setenv("WINSESSION", c.winsession, 1);
    PROCESS_INFORMATION pi = Start(u"C:\\child.exe report C:\\session.txt");
    unsetenv("WINSESSION");
    ASSERT_NE(nullptr, pi.hProcess);
    // The child may already have ended (and left the register), so only a found entry counts.
    if (ProcessIdToSessionId(pi.dwProcessId, &session)) {
      EXPECT_EQ(c.session, session);
    }
    WaitForExitCode(pi.hProcess);
    EXPECT_EQ(std::to_string(c.session), ReadReport(root.HostPath("session.txt"))["session"]);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ProcessIdToSessionId(0, &session));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST(ProcessUserTest, ChildrenRunAsTheirCreatorsUserUnlessToldOtherwise) {
  wintest::TestRoot root(std::map<std::string, std::string>{{"UserName", "Alice"}});
  proctest::PlaceChild(root, "child.exe");
  std::filesystem::create_directories(root.HostPath("Users/Bob"));
  // Alice's own settings: a process of Bob's has its own profile and HKEY_CURRENT_USER.
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\WinUserTest", 0, nullptr, 0, KEY_ALL_ACCESS,
                                           nullptr, &key, nullptr));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"Name", 0, REG_SZ, reinterpret_cast<const BYTE *>(u"Alice's"), 16));
  RegCloseKey(key);
  static const struct {
    const char *winuser;
    const char *user, *profile, *hkcu;
  } cases[] = {{nullptr, "Alice", "C:\\Users\\Alice", "Alice's"}, {"Bob", "Bob", "C:\\Users\\Bob", "<none>"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.winuser ? c.winuser : "inherited");
    if (c.winuser) setenv("WINUSER", c.winuser, 1);
    PROCESS_INFORMATION pi = Start(u"C:\\child.exe report C:\\user.txt");
    unsetenv("WINUSER");
    ASSERT_NE(nullptr, pi.hProcess);
    WaitForExitCode(pi.hProcess);
    auto report = ReadReport(root.HostPath("user.txt"));
    EXPECT_EQ(c.user, report["user"]);
    EXPECT_EQ(c.profile, report["profile"]);
    EXPECT_EQ(c.hkcu, report["hkcu"]);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
}

}  // namespace

// A program copied with CopyFileW is still a program: the copy starts as the original does.
TEST_F(ProcessTest, CopiedProgramStarts) {
  ASSERT_TRUE(CopyFileW(kChild, u"C:\\Program Files\\Test App\\copy.exe", FALSE)) << GetLastError();
  PROCESS_INFORMATION pi = Start(u"\"C:\\Program Files\\Test App\\copy.exe\" exit 7");
  ASSERT_NE(nullptr, pi.hProcess) << GetLastError();
  Keep(pi);
  EXPECT_EQ(7u, WaitForExitCode(pi.hProcess));
}
