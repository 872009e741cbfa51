// Services around windows: classes freed with their module, the root's clipboard, registered
// messages, AnimateWindow on the test clock, mouse tracking and the caret.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "message_log.h"
#include "windows.h"
#include "winplat/user.h"
#include "wintest/test_root.h"
#include "wintest/ui.h"

namespace {

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(usertest::RegisterLoggingClass(u"Plain")); }
  HWND Make(DWORD style, int x, int y, int cx, int cy, HWND parent = nullptr) {
    return CreateWindowExW(0, u"Plain", u"", style, x, y, cx, cy, parent, nullptr, nullptr, nullptr);
  }
  wintest::TestRoot root_;
};

TEST_F(ServicesTest, AModulesClassesGoWithTheModule) {
  std::filesystem::path to = root_.HostPath("Program Files/Classes/classes.dll");
  std::filesystem::create_directories(to.parent_path());
  std::filesystem::copy_file(wintest::BuildPath("modules/classes.dll"), to);
  HMODULE module = LoadLibraryW(u"C:\\Program Files\\Classes\\classes.dll");
  ASSERT_NE(nullptr, module);
  auto registerClass = reinterpret_cast<ATOM (*)()>(GetProcAddress(module, "RegisterModuleClass"));
  ASSERT_NE(nullptr, registerClass);
  ASSERT_NE(0, registerClass());
  WNDCLASSW wc{};
  EXPECT_TRUE(GetClassInfoW(module, u"ModuleClass", &wc));
  EXPECT_EQ(module, wc.hInstance);
  // Another module's class of that name is not this program's.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, CreateWindowExW(0, u"ModuleClass", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS), GetLastError());
  HWND w = CreateWindowExW(0, u"ModuleClass", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, module, nullptr);
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(0x600D, SendMessageW(w, WM_APP, 0, 0));
  DestroyWindow(w);
  ASSERT_TRUE(FreeLibrary(module));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetClassInfoW(module, u"ModuleClass", &wc));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST), GetLastError());
}

HGLOBAL TextMemory(const char16_t *text) {
  size_t bytes = (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes);
  memcpy(GlobalLock(h), text, bytes);
  GlobalUnlock(h);
  return h;
}

TEST_F(ServicesTest, ClipboardTextIsSharedAndGuarded) {
  HGLOBAL refused = TextMemory(u"x");
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, SetClipboardData(CF_UNICODETEXT, refused));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN), GetLastError());
  GlobalFree(refused);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));

  HWND owner = Make(WS_POPUP, 0, 0, 10, 10);
  ASSERT_TRUE(OpenClipboard(owner));
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_NE(nullptr, SetClipboardData(CF_UNICODETEXT, TextMemory(u"Copied text")));
  // Another thread cannot open it meanwhile.
  HANDLE t = CreateThread(
      nullptr, 0, [](LPVOID) -> DWORD { return OpenClipboard(nullptr) ? 0 : GetLastError(); }, nullptr, 0, nullptr);
  WaitForSingleObject(t, 10000);
  DWORD code = 0;
  GetExitCodeThread(t, &code);
  CloseHandle(t);
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), code);
  EXPECT_TRUE(CloseClipboard());
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CloseClipboard());
  EXPECT_EQ(static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN), GetLastError());

  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(nullptr, data);
  EXPECT_EQ(std::u16string(u"Copied text"), std::u16string(static_cast<const char16_t *>(GlobalLock(data))));
  GlobalUnlock(data);
  HANDLE ansi = GetClipboardData(CF_TEXT);
  ASSERT_NE(nullptr, ansi);
  EXPECT_STREQ("Copied text", static_cast<const char *>(GlobalLock(ansi)));
  GlobalUnlock(ansi);
  CloseClipboard();
  DestroyWindow(owner);
}

TEST_F(ServicesTest, RegisteredMessagesAreOneValuePerName) {
  UINT a = RegisterWindowMessageW(u"Scanner Ready");
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(a, RegisterWindowMessageW(u"SCANNER ready"));
  UINT b = RegisterWindowMessageW(u"Another");
  EXPECT_GE(b, 0xC000u);
  EXPECT_NE(a, b);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0u, RegisterWindowMessageW(u""));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST_F(ServicesTest, AnimateWindowFadesOnTheTestClock) {
  wintest::FreezeClock();
  HWND w = Make(WS_POPUP, 0, 0, 50, 50);
  uint64_t start = winplat::user::ClockMilliseconds();
  ASSERT_TRUE(AnimateWindow(w, 800, AW_BLEND));
  EXPECT_EQ(start + 800, winplat::user::ClockMilliseconds());
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_FALSE(AnimateWindow(w, 100, AW_BLEND));  // already shown
  ASSERT_TRUE(AnimateWindow(w, 1500, AW_HIDE | AW_BLEND));
  EXPECT_FALSE(IsWindowVisible(w));
  EXPECT_EQ(start + 2300, winplat::user::ClockMilliseconds());
  DestroyWindow(w);
}

TEST_F(ServicesTest, MouseTrackingReportsLeaveAndHover) {
  wintest::FreezeClock();
  HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
  HWND a = Make(WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, top), b = Make(WS_CHILD | WS_VISIBLE, 100, 0, 100, 100, top);
  wintest::MoveMouse(a, 10, 10);
  wintest::PumpMessages();
  TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE | TME_HOVER, a, 300};
  ASSERT_TRUE(TrackMouseEvent(&tme));
  usertest::MessageLog::Get().Clear();
  wintest::AdvanceClock(299);
  EXPECT_TRUE(usertest::MessageLog::Get().Of(a).empty());
  wintest::AdvanceClock(1);
  EXPECT_EQ((std::vector<UINT>{WM_MOUSEHOVER}), usertest::MessageLog::Get().Of(a));
  wintest::MoveMouse(b, 10, 10);
  wintest::PumpMessages();
  auto seen = usertest::MessageLog::Get().Of(a);
  EXPECT_EQ(static_cast<UINT>(WM_MOUSELEAVE), seen.back());
  DestroyWindow(top);
}

TEST_F(ServicesTest, TheCaretInvertsItsRectangleAndBlinks) {
  wintest::FreezeClock();
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  ASSERT_TRUE(usertest::RegisterLoggingClass(u"White", 0, white));
  HWND w = CreateWindowExW(0, u"White", u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  UpdateWindow(w);
  auto pixel = [&](int x, int y) {
    HDC dc = GetDC(w);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(w, dc);
    return c;
  };
  ASSERT_TRUE(CreateCaret(w, nullptr, 2, 10));
  SetCaretPos(5, 5);
  EXPECT_EQ(RGB(255, 255, 255), pixel(5, 5));  // a new caret is hidden
  ShowCaret(w);
  EXPECT_EQ(RGB(0, 0, 0), pixel(5, 5));
  SetCaretPos(20, 5);
  EXPECT_EQ(RGB(255, 255, 255), pixel(5, 5));
  EXPECT_EQ(RGB(0, 0, 0), pixel(21, 14));
  // Painting takes the caret off and puts it back.
  InvalidateRect(w, nullptr, TRUE);
  UpdateWindow(w);
  EXPECT_EQ(RGB(0, 0, 0), pixel(20, 5));
  wintest::AdvanceClock(530);
  EXPECT_EQ(RGB(255, 255, 255), pixel(20, 5));
  wintest::AdvanceClock(530);
  EXPECT_EQ(RGB(0, 0, 0), pixel(20, 5));
  HideCaret(w);
  EXPECT_EQ(RGB(255, 255, 255), pixel(20, 5));
  EXPECT_TRUE(DestroyCaret());
  DestroyWindow(w);
}

}  // namespace
