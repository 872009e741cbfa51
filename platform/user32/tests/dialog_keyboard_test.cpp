// The dialog manager's keyboard: Tab order, arrows in radio groups, Enter and Esc, mnemonics,
// WM_NEXTDLGCTL and the default button, through the keys a user presses.
#include "dialog_test_util.h"

namespace {

using dialogtest::Command;
using dialogtest::DialogTest;
using dialogtest::Recorder;

class DialogKeyboardTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // As dialogs do, the procedure checks one radio button: the others stop being tab stops.
    r_.onInit = [](HWND d) { CheckRadioButton(d, IDC_NAV_A, IDC_NAV_C, IDC_NAV_A); };
    dialog_ = Open(IDD_NAV, &r_);
    ASSERT_NE(nullptr, dialog_);
  }
  HWND Item(int id) { return GetDlgItem(dialog_, id); }
  int FocusId() { return GetDlgCtrlID(GetFocus()); }

  Recorder r_;
  HWND dialog_ = nullptr;
};

TEST_F(DialogKeyboardTest, TabVisitsTabStopsInOrder) {
  // Disabled and hidden buttons are skipped; radio buttons are one stop (the checked one).
  static const struct {
    int from;
    bool back;
    int to;
  } cases[] = {
      {IDC_NAV_EDIT, false, IDC_NAV_A},   {IDC_NAV_A, false, IDC_NAV_CHECK}, {IDC_NAV_CHECK, false, IDC_NAV_APPLY},
      {IDC_NAV_APPLY, false, IDOK},       {IDOK, false, IDCANCEL},           {IDCANCEL, false, IDC_NAV_EDIT},
      {IDC_NAV_EDIT, true, IDCANCEL},     {IDOK, true, IDC_NAV_APPLY},       {IDC_NAV_CHECK, true, IDC_NAV_A},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + (c.back ? " back" : ""));
    SetFocus(Item(c.from));
    Key(VK_TAB, c.back ? unsigned{wintest::kShift} : 0u);
    EXPECT_EQ(c.to, FocusId());
    EXPECT_EQ(Item(c.to), GetNextDlgTabItem(dialog_, Item(c.from), c.back));
  }
  // Tab into the radio group lands on its checked button.
  CheckRadioButton(dialog_, IDC_NAV_A, IDC_NAV_C, IDC_NAV_C);
  SetFocus(Item(IDC_NAV_EDIT));
  Key(VK_TAB);
  EXPECT_EQ(IDC_NAV_C, FocusId());
  // The dialog's own keys never reach the controls as characters.
  EXPECT_EQ(u"", Text(Item(IDC_NAV_EDIT)));
}

TEST_F(DialogKeyboardTest, ArrowsMoveAndCheckInsideTheRadioGroup) {
  SetFocus(Item(IDC_NAV_A));
  static const struct {
    UINT key;
    int focus;
  } steps[] = {
      {VK_DOWN, IDC_NAV_B}, {VK_RIGHT, IDC_NAV_C}, {VK_DOWN, IDC_NAV_A}, {VK_UP, IDC_NAV_C}, {VK_LEFT, IDC_NAV_B}};
  for (const auto &s : steps) {
    SCOPED_TRACE(s.focus);
    Key(s.key);
    EXPECT_EQ(s.focus, FocusId());
    // Auto radio buttons follow the focus: one checked, the others not.
    for (int id : {IDC_NAV_A, IDC_NAV_B, IDC_NAV_C})
      EXPECT_EQ(id == s.focus ? BST_CHECKED : BST_UNCHECKED, IsDlgButtonChecked(dialog_, id)) << id;
  }
  EXPECT_EQ((std::vector<int>{BN_CLICKED}), r_.CodesFrom(IDC_NAV_A));
  EXPECT_EQ(IDC_NAV_C, GetDlgCtrlID(GetNextDlgGroupItem(dialog_, Item(IDC_NAV_A), TRUE)));
  EXPECT_EQ(IDC_NAV_A, GetDlgCtrlID(GetNextDlgGroupItem(dialog_, Item(IDC_NAV_C), FALSE)));
  // The check box's group runs to the end: the buttons after it have no WS_GROUP. Disabled and
  // hidden ones are passed over.
  EXPECT_EQ(IDC_NAV_APPLY, GetDlgCtrlID(GetNextDlgGroupItem(dialog_, Item(IDC_NAV_CHECK), FALSE)));
  EXPECT_EQ(IDOK, GetDlgCtrlID(GetNextDlgGroupItem(dialog_, Item(IDC_NAV_APPLY), FALSE)));
  EXPECT_EQ(IDCANCEL, GetDlgCtrlID(GetNextDlgGroupItem(dialog_, Item(IDC_NAV_CHECK), TRUE)));
}

TEST_F(DialogKeyboardTest, EnterAndEscapeSendTheDefaultAndCancelCommands) {
  SetFocus(Item(IDC_NAV_EDIT));
  Key(VK_RETURN);
  Key(VK_ESCAPE);
  ASSERT_EQ(2u, r_.Clicks().size());
  EXPECT_EQ((Command{IDOK, BN_CLICKED, nullptr}), r_.Clicks()[0]);
  EXPECT_EQ(Item(IDOK), r_.Clicks()[0].from);
  EXPECT_EQ((Command{IDCANCEL, BN_CLICKED, nullptr}), r_.Clicks()[1]);

  // A focused push button answers Enter itself and takes the default look meanwhile.
  r_.commands.clear();
  SetFocus(Item(IDC_NAV_APPLY));
  EXPECT_EQ(BS_DEFPUSHBUTTON, GetWindowLongPtrW(Item(IDC_NAV_APPLY), GWL_STYLE) & BS_TYPEMASK);
  EXPECT_EQ(BS_PUSHBUTTON, GetWindowLongPtrW(Item(IDOK), GWL_STYLE) & BS_TYPEMASK);
  Key(VK_RETURN);
  EXPECT_EQ((std::vector<Command>{{IDC_NAV_APPLY, BN_CLICKED, nullptr}}), r_.Clicks());
  SetFocus(Item(IDC_NAV_EDIT));
  EXPECT_EQ(BS_PUSHBUTTON, GetWindowLongPtrW(Item(IDC_NAV_APPLY), GWL_STYLE) & BS_TYPEMASK);
  EXPECT_EQ(BS_DEFPUSHBUTTON, GetWindowLongPtrW(Item(IDOK), GWL_STYLE) & BS_TYPEMASK);

  // DM_SETDEFID moves the default; a disabled default button takes no Enter.
  r_.commands.clear();
  EXPECT_TRUE(SendMessageW(dialog_, DM_SETDEFID, IDC_NAV_DISABLED, 0));
  EXPECT_EQ(MAKELRESULT(IDC_NAV_DISABLED, DC_HASDEFID), SendMessageW(dialog_, DM_GETDEFID, 0, 0));
  Key(VK_RETURN);
  EXPECT_TRUE(r_.Clicks().empty());
  SendMessageW(dialog_, DM_SETDEFID, IDC_NAV_APPLY, 0);
  Key(VK_RETURN);
  EXPECT_EQ((std::vector<Command>{{IDC_NAV_APPLY, BN_CLICKED, nullptr}}), r_.Clicks());
}

TEST_F(DialogKeyboardTest, MnemonicsFocusOrClick) {
  SetFocus(Item(IDC_NAV_CHECK));
  Key('N', wintest::kAlt);  // a label's mnemonic goes to the control after it
  EXPECT_EQ(IDC_NAV_EDIT, FocusId());
  Key('B', wintest::kAlt);  // a radio button is focused and clicked
  EXPECT_EQ(IDC_NAV_B, FocusId());
  EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dialog_, IDC_NAV_B));
  Key('C', wintest::kAlt);  // a check box toggles
  EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dialog_, IDC_NAV_CHECK));
  Key('P', wintest::kAlt);  // a push button is clicked
  EXPECT_EQ((std::vector<int>{BN_CLICKED}), r_.CodesFrom(IDC_NAV_APPLY));
  // Without Alt a letter works too while the focus is on a button, which takes no characters.
  Key('G');
  EXPECT_EQ(IDC_NAV_C, FocusId());
  EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dialog_, IDC_NAV_C));
  // In an edit field the letter is typed instead.
  SetFocus(Item(IDC_NAV_EDIT));
  Key('B');
  EXPECT_EQ(u"b", Text(Item(IDC_NAV_EDIT)));
  EXPECT_EQ(IDC_NAV_EDIT, FocusId());
}

TEST_F(DialogKeyboardTest, NextDialogControlSelectsEditText) {
  SetDlgItemTextW(dialog_, IDC_NAV_EDIT, u"hello");
  SetFocus(Item(IDCANCEL));
  SendMessageW(dialog_, WM_NEXTDLGCTL, 0, FALSE);  // next: wraps to the edit field
  EXPECT_EQ(IDC_NAV_EDIT, FocusId());
  DWORD start = 1, end = 1;
  SendMessageW(Item(IDC_NAV_EDIT), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(0u, start);
  EXPECT_EQ(5u, end);
  SendMessageW(dialog_, WM_NEXTDLGCTL, 1, FALSE);  // previous
  EXPECT_EQ(IDCANCEL, FocusId());
  SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(IDC_NAV_CHECK)), TRUE);
  EXPECT_EQ(IDC_NAV_CHECK, FocusId());
}

TEST_F(DialogKeyboardTest, CloseBoxSendsCancel) {
  ASSERT_TRUE(wintest::ClickCloseBox(dialog_));
  wintest::PumpMessages();
  EXPECT_EQ((std::vector<Command>{{IDCANCEL, BN_CLICKED, nullptr}}), r_.Clicks());
  EXPECT_TRUE(IsWindow(dialog_));  // closing is the procedure's decision
}

TEST_F(DialogKeyboardTest, MessageFilterHookSeesDialogKeys) {
  static std::vector<UINT> seen;
  seen.clear();
  HHOOK hook = SetWindowsHookExW(
      WH_MSGFILTER,
      [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
        auto *msg = reinterpret_cast<MSG *>(lParam);
        if (code == MSGF_DIALOGBOX && msg->message == WM_KEYDOWN) {
          seen.push_back(static_cast<UINT>(msg->wParam));
          if (msg->wParam == VK_ESCAPE) return TRUE;  // swallowed
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
      },
      nullptr, GetCurrentThreadId());
  ASSERT_NE(nullptr, hook);
  SetFocus(Item(IDC_NAV_EDIT));
  Key(VK_ESCAPE);
  Key(VK_RETURN);
  UnhookWindowsHookEx(hook);
  EXPECT_EQ((std::vector<UINT>{VK_ESCAPE, VK_RETURN}), seen);
  EXPECT_EQ((std::vector<Command>{{IDOK, BN_CLICKED, nullptr}}), r_.Clicks());
}

}  // namespace
