// ShellExecuteW/ExW: programs with parameters and folder, associations of documents and URL
// schemes, the root's handler when there is none, and the failure codes.
#include <gtest/gtest.h>

#include "../../kernel32/tests/process_helpers.h"
#include "shellapi.h"
#include "windows.h"
#include "winplat/root.h"
#include "wintest/shell_requests.h"
#include "wintest/test_root.h"

namespace {

constexpr char16_t kChild[] = u"C:\\Program Files\\Test App\\child.exe";

class ShellExecuteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    proctest::PlaceChild(root_, "Program Files/Test App/child.exe");
    std::filesystem::create_directories(root_.HostPath("Docs/Sub Folder"));
    std::ofstream(root_.HostPath("Docs/my doc.tst")) << "document\n";
    std::ofstream(root_.HostPath("Docs/DelSelf.bat")) << "del x\n";
  }
  // The report the child writes to C:\<name>, once it is complete.
  std::map<std::string, std::string> WaitForReport(const std::string &name) {
    for (int i = 0; i < 2000; ++i) {
      auto report = proctest::ReadReport(root_.HostPath(name));
      if (!report["cmdlineA"].empty()) return report;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
  }
  void SetClassValue(const std::u16string &key, const std::u16string &value) {
    HKEY hkey;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                             &hkey, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(hkey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                                            static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR))));
    RegCloseKey(hkey);
  }
  wintest::TestRoot root_;
};

INT_PTR Result(HINSTANCE h) { return reinterpret_cast<INT_PTR>(h); }

TEST_F(ShellExecuteTest, StartsProgramsWithParametersFolderAndShowCommand) {
  EXPECT_GT(Result(ShellExecuteW(nullptr, nullptr, kChild, u"report C:\\prog.txt \"a b\"", u"C:\\Docs", SW_SHOWNORMAL)),
            32);
  auto report = WaitForReport("prog.txt");
  EXPECT_EQ("\"C:\\Program Files\\Test App\\child.exe\" report C:\\prog.txt \"a b\"", report["cmdline"]);
  EXPECT_EQ("a b", report["arg3"]);
  EXPECT_EQ("C:\\Docs", report["cwd"]);
  EXPECT_EQ(std::to_string(STARTF_USESHOWWINDOW), report["flags"]);
  EXPECT_EQ(std::to_string(SW_SHOWNORMAL), report["show"]);

  // A bare name is found in the given folder; SEE_MASK_NOCLOSEPROCESS hands out the process.
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = u"open";
  info.lpFile = u"child";
  info.lpParameters = u"exit 7";
  info.lpDirectory = u"C:\\Program Files\\Test App";
  info.nShow = SW_HIDE;
  ASSERT_TRUE(ShellExecuteExW(&info));
  EXPECT_GT(Result(info.hInstApp), 32);
  ASSERT_NE(nullptr, info.hProcess);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(info.hProcess, 20000));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(7u, code);
  CloseHandle(info.hProcess);

  info.fMask = 0;
  ASSERT_TRUE(ShellExecuteExW(&info));
  EXPECT_EQ(nullptr, info.hProcess);
}

TEST_F(ShellExecuteTest, OpensThroughTheClassesOfTheRegistry) {
  const std::u16string recorder = u"\"" + std::u16string(kChild) + u"\" report ";
  SetClassValue(u".tst", u"TestFile");
  SetClassValue(u"TestFile\\shell\\open\\command", recorder + u"C:\\open.txt \"%1\" %*");
  SetClassValue(u"TestFile\\shell\\print\\command", recorder + u"C:\\print.txt \"%1\" /p %2");
  SetClassValue(u"myproto\\shell\\open\\command", recorder + u"C:\\url.txt \"%1\"");
  SetClassValue(u"Directory\\shell\\open\\command", recorder + u"C:\\folder.txt \"%1\"");

  static const struct {
    const char *name;
    const char16_t *verb;
    const char16_t *file;
    const char16_t *parameters;
    const char *report;
    const char *target;  // the argument after the report file
    const char *next;    // the one after it
  } cases[] = {
      {"document, default verb", nullptr, u"C:\\Docs\\my doc.tst", u"-x \"y z\"", "open.txt", "C:\\Docs\\my doc.tst", "-x"},
      {"document, named verb", u"print", u"C:\\Docs\\my doc.tst", u"one two", "print.txt", "C:\\Docs\\my doc.tst", "/p"},
      {"relative document", u"open", u"my doc.tst", nullptr, "open.txt", "C:\\Docs\\my doc.tst", ""},
      {"URL scheme", u"open", u"myproto://host/a b?c=1", nullptr, "url.txt", "myproto://host/a b?c=1", ""},
      {"folder", nullptr, u"C:\\Docs\\Sub Folder", nullptr, "folder.txt", "C:\\Docs\\Sub Folder", ""},
  };
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Docs"));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(root_.HostPath(c.report));
    ASSERT_GT(Result(ShellExecuteW(nullptr, c.verb, c.file, c.parameters, nullptr, SW_SHOW)), 32);
    auto report = WaitForReport(c.report);
    EXPECT_EQ(c.target, report["arg3"]);
    EXPECT_EQ(c.next, report["arg4"]);
  }
  // "%2" of the print command is the first parameter.
  EXPECT_EQ("one", proctest::ReadReport(root_.HostPath("print.txt"))["arg5"]);

  // A verb the class lacks has no association, whatever handler the root names.
  ASSERT_TRUE(winplat::SetRootSetting("ShellOpenHandler", "C:\\x.exe"));
  SetLastError(0xdeadbeef);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.lpVerb = u"edit";
  info.lpFile = u"C:\\Docs\\my doc.tst";
  EXPECT_FALSE(ShellExecuteExW(&info));
  EXPECT_EQ(SE_ERR_NOASSOC, Result(info.hInstApp));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NO_ASSOCIATION), GetLastError());
}

TEST_F(ShellExecuteTest, WithoutAssociationTheRootsHandlerOpensIt) {
  static const struct {
    const char16_t *file;
    const char *target;
  } cases[] = {
      {u"https://www.example.com/support?id=1 2", "https://www.example.com/support?id=1 2"},
      {u"C:\\Docs\\DelSelf.bat", "C:\\Docs\\DelSelf.bat"},
      {u"C:\\Docs\\Sub Folder", "C:\\Docs\\Sub Folder"},
  };
  // Without a handler nothing opens them.
  for (const auto &c : cases) {
    SCOPED_TRACE(proctest::Utf8(c.file));
    EXPECT_EQ(SE_ERR_NOASSOC, Result(ShellExecuteW(nullptr, u"open", c.file, nullptr, nullptr, SW_SHOWNORMAL)));
  }
  ASSERT_TRUE(winplat::SetRootSetting("ShellOpenHandler", "\"C:\\Program Files\\Test App\\child.exe\" report C:\\h.txt"));
  for (const auto &c : cases) {
    SCOPED_TRACE(proctest::Utf8(c.file));
    std::filesystem::remove(root_.HostPath("h.txt"));
    ASSERT_GT(Result(ShellExecuteW(nullptr, nullptr, c.file, nullptr, nullptr, SW_SHOWNORMAL)), 32);
    EXPECT_EQ(c.target, WaitForReport("h.txt")["arg3"]);
  }
}

TEST_F(ShellExecuteTest, FailureCodes) {
  static const struct {
    const char *name;
    const char16_t *file;
    INT_PTR result;
    DWORD error;
  } cases[] = {
      {"missing file", u"C:\\Docs\\nothing.tst", SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {"missing program", u"nosuchprogram", SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {"missing folder", u"C:\\No Folder\\x.exe", SE_ERR_PNF, ERROR_PATH_NOT_FOUND},
      {"no association", u"C:\\Docs\\my doc.tst", SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {"empty name", u"", SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result, Result(ShellExecuteW(nullptr, nullptr, c.file, nullptr, nullptr, SW_SHOWNORMAL)));
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.lpFile = c.file;
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(ShellExecuteExW(&info));
    EXPECT_EQ(c.error, GetLastError());
    EXPECT_EQ(c.result, Result(info.hInstApp));
  }
}

TEST_F(ShellExecuteTest, RecordedRequestsStartNothing) {
  wintest::ShellRequests requests;
  HWND owner = reinterpret_cast<HWND>(0x1234);
  EXPECT_GT(reinterpret_cast<INT_PTR>(ShellExecuteW(owner, u"open", u"C:\\Docs\\", nullptr, nullptr, SW_SHOWNORMAL)), 32);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.lpFile = u"C:\\Docs\\my doc.tst";
  info.lpParameters = u"-x";
  info.nShow = SW_SHOWMINIMIZED;
  EXPECT_TRUE(ShellExecuteExW(&info));
  EXPECT_EQ(33, reinterpret_cast<INT_PTR>(info.hInstApp));
  EXPECT_EQ(nullptr, info.hProcess);
  auto executes = requests.Executes();
  ASSERT_EQ(2u, executes.size());
  EXPECT_EQ(owner, executes[0].owner);
  EXPECT_EQ(u"open", executes[0].verb);
  EXPECT_EQ(u"C:\\Docs\\", executes[0].file);
  EXPECT_EQ(SW_SHOWNORMAL, executes[0].show);
  EXPECT_EQ(u"", executes[1].verb);
  EXPECT_EQ(u"C:\\Docs\\my doc.tst", executes[1].file);
  EXPECT_EQ(u"-x", executes[1].parameters);
  EXPECT_EQ(SW_SHOWMINIMIZED, executes[1].show);
}

}  // namespace
