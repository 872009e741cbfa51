// A sample dialog with each standard control, written as a PNG for a person to look at, and
// checked for the classic look where it is easy to tell (3-D face, default frame, edit field).
#include <algorithm>

#include "dialog_test_util.h"

namespace {

using dialogtest::DialogTest;
using dialogtest::Recorder;

void FillSample(HWND dialog) {
  SetDlgItemTextW(dialog, IDC_NAME, u"Jane Doe");
  for (LPCWSTR colour : {u"Red", u"Green", u"Blue", u"Black", u"White"})
    SendDlgItemMessageW(dialog, IDC_COLOUR, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(colour));
  SendDlgItemMessageW(dialog, IDC_COLOUR, CB_SETCURSEL, 2, 0);
  for (LPCWSTR item : {u"First item", u"Second item", u"Third item", u"Fourth item", u"Fifth item"})
    SendDlgItemMessageW(dialog, IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  SendDlgItemMessageW(dialog, IDC_LIST, LB_SETCURSEL, 1, 0);
  CheckRadioButton(dialog, IDC_FIRST, IDC_THIRD, IDC_SECOND);
  CheckDlgButton(dialog, IDC_ENABLE, BST_CHECKED);
  CheckDlgButton(dialog, IDC_TRISTATE, BST_INDETERMINATE);
  SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 20, 30, 0};
  SetScrollInfo(GetDlgItem(dialog, IDC_SCROLL), SB_CTL, &si, TRUE);
}

TEST_F(DialogTest, SampleDialogScreenshot) {
  Recorder r;
  r.onInit = FillSample;
  HWND dialog = Open(IDD_SAMPLE, &r);
  ASSERT_NE(nullptr, dialog);
  std::string path = wintest::ScreenshotPath("sample_dialog");
  ASSERT_TRUE(wintest::CaptureWindowToPng(dialog, path)) << path;

  HDC dc = GetDC(dialog);
  RECT ok;
  GetWindowRect(GetDlgItem(dialog, IDOK), &ok);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&ok), 2);
  // The dialog face, the default button's black frame, and the edit field's window colour.
  EXPECT_EQ(GetSysColor(COLOR_3DFACE), GetPixel(dc, 2, 2));
  EXPECT_EQ(GetSysColor(COLOR_WINDOWFRAME), GetPixel(dc, ok.left, (ok.top + ok.bottom) / 2));
  EXPECT_EQ(GetSysColor(COLOR_3DFACE), GetPixel(dc, ok.left + 3, ok.top + 3));
  RECT name;
  GetClientRect(GetDlgItem(dialog, IDC_NAME), &name);
  MapWindowPoints(GetDlgItem(dialog, IDC_NAME), dialog, reinterpret_cast<POINT *>(&name), 2);
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), GetPixel(dc, name.right - 2, name.top + 1));
  ReleaseDC(dialog, dc);
}

}  // namespace

namespace {

// A user fills the sample dialog in with the mouse and the keyboard and presses Enter.
TEST_F(DialogTest, UserFillsInTheSampleDialog) {
  Recorder r;
  r.onInit = FillSample;
  HWND dialog = Open(IDD_SAMPLE, &r);
  ASSERT_NE(nullptr, dialog);
  Click(GetDlgItem(dialog, IDC_NAME));
  Key('A', wintest::kControl);
  Type(u"John Smith");
  Key(VK_TAB);
  EXPECT_EQ(GetDlgItem(dialog, IDC_COLOUR), GetFocus());
  COMBOBOXINFO info{sizeof(info)};
  ASSERT_TRUE(GetComboBoxInfo(GetDlgItem(dialog, IDC_COLOUR), &info));
  Click(GetDlgItem(dialog, IDC_COLOUR));
  RECT item;
  SendMessageW(info.hwndList, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  wintest::ClickAt(info.hwndList, 4, (item.top + item.bottom) / 2);
  wintest::PumpMessages();
  Click(GetDlgItem(dialog, IDC_THIRD));
  Key(VK_UP);  // back to the second radio button
  Click(GetDlgItem(dialog, IDC_TRISTATE));
  RECT list;
  GetClientRect(GetDlgItem(dialog, IDC_LIST), &list);
  wintest::ClickAt(GetDlgItem(dialog, IDC_LIST), 5, list.bottom - 3);
  wintest::PumpMessages();
  ASSERT_TRUE(wintest::CaptureWindowToPng(dialog, wintest::ScreenshotPath("sample_dialog_filled")));
  SetFocus(GetDlgItem(dialog, IDC_NAME));
  Key(VK_RETURN);

  EXPECT_EQ(u"John Smith", Text(GetDlgItem(dialog, IDC_NAME)));
  EXPECT_EQ(1, SendDlgItemMessageW(dialog, IDC_COLOUR, CB_GETCURSEL, 0, 0));
  EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dialog, IDC_SECOND));
  EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(dialog, IDC_THIRD));
  EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(dialog, IDC_TRISTATE));  // indeterminate, clicked: unchecked
  EXPECT_EQ(3, SendDlgItemMessageW(dialog, IDC_LIST, LB_GETCURSEL, 0, 0));
  EXPECT_EQ((std::vector<int>{BN_CLICKED}), r.CodesFrom(IDOK));
  std::vector<int> colour = r.CodesFrom(IDC_COLOUR);
  EXPECT_NE(colour.end(), std::find(colour.begin(), colour.end(), CBN_SELCHANGE));
}

}  // namespace
