// Message boxes as dialogs: buttons, default button, icon, answers by the test hook and by keys,
// texts changed by a CBT hook, right-to-left layout, errors; and a screenshot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows.h"
#include "wintest/message_boxes.h"
#include "wintest/test_root.h"
#include "wintest/ui.h"

namespace {

class MessageBoxTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

RECT RectIn(HWND box, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(box, id), &r);
  MapWindowPoints(nullptr, box, reinterpret_cast<POINT *>(&r), 2);
  return r;
}

TEST_F(MessageBoxTest, ButtonsAndDefaultOfEachType) {
  static const struct {
    UINT type;
    std::vector<int> ids;
    std::vector<std::u16string> texts;
    int defaultId;
  } cases[] = {
      {MB_OK, {IDOK}, {u"OK"}, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, {u"OK", u"Cancel"}, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {IDABORT, IDRETRY, IDIGNORE}, {u"&Abort", u"&Retry", u"&Ignore"}, IDIGNORE},
      {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, {u"&Yes", u"&No", u"Cancel"}, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, {IDYES, IDNO}, {u"&Yes", u"&No"}, IDNO},
      {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, {u"&Retry", u"Cancel"}, IDRETRY},
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3,
       {IDCANCEL, IDTRYAGAIN, IDCONTINUE},
       {u"Cancel", u"&Try Again", u"&Continue"},
       IDCONTINUE},
      {MB_OK | MB_DEFBUTTON4, {IDOK}, {u"OK"}, IDOK},  // no fourth button: the first
      {MB_OKCANCEL | MB_HELP, {IDOK, IDCANCEL, IDHELP}, {u"OK", u"Cancel", u"Help"}, IDOK},
  };
  wintest::MessageBoxes boxes;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    size_t before = boxes.Boxes().size();
    EXPECT_EQ(c.defaultId, MessageBoxW(nullptr, u"Text", u"Caption", c.type));
    ASSERT_EQ(before + 1, boxes.Boxes().size());
    const wintest::MessageBoxRecord b = boxes.Boxes().back();
    ASSERT_EQ(c.ids.size(), b.buttons.size());
    for (size_t i = 0; i < c.ids.size(); ++i) {
      EXPECT_EQ(c.ids[i], b.buttons[i].first);
      EXPECT_EQ(c.texts[i], b.buttons[i].second);
    }
    EXPECT_EQ(c.defaultId, b.defaultId);
    EXPECT_EQ(c.type, b.type);
  }
}

TEST_F(MessageBoxTest, ChooserAnswersAndSeesTheBox) {
  HWND owner = CreateWindowExW(0, u"Static", u"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, owner);
  bool ownerDisabled = false;
  HICON icon = nullptr;
  wintest::MessageBoxes boxes([&](const wintest::MessageBoxRecord &b) {
    ownerDisabled = !IsWindowEnabled(owner);
    icon = reinterpret_cast<HICON>(SendDlgItemMessageW(b.box, 20, STM_GETICON, 0, 0));
    return IDNO;
  });
  EXPECT_EQ(IDNO, MessageBoxW(owner, u"Delete the file?", u"Question", MB_YESNO | MB_ICONQUESTION));
  ASSERT_EQ(1u, boxes.Boxes().size());
  const wintest::MessageBoxRecord b = boxes.Boxes()[0];
  EXPECT_EQ(u"Question", b.caption);
  EXPECT_EQ(u"Delete the file?", b.text);
  EXPECT_EQ(owner, b.owner);
  EXPECT_EQ(IDNO, b.answer);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(LoadIconW(nullptr, IDI_QUESTION), icon);
  EXPECT_FALSE(IsWindow(b.box));

  // A NULL caption is "Error"; the A form converts its texts.
  boxes.SetChooser(nullptr);
  EXPECT_EQ(IDOK, MessageBoxA(nullptr, "ANSI text \xe9", nullptr, MB_OK));
  EXPECT_EQ(u"Error", boxes.Boxes().back().caption);
  EXPECT_EQ(u"ANSI text \u00e9", boxes.Boxes().back().text);
  DestroyWindow(owner);
}

TEST_F(MessageBoxTest, CbtHookChangesCaptionAndButtonTexts) {
  static int activations = 0;
  activations = 0;
  HHOOK hook = SetWindowsHookExW(
      WH_CBT,
      [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (code == HCBT_ACTIVATE) {
          HWND box = reinterpret_cast<HWND>(wParam);
          WCHAR cls[16] = {};
          GetClassNameW(box, cls, 16);
          if (std::u16string(cls) == u"#32770") {
            ++activations;
            SetWindowTextW(box, u"Changed caption");
            SetDlgItemTextW(box, IDYES, u"&Oui");
            SetDlgItemTextW(box, IDNO, u"&Non");
          }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
      },
      nullptr, GetCurrentThreadId());
  ASSERT_NE(nullptr, hook);
  wintest::MessageBoxes boxes([](const wintest::MessageBoxRecord &) { return IDYES; });
  EXPECT_EQ(IDYES, MessageBoxW(nullptr, u"Continue?", u"Original", MB_YESNO));
  UnhookWindowsHookEx(hook);
  std::vector<wintest::MessageBoxRecord> all = boxes.Boxes();
  ASSERT_EQ(1u, all.size());
  EXPECT_EQ(1, activations);
  EXPECT_EQ(u"Changed caption", all[0].caption);
  EXPECT_EQ(u"&Oui", all[0].ButtonText(IDYES));
  EXPECT_EQ(u"&Non", all[0].ButtonText(IDNO));
}

TEST_F(MessageBoxTest, BoxLeftOpenAnswersKeys) {
  static const struct {
    UINT type;
    UINT key;
    int result;
  } cases[] = {
      {MB_YESNO, 'N', IDNO},                      // a button's mnemonic
      {MB_YESNOCANCEL | MB_DEFBUTTON2, VK_RETURN, IDNO},  // Enter: the default button
      {MB_OKCANCEL, VK_ESCAPE, IDCANCEL},
      {MB_OK, VK_ESCAPE, IDOK},  // a box with only OK answers Esc with OK
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.key);
    wintest::MessageBoxes boxes([&](const wintest::MessageBoxRecord &) {
      wintest::KeyPress(c.key);
      return 0;
    });
    EXPECT_EQ(c.result, MessageBoxW(nullptr, u"Keys", u"Keys", c.type));
  }
  // Yes/No boxes cannot be closed: Esc is ignored until a button is pressed.
  wintest::MessageBoxes boxes([](const wintest::MessageBoxRecord &b) {
    wintest::KeyPress(VK_ESCAPE);
    RECT yes;
    GetClientRect(GetDlgItem(b.box, IDYES), &yes);
    wintest::ClickAt(GetDlgItem(b.box, IDYES), yes.right / 2, yes.bottom / 2);
    return 0;
  });
  EXPECT_EQ(IDYES, MessageBoxW(nullptr, u"Sure?", u"Close", MB_YESNO));
}

TEST_F(MessageBoxTest, RightToLeftBoxesAreMirrored) {
  RECT icon{}, text{}, ok{}, cancel{};
  auto measure = [&](const wintest::MessageBoxRecord &b) {
    icon = RectIn(b.box, 20);
    text = RectIn(b.box, 0xFFFF);
    ok = RectIn(b.box, IDOK);
    cancel = RectIn(b.box, IDCANCEL);
    return IDOK;
  };
  wintest::MessageBoxes boxes(measure);
  MessageBoxW(nullptr, u"Left to right", u"LTR", MB_OKCANCEL | MB_ICONWARNING);
  EXPECT_LT(icon.right, text.left);
  EXPECT_LT(ok.right, cancel.left);
  MessageBoxW(nullptr, u"\u05e9\u05dc\u05d5\u05dd", u"RTL", MB_OKCANCEL | MB_ICONWARNING | MB_RTLREADING | MB_RIGHT);
  EXPECT_GT(icon.left, text.right);
  EXPECT_GT(ok.left, cancel.right);
}

TEST_F(MessageBoxTest, InvalidArgumentsFail) {
  wintest::MessageBoxes boxes;
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0, MessageBoxW(nullptr, u"x", u"y", 7));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_MSGBOX_STYLE), GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0, MessageBoxW(reinterpret_cast<HWND>(0x4567), u"x", u"y", MB_OK));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
  MSGBOXPARAMSW p{};
  p.cbSize = 12;
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0, MessageBoxIndirectW(&p));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(MessageBoxTest, Screenshot) {
  bool written = false;
  wintest::MessageBoxes boxes([&](const wintest::MessageBoxRecord &b) {
    wintest::PumpMessages();
    written = wintest::CaptureWindowToPng(b.box, wintest::ScreenshotPath("message_box"));
    return IDCANCEL;
  });
  EXPECT_EQ(IDCANCEL, MessageBoxW(nullptr, u"The scanner is not ready.\nCheck the cable and try again.",
                                  u"Scanner", MB_RETRYCANCEL | MB_ICONEXCLAMATION));
  EXPECT_TRUE(written);
}

}  // namespace
