// The colour dialog: answered by the test hook, driven through its edits and buttons, and its
// refusals.
#include <gtest/gtest.h>

#include <algorithm>

#include "commdlg.h"
#include "windows.h"
#include "wintest/common_dialogs.h"
#include "wintest/test_root.h"
#include "wintest/ui.h"

namespace {

using wintest::CommonDialogs;

constexpr int kRed = 706, kGreen = 707, kBlue = 708, kAdd = 712, kDefine = 719;

class ColorDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_ = CreateWindowExW(0, u"Static", u"Editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                             nullptr, nullptr, nullptr);
    std::fill(custom_, custom_ + 16, RGB(255, 255, 255));
    custom_[0] = RGB(10, 20, 30);
    cc_.lStructSize = sizeof(cc_);
    cc_.hwndOwner = owner_;
    cc_.rgbResult = RGB(10, 20, 30);
    cc_.lpCustColors = custom_;
    cc_.Flags = CC_RGBINIT | CC_FULLOPEN;
  }
  void TearDown() override { DestroyWindow(owner_); }
  wintest::TestRoot root_;
  HWND owner_ = nullptr;
  COLORREF custom_[16];
  CHOOSECOLORW cc_ = {};
};

TEST_F(ColorDialogTest, TheAnswerBecomesTheResultAndTheDialogShowsTheStartingColour) {
  CommonDialogs dialogs([&](const wintest::CommonDialogRecord &r) {
    EXPECT_TRUE(wintest::CaptureWindowToPng(r.dialog, wintest::ScreenshotPath("comdlg_color")));
    EXPECT_EQ(10u, GetDlgItemInt(r.dialog, kRed, nullptr, FALSE));
    EXPECT_EQ(30u, GetDlgItemInt(r.dialog, kBlue, nullptr, FALSE));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(r.dialog, kRed)));
    return CommonDialogs::OkColor(RGB(200, 0, 100));
  });
  ASSERT_TRUE(ChooseColorW(&cc_));
  EXPECT_EQ(RGB(200, 0, 100), cc_.rgbResult);
  EXPECT_EQ(RGB(10, 20, 30), custom_[0]);
  ASSERT_EQ(1u, dialogs.Dialogs().size());
  const auto all = dialogs.Dialogs();
  const auto &r = all[0];
  EXPECT_EQ(wintest::CommonDialogKind::kColor, r.kind);
  EXPECT_EQ(owner_, r.owner);
  EXPECT_EQ(RGB(10, 20, 30), r.color);
  ASSERT_EQ(16u, r.customColors.size());
  EXPECT_EQ(RGB(255, 255, 255), r.customColors[15]);
  // Cancel leaves everything as it was.
  dialogs.AnswerCancel();
  cc_.rgbResult = RGB(1, 1, 1);
  EXPECT_FALSE(ChooseColorW(&cc_));
  EXPECT_EQ(0u, CommDlgExtendedError());
  EXPECT_EQ(RGB(1, 1, 1), cc_.rgbResult);
}

TEST_F(ColorDialogTest, TheEditsMixAColourThatCanBeAddedToTheCustomColours) {
  cc_.Flags = 0;  // starts black and folded
  CommonDialogs dialogs([&](const wintest::CommonDialogRecord &r) {
    HWND d = r.dialog;
    EXPECT_EQ(RGB(0, 0, 0), r.color);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, kRed)));
    RECT folded;
    GetWindowRect(d, &folded);
    wintest::ClickAt(GetDlgItem(d, kDefine), 5, 5);
    wintest::PumpMessages();
    RECT full;
    GetWindowRect(d, &full);
    EXPECT_GT(full.right - full.left, folded.right - folded.left);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, kRed)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, kDefine)));
    SetDlgItemInt(d, kRed, 12, FALSE);
    SetDlgItemInt(d, kGreen, 300, FALSE);  // more than 255 counts as 255
    SetDlgItemInt(d, kBlue, 56, FALSE);
    wintest::ClickAt(GetDlgItem(d, kAdd), 5, 5);
    wintest::ClickAt(GetDlgItem(d, IDOK), 5, 5);
    wintest::PumpMessages();
    return CommonDialogs::Cancel();  // ends the dialog only if it is still open
  });
  ASSERT_TRUE(ChooseColorW(&cc_));
  EXPECT_EQ(RGB(12, 255, 56), cc_.rgbResult);
  EXPECT_EQ(RGB(12, 255, 56), custom_[0]);
  EXPECT_EQ(RGB(255, 255, 255), custom_[1]);
}

TEST_F(ColorDialogTest, PreventFullOpenAndBadRequests) {
  cc_.Flags = CC_FULLOPEN | CC_PREVENTFULLOPEN;
  CommonDialogs dialogs([&](const wintest::CommonDialogRecord &r) {
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(r.dialog, kRed)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(r.dialog, kDefine)));
    return CommonDialogs::Cancel();
  });
  EXPECT_FALSE(ChooseColorW(&cc_));
  EXPECT_EQ(1u, dialogs.Dialogs().size());
  CHOOSECOLORW bad = cc_;
  bad.lStructSize = 8;
  EXPECT_FALSE(ChooseColorW(&bad));
  EXPECT_EQ(static_cast<DWORD>(CDERR_STRUCTSIZE), CommDlgExtendedError());
  bad = cc_;
  bad.lpCustColors = nullptr;
  EXPECT_FALSE(ChooseColorW(&bad));
  EXPECT_EQ(static_cast<DWORD>(CDERR_INITIALIZATION), CommDlgExtendedError());
  EXPECT_EQ(1u, dialogs.Dialogs().size());
}

}  // namespace
