// Append-only handles of several processes writing to one file.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "file_test_util.h"
#include "process_helpers.h"
#include "wintest/test_root.h"

namespace {

TEST(CrossProcessAppendTest, EveryRecordOfTwoWritersLandsWhole) {
  wintest::TestRoot root;
  proctest::PlaceChild(root, "Program Files/Test App/child.exe");
  ASSERT_TRUE(CreateDirectoryW(u"C:\\work", nullptr));
  filetest::PutFile(u"C:\\work\\log.txt", "head\n");
  constexpr int kCount = 3000;
  const std::u16string count = u"3000";
  PROCESS_INFORMATION writers[2];
  const char16_t *tags[2] = {u"A", u"B"};
  for (int i = 0; i < 2; ++i) {
    writers[i] = proctest::Start(u"\"C:\\Program Files\\Test App\\child.exe\" append C:\\work\\log.txt " +
                                 std::u16string(tags[i]) + u" " + count + u" C:\\work\\go");
    ASSERT_TRUE(writers[i].hProcess);
  }
  filetest::PutFile(u"C:\\work\\go", "");
  for (auto &pi : writers) {
    EXPECT_EQ(0u, proctest::WaitForExitCode(pi.hProcess));
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }

  std::istringstream in(filetest::GetFile(u"C:\\work\\log.txt"));
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ("head", line);
  std::map<std::string, int> next;  // each writer's records arrive in its own order
  int bad = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string tag;
    int n = -1;
    fields >> tag >> n;
    bool whole = (tag == "A" || tag == "B") && n >= 0 &&
                 line == tag + " " + std::to_string(n) + " " + std::string(n % 61, static_cast<char>('a' + n % 26));
    if (!whole || n != next[tag]) {
      if (++bad <= 5) ADD_FAILURE() << "bad record: " << line;
      continue;
    }
    ++next[tag];
  }
  EXPECT_EQ(0, bad);
  EXPECT_EQ(kCount, next["A"]);
  EXPECT_EQ(kCount, next["B"]);
}

}  // namespace
