// A dialog from a template with each common control, written to a PNG to be looked at.
#include <gtest/gtest.h>

#include "commctrl.h"
#include "wintest/test_root.h"
#include "wintest/ui.h"

namespace {

INT_PTR CALLBACK ControlsDialog(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != WM_INITDIALOG) return FALSE;
  SendDlgItemMessageW(dlg, 1001, PBM_SETPOS, 60, 0);
  SendDlgItemMessageW(dlg, 1002, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
  SendDlgItemMessageW(dlg, 1002, TBM_SETPOS, TRUE, 4);
  SendDlgItemMessageW(dlg, 1004, UDM_SETRANGE32, 1, 99);
  SendDlgItemMessageW(dlg, 1004, UDM_SETPOS32, 0, 2);
  HWND lv = GetDlgItem(dlg, 1005);
  ListView_SetExtendedListViewStyle(lv, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  LVCOLUMNW col = {LVCF_TEXT | LVCF_WIDTH};
  col.pszText = const_cast<LPWSTR>(u"Option");
  col.cx = 200;
  ListView_InsertColumn(lv, 0, &col);
  col.pszText = const_cast<LPWSTR>(u"Value");
  col.cx = 160;
  ListView_InsertColumn(lv, 1, &col);
  const char16_t *rows[][2] = {{u"Toner save", u"On"}, {u"Resolution", u"600 dpi"}, {u"Copies", u"2"}};
  for (int i = 0; i < 3; ++i) {
    LVITEMW item = {LVIF_TEXT};
    item.iItem = i;
    item.pszText = const_cast<LPWSTR>(rows[i][0]);
    ListView_InsertItem(lv, &item);
    ListView_SetItemText(lv, i, 1, const_cast<LPWSTR>(rows[i][1]));
  }
  ListView_SetCheckState(lv, 0, TRUE);
  ListView_SetItemState(lv, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  return TRUE;
}

TEST(ScreenshotTest, DialogWithEachCommonControl) {
  wintest::TestRoot root;
  InitCommonControls();
  HWND dlg = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(100), nullptr, ControlsDialog, 0);
  ASSERT_NE(nullptr, dlg);
  for (int id : {1001, 1002, 1003, 1004, 1005, 1006}) {
    SCOPED_TRACE(id);
    EXPECT_NE(nullptr, GetDlgItem(dlg, id));
  }
  // The up-down took the edit control before it as its buddy and shows its number there.
  EXPECT_EQ(GetDlgItem(dlg, 1003), reinterpret_cast<HWND>(SendDlgItemMessageW(dlg, 1004, UDM_GETBUDDY, 0, 0)));
  EXPECT_EQ(2u, GetDlgItemInt(dlg, 1003, nullptr, FALSE));
  ShowWindow(dlg, SW_SHOW);
  wintest::PumpMessages();
  EXPECT_TRUE(wintest::CaptureWindowToPng(dlg, wintest::ScreenshotPath("comctl_controls")));
  DestroyWindow(dlg);
}

}  // namespace
