// Buttons: clicks on check boxes, 3-state and radio buttons, the BM_* messages, BN_*
// notifications, owner drawing, images and WM_CTLCOLOR* of the kinds of button.
#include "dialog_test_util.h"

namespace {

using dialogtest::Command;
using dialogtest::DialogTest;
using dialogtest::Recorder;

class ButtonTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    dialog_ = Open(IDD_SAMPLE, &r_);
    ASSERT_NE(nullptr, dialog_);
    // Room below the template's controls for the test's own buttons.
    RECT frame;
    GetWindowRect(dialog_, &frame);
    SetWindowPos(dialog_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top + 60,
                 SWP_NOMOVE | SWP_NOZORDER);
    RECT client;
    GetClientRect(dialog_, &client);
    top_ = client.bottom - 40;
  }
  // Buttons of the test go side by side over the dialog's bottom part.
  HWND Add(LPCWSTR text, DWORD style, int id) {
    HWND b = CreateWindowExW(0, u"Button", text, WS_CHILD | WS_VISIBLE | style, 10 + 90 * added_++, top_, 80, 24,
                             dialog_, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    wintest::PumpMessages();
    return b;
  }
  Recorder r_;
  HWND dialog_ = nullptr;
  int added_ = 0;
  int top_ = 0;
};

TEST_F(ButtonTest, ClicksChangeAutoButtons) {
  static const struct {
    int id;
    std::vector<UINT> states;  // after each click
  } cases[] = {
      {IDC_ENABLE, {BST_CHECKED, BST_UNCHECKED, BST_CHECKED}},
      {IDC_TRISTATE, {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}},
      {IDC_SECOND, {BST_CHECKED}},  // a second click this soon would be a double click
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    r_.commands.clear();
    for (UINT state : c.states) {
      Click(GetDlgItem(dialog_, c.id));
      EXPECT_EQ(state, IsDlgButtonChecked(dialog_, c.id));
    }
    EXPECT_EQ(std::vector<int>(c.states.size(), BN_CLICKED), r_.CodesFrom(c.id));
  }
  // An auto radio button unchecks the others of its group and takes the focus.
  Click(GetDlgItem(dialog_, IDC_FIRST));
  EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dialog_, IDC_FIRST));
  EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(dialog_, IDC_SECOND));
  EXPECT_EQ(GetDlgItem(dialog_, IDC_FIRST), GetFocus());
  // Only the checked radio button stays a tab stop.
  EXPECT_TRUE(GetWindowLongPtrW(GetDlgItem(dialog_, IDC_FIRST), GWL_STYLE) & WS_TABSTOP);
  EXPECT_FALSE(GetWindowLongPtrW(GetDlgItem(dialog_, IDC_SECOND), GWL_STYLE) & WS_TABSTOP);
}

TEST_F(ButtonTest, PressLeavingTheButtonDoesNotClick) {
  HWND ok = GetDlgItem(dialog_, IDOK);
  RECT rc;
  GetClientRect(ok, &rc);
  wintest::Drag(ok, POINT{rc.right / 2, rc.bottom / 2}, POINT{rc.right + 40, rc.bottom / 2});
  wintest::PumpMessages();
  EXPECT_TRUE(r_.Clicks().empty());
  EXPECT_EQ(0u, SendMessageW(ok, BM_GETSTATE, 0, 0) & BST_PUSHED);
  // Space pushes a focused button and clicks it when released.
  SetFocus(ok);
  wintest::KeyDown(VK_SPACE);
  wintest::PumpMessages();
  EXPECT_EQ(static_cast<LRESULT>(BST_PUSHED | BST_FOCUS), SendMessageW(ok, BM_GETSTATE, 0, 0));
  wintest::KeyUp(VK_SPACE);
  wintest::PumpMessages();
  EXPECT_EQ((std::vector<Command>{{IDOK, BN_CLICKED, ok}}), r_.Clicks());
}

TEST_F(ButtonTest, CheckStateMessages) {
  HWND check = GetDlgItem(dialog_, IDC_ENABLE), tri = GetDlgItem(dialog_, IDC_TRISTATE), ok = GetDlgItem(dialog_, IDOK);
  static const struct {
    int id;
    WPARAM set;
    LRESULT got;
  } cases[] = {
      {IDC_ENABLE, BST_CHECKED, BST_CHECKED},   {IDC_ENABLE, BST_INDETERMINATE, BST_CHECKED},  // two states only
      {IDC_ENABLE, BST_UNCHECKED, BST_UNCHECKED}, {IDC_TRISTATE, BST_INDETERMINATE, BST_INDETERMINATE},
      {IDOK, BST_CHECKED, BST_UNCHECKED},  // push buttons have no check
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + "/" + std::to_string(c.set));
    HWND b = GetDlgItem(dialog_, c.id);
    EXPECT_EQ(0, SendMessageW(b, BM_SETCHECK, c.set, 0));
    EXPECT_EQ(c.got, SendMessageW(b, BM_GETCHECK, 0, 0));
  }
  // BM_SETSTATE only shows the button pushed; it does not click.
  SendMessageW(ok, BM_SETSTATE, TRUE, 0);
  EXPECT_TRUE(SendMessageW(ok, BM_GETSTATE, 0, 0) & BST_PUSHED);
  SendMessageW(ok, BM_SETSTATE, FALSE, 0);
  EXPECT_FALSE(SendMessageW(ok, BM_GETSTATE, 0, 0) & BST_PUSHED);
  EXPECT_TRUE(r_.Clicks().empty());
  // BM_CLICK clicks; a disabled button ignores it.
  SendMessageW(check, BM_CLICK, 0, 0);
  EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dialog_, IDC_ENABLE));
  EnableWindow(tri, FALSE);
  SendMessageW(tri, BM_CLICK, 0, 0);
  EXPECT_EQ((std::vector<Command>{{IDC_ENABLE, BN_CLICKED, check}}), r_.Clicks());
  // BM_SETSTYLE changes the kind of button.
  SendMessageW(ok, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  EXPECT_EQ(BS_PUSHBUTTON, GetWindowLongPtrW(ok, GWL_STYLE) & BS_TYPEMASK);
  EXPECT_EQ(DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON, SendMessageW(ok, WM_GETDLGCODE, 0, 0));
  EXPECT_TRUE(CheckRadioButton(dialog_, IDC_FIRST, IDC_THIRD, IDC_THIRD));
  EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dialog_, IDC_THIRD));
  EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(dialog_, IDC_FIRST));
  EXPECT_TRUE(CheckDlgButton(dialog_, IDC_ENABLE, BST_UNCHECKED));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CheckDlgButton(dialog_, 999, BST_CHECKED));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND), GetLastError());
}

TEST_F(ButtonTest, OwnerDrawnButtonIsDrawnByItsParent) {
  std::vector<DRAWITEMSTRUCT> draws;
  r_.handler = [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> INT_PTR {
    if (msg != WM_DRAWITEM) return 0;
    auto *dis = reinterpret_cast<DRAWITEMSTRUCT *>(lParam);
    draws.push_back(*dis);
    FillRect(dis->hDC, &dis->rcItem, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    return TRUE;
  };
  HWND b = Add(u"Skin", BS_OWNERDRAW, 500);
  ASSERT_FALSE(draws.empty());
  const DRAWITEMSTRUCT &d = draws.back();
  EXPECT_EQ(static_cast<UINT>(ODT_BUTTON), d.CtlType);
  EXPECT_EQ(500u, d.CtlID);
  EXPECT_EQ(b, d.hwndItem);
  EXPECT_EQ(static_cast<UINT>(ODA_DRAWENTIRE), d.itemAction);
  EXPECT_EQ(80, d.rcItem.right);
  EXPECT_EQ(0u, d.itemState & (ODS_SELECTED | ODS_FOCUS));
  HDC dc = GetDC(b);
  EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 40, 12));
  ReleaseDC(b, dc);
  // Pressed and focused, it is drawn again with those states.
  draws.clear();
  SetFocus(b);
  SendMessageW(b, BM_SETSTATE, TRUE, 0);
  wintest::PumpMessages();
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(static_cast<UINT>(ODS_SELECTED | ODS_FOCUS), draws.back().itemState & (ODS_SELECTED | ODS_FOCUS));
  // A double click on an owner-drawn button is BN_DOUBLECLICKED.
  SendMessageW(b, BM_SETSTATE, FALSE, 0);
  r_.commands.clear();
  wintest::DoubleClick(b, 5, 5);
  wintest::PumpMessages();
  EXPECT_EQ((std::vector<int>{BN_CLICKED, BN_DOUBLECLICKED}), r_.CodesFrom(500));
}

TEST_F(ButtonTest, ImagesAndPushLikeButtons) {
  HWND b = Add(u"", BS_BITMAP | BS_PUSHBUTTON, 501);
  HBITMAP first = LoadBitmapW(module_, MAKEINTRESOURCEW(IDB_PICTURE)), second = CreateBitmap(4, 4, 1, 1, nullptr);
  EXPECT_EQ(0, SendMessageW(b, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(first)));
  EXPECT_EQ(reinterpret_cast<LRESULT>(first),
            SendMessageW(b, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(second)));
  EXPECT_EQ(reinterpret_cast<LRESULT>(second), SendMessageW(b, BM_GETIMAGE, IMAGE_BITMAP, 0));
  EXPECT_EQ(0, SendMessageW(b, BM_GETIMAGE, IMAGE_ICON, 0));
  SendMessageW(b, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(first));
  wintest::PumpMessages();
  // The bitmap sits in the middle of the button: its red third is left of the centre.
  HDC dc = GetDC(b);
  EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 40 - 12 + 4, 12 - 8 + 6));
  ReleaseDC(b, dc);

  // A push-like check box looks pushed while checked.
  HWND like = Add(u"Like", BS_AUTOCHECKBOX | BS_PUSHLIKE, 502);
  dc = GetDC(like);
  COLORREF raised = GetPixel(dc, 0, 0);
  ReleaseDC(like, dc);
  Click(like);
  EXPECT_EQ(BST_CHECKED, SendMessageW(like, BM_GETCHECK, 0, 0));
  dc = GetDC(like);
  EXPECT_EQ(GetSysColor(COLOR_3DHILIGHT), raised);
  EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), GetPixel(dc, 0, 0));
  ReleaseDC(like, dc);
  DeleteObject(first);
  DeleteObject(second);
}

TEST_F(ButtonTest, CheckBoxesTakeTheirColoursFromTheParent) {
  static HBRUSH pink = CreateSolidBrush(RGB(255, 200, 200));
  std::vector<UINT> asked;
  r_.handler = [&](HWND, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_CTLCOLORSTATIC || msg == WM_CTLCOLORBTN) {
      asked.push_back(msg);
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 255));
      return reinterpret_cast<INT_PTR>(pink);
    }
    return 0;
  };
  HWND check = Add(u"Colour", BS_AUTOCHECKBOX, 503), push = Add(u"Push", BS_PUSHBUTTON, 504);
  (void)push;
  EXPECT_NE(asked.end(), std::find(asked.begin(), asked.end(), static_cast<UINT>(WM_CTLCOLORSTATIC)));
  EXPECT_NE(asked.end(), std::find(asked.begin(), asked.end(), static_cast<UINT>(WM_CTLCOLORBTN)));
  HDC dc = GetDC(check);
  EXPECT_EQ(RGB(255, 200, 200), GetPixel(dc, 78, 2));  // the check box's background is the parent's brush
  ReleaseDC(check, dc);
}

}  // namespace
