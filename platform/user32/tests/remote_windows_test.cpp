// Top-level windows of another program of the same root: finding them, reading what they
// publish, and driving them with messages, ShowWindow, SetForegroundWindow and WM_CLOSE.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "windows.h"
#include "winplat/user.h"
#include "wintest/test_root.h"

namespace {

bool WaitFor(const std::function<bool()> &condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::u16string TextOf(HWND hwnd) {
  WCHAR text[128] = {};
  GetWindowTextW(hwnd, text, 128);
  return text;
}

class RemoteWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::path to = root_.HostPath("Program Files/Test App/winchild.exe");
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(wintest::BuildPath("modules/winchild.exe"), to,
                               std::filesystem::copy_options::overwrite_existing);
    chmod(to.c_str(), 0755);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    std::u16string line = u"\"C:\\Program Files\\Test App\\winchild.exe\"";
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_));
    CloseHandle(pi_.hThread);
    ASSERT_TRUE(WaitFor([&] { return (window_ = FindWindowW(u"ChildFrame", u"Child window")) != nullptr; }));
  }
  void TearDown() override {
    if (!pi_.hProcess) return;
    TerminateProcess(pi_.hProcess, 0);
    WaitForSingleObject(pi_.hProcess, 10000);
    CloseHandle(pi_.hProcess);
  }
  DWORD ExitCode() {
    DWORD code = STILL_ACTIVE;
    WaitFor([&] { return GetExitCodeProcess(pi_.hProcess, &code) && code != STILL_ACTIVE; });
    return code;
  }
  wintest::TestRoot root_;
  PROCESS_INFORMATION pi_{};
  HWND window_ = nullptr;
};

struct Search {
  HWND found = nullptr;
};

BOOL CALLBACK FindMarked(HWND hwnd, LPARAM lParam) {
  if (GetPropW(hwnd, u"Q4W10_AUTORUN") == reinterpret_cast<HANDLE>(0x41)) {
    reinterpret_cast<Search *>(lParam)->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

TEST_F(RemoteWindowTest, AnotherProgramsWindowIsFoundAndDescribed) {
  EXPECT_TRUE(IsWindow(window_));
  EXPECT_TRUE(IsWindowVisible(window_));
  EXPECT_FALSE(IsIconic(window_));
  DWORD pid = 0;
  EXPECT_NE(0u, GetWindowThreadProcessId(window_, &pid));
  EXPECT_EQ(pi_.dwProcessId, pid);
  EXPECT_EQ(nullptr, FindWindowW(u"ChildFrame", u"No such title"));
  EXPECT_EQ(window_, FindWindowW(nullptr, u"child WINDOW"));
  WCHAR cls[32];
  EXPECT_EQ(10, GetClassNameW(window_, cls, 32));
  WCHAR module[MAX_PATH];
  UINT n = GetWindowModuleFileNameW(window_, module, MAX_PATH);
  EXPECT_EQ(std::u16string(u"winchild.exe"), std::u16string(module + n - 12));

  // The child sets its property after the window appears.
  Search search;
  EXPECT_TRUE(WaitFor([&] { return !EnumWindows(FindMarked, reinterpret_cast<LPARAM>(&search)); }));
  EXPECT_EQ(window_, search.found);
  HWND popup = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (popup = FindWindowW(u"ChildFrame", u"Child popup")) != nullptr; }));
  EXPECT_EQ(window_, GetWindow(popup, GW_OWNER));
  EXPECT_EQ(window_, GetParent(popup));  // the owner of a popup
  EXPECT_EQ(popup, GetLastActivePopup(window_));
}

TEST_F(RemoteWindowTest, MessagesShowForegroundAndClose) {
  ASSERT_TRUE(PostMessageW(window_, WM_APP + 1, 42, 0));
  EXPECT_TRUE(WaitFor([&] { return TextOf(window_) == u"got 42"; }));
  EXPECT_EQ(42, SendMessageW(window_, WM_APP + 2, 21, 0));

  // A second instance restores the first and brings its popup forward.
  EXPECT_TRUE(ShowWindow(window_, SW_MINIMIZE));
  EXPECT_TRUE(IsIconic(window_));
  ShowWindow(window_, SW_RESTORE);
  EXPECT_FALSE(IsIconic(window_));
  HWND popup = GetLastActivePopup(window_);
  EXPECT_TRUE(SetForegroundWindow(popup));
  EXPECT_EQ(popup, GetForegroundWindow());

  winplat::user::BroadcastDeviceNodesChanged();
  EXPECT_TRUE(WaitFor([&] { return TextOf(window_) == u"device 7"; }));

  ASSERT_TRUE(PostMessageW(window_, WM_CLOSE, 0, 0));
  EXPECT_EQ(7u, ExitCode());
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_EQ(nullptr, FindWindowW(u"ChildFrame", nullptr));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(PostMessageW(window_, WM_APP + 1, 0, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
}

TEST_F(RemoteWindowTest, AnEndedProgramLeavesNoWindowsBehind) {
  TerminateProcess(pi_.hProcess, 3);
  EXPECT_EQ(3u, ExitCode());
  EXPECT_FALSE(IsWindow(window_));
  Search search;
  EXPECT_TRUE(EnumWindows(FindMarked, reinterpret_cast<LPARAM>(&search)));
  EXPECT_EQ(nullptr, search.found);
}

}  // namespace
