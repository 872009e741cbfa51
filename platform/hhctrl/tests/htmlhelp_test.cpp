// HtmlHelpW: requests recorded in tests, and help files opened by the document handler otherwise.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../../kernel32/tests/process_helpers.h"
#include "htmlhelp.h"
#include "windows.h"
#include "winplat/root.h"
#include "wintest/shell_requests.h"
#include "wintest/test_root.h"

namespace {

TEST(HtmlHelpTest, RequestsAreRecorded) {
  wintest::TestRoot root;
  wintest::ShellRequests requests;
  HWND owner = reinterpret_cast<HWND>(0x1234);
  EXPECT_EQ(nullptr, HtmlHelpW(owner, u"C:\\Program Files\\Vendor\\zvrqvenus.chm", HH_DISPLAY_TOPIC, 0));
  EXPECT_EQ(nullptr, HtmlHelpW(owner, u"C:\\drivers\\help.chm", HH_HELP_CONTEXT, 1171));
  EXPECT_EQ(nullptr, HtmlHelpW(nullptr, u"C:\\drivers\\help.chm", HH_DISPLAY_TOPIC,
                               reinterpret_cast<DWORD_PTR>(u"/html/scan.htm")));
  EXPECT_EQ(nullptr, HtmlHelpA(nullptr, "C:\\drivers\\help.chm", HH_DISPLAY_TOPIC,
                               reinterpret_cast<DWORD_PTR>("/html/print.htm")));
  EXPECT_EQ(nullptr, HtmlHelpW(nullptr, nullptr, HH_CLOSE_ALL, 0));

  static const struct {
    HWND caller;
    const char16_t *file;
    UINT command;
    DWORD_PTR data;  // ~0: a pointer, not compared
    const char16_t *topic;
  } expected[] = {
      {owner, u"C:\\Program Files\\Vendor\\zvrqvenus.chm", HH_DISPLAY_TOPIC, 0, u""},
      {owner, u"C:\\drivers\\help.chm", HH_HELP_CONTEXT, 1171, u""},
      {nullptr, u"C:\\drivers\\help.chm", HH_DISPLAY_TOPIC, ~DWORD_PTR(0), u"/html/scan.htm"},
      {nullptr, u"C:\\drivers\\help.chm", HH_DISPLAY_TOPIC, ~DWORD_PTR(0), u"/html/print.htm"},
      {nullptr, u"", HH_CLOSE_ALL, 0, u""},
  };
  auto help = requests.Help();
  ASSERT_EQ(std::size(expected), help.size());
  for (size_t i = 0; i < help.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].caller, help[i].caller);
    EXPECT_EQ(expected[i].file, help[i].file);
    EXPECT_EQ(expected[i].command, help[i].command);
    if (expected[i].data != ~DWORD_PTR(0)) {
      EXPECT_EQ(expected[i].data, help[i].data);
    }
    EXPECT_EQ(expected[i].topic, help[i].topic);
  }
}

TEST(HtmlHelpTest, OutsideTestsTheHelpFileOpensThroughTheDocumentHandler) {
  wintest::TestRoot root;
  proctest::PlaceChild(root, "Program Files/Test App/child.exe");
  std::filesystem::create_directories(root.HostPath("drivers"));
  std::ofstream(root.HostPath("drivers/help.chm")) << "ITSF";
  ASSERT_TRUE(winplat::SetRootSetting("ShellOpenHandler", "\"C:\\Program Files\\Test App\\child.exe\" report C:\\h.txt"));

  static const struct {
    const char16_t *file;
    UINT command;
    DWORD_PTR data;
  } cases[] = {
      {u"C:\\drivers\\help.chm", HH_HELP_CONTEXT, 2001},
      {u"C:\\drivers\\help.chm::/html/scan.htm>main", HH_DISPLAY_TOPIC, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(proctest::Utf8(c.file));
    std::filesystem::remove(root.HostPath("h.txt"));
    EXPECT_EQ(nullptr, HtmlHelpW(nullptr, c.file, c.command, c.data));
    std::map<std::string, std::string> report;
    for (int i = 0; i < 2000 && report["cmdlineA"].empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      report = proctest::ReadReport(root.HostPath("h.txt"));
    }
    EXPECT_EQ("C:\\drivers\\help.chm", report["arg3"]);
  }
  // A missing file opens nothing.
  std::filesystem::remove(root.HostPath("h.txt"));
  EXPECT_EQ(nullptr, HtmlHelpW(nullptr, u"C:\\drivers\\none.chm", HH_HELP_CONTEXT, 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(std::filesystem::exists(root.HostPath("h.txt")));
}

}  // namespace
