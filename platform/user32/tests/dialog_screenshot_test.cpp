// A sample dialog with each standard control, written as a PNG for a person to look at, and
// checked for the classic look where it is easy to tell (3-D face, default frame, edit field).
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
