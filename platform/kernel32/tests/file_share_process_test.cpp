// DeleteFileW against handles and mappings of another process of the same machine root.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "file_test_util.h"
#include "process_helpers.h"
#include "wintest/test_root.h"

namespace {

class CrossProcessDeleteTest : public ::testing::Test {
 protected:
  void SetUp() override { proctest::PlaceChild(root_, "Program Files/Test App/child.exe"); }

  // Starts the child holding C:\work\held.bin; false when it did not get ready.
  bool StartHolder(DWORD share, bool map, PROCESS_INFORMATION *pi) {
    std::u16string line = u"\"C:\\Program Files\\Test App\\child.exe\" hold C:\\work\\held.bin " +
                          Decimal(share) + (map ? u" 1" : u" 0") + u" C:\\work\\ready";
    *pi = proctest::Start(line);
    if (!pi->hProcess) return false;
    for (int i = 0; i < 1000; ++i) {
      if (GetFileAttributesW(u"C:\\work\\ready") != INVALID_FILE_ATTRIBUTES) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  static std::u16string Decimal(DWORD v) {
    std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
  }
  void End(PROCESS_INFORMATION &pi) {
    TerminateProcess(pi.hProcess, 0);
    proctest::WaitForExitCode(pi.hProcess);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }

  wintest::TestRoot root_;
};

TEST_F(CrossProcessDeleteTest, AnotherProcessesHoldKeepsTheFileUntilItEnds) {
  static const struct {
    const char *what;
    DWORD share;
    bool map;
    bool deletable;
  } cases[] = {
      {"open without delete sharing", FILE_SHARE_READ | FILE_SHARE_WRITE, false, false},
      {"open with delete sharing", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false, true},
      {"only a mapped view left", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    CreateDirectoryW(u"C:\\work", nullptr);
    DeleteFileW(u"C:\\work\\ready");
    filetest::PutFile(u"C:\\work\\held.bin", std::string(4096, 'x'));
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(StartHolder(c.share, c.map, &pi));
    SetLastError(0xdeadbeef);
    EXPECT_EQ(c.deletable, !!DeleteFileW(u"C:\\work\\held.bin"));
    if (!c.deletable) {
      EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
      EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(u"C:\\work\\held.bin"));
    }
    End(pi);
    // The hold goes with the process, also when it was ended without closing anything.
    if (!c.deletable) {
      EXPECT_TRUE(DeleteFileW(u"C:\\work\\held.bin"));
    }
  }
}

}  // namespace
