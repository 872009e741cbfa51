// CDialog driven as a user would: modal dialogs with message maps and data exchange, failed
// validation, pre-translation in the framework's modal loop, centring, ending in OnInitDialog,
// and a modeless child panel.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "afxwin.h"
#include "test_ids.h"
#include "winplat/message_box.h"
#include "winplat/text.h"
#include "wintest/test_root.h"
#include "wintest/ui.h"

namespace {

std::string U8(const CString &s) { return winplat::ToUtf8(s.GetString()); }

std::string TextOf(HWND hwnd) {
  WCHAR text[256] = {};
  GetWindowTextW(hwnd, text, 256);
  return winplat::ToUtf8(text);
}

class AfxDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = winplat::SetMessageBoxHandler([this](const winplat::MessageBoxShown &box) {
      boxes_.push_back(winplat::ToUtf8(box.text));
      return IDOK;
    });
  }
  void TearDown() override { winplat::SetMessageBoxHandler(previous_); }

  wintest::TestRoot root_;
  winplat::MessageBoxHandler previous_;
  std::vector<std::string> boxes_;
};

// The form: name, agreement, size and count exchanged with members; the test's steps run when
// the modal loop first goes idle (WM_KICKIDLE), with the dialog shown.
class CFormDlg : public CDialog {
 public:
  explicit CFormDlg(CWnd *pParent = nullptr) : CDialog(IDD_FORM, pParent) {}

  CString m_name = _T("Ada");
  int m_agree = 1;
  int m_size = 2;
  int m_count = 5;

  int m_nameChanges = 0;
  int m_actionClicks = 0;
  int m_idle = 0;
  std::function<void(CFormDlg &, int)> m_onIdle;  // called with the idle burst's number

 protected:
  void DoDataExchange(CDataExchange *pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_NAME, m_name);
    DDX_Check(pDX, IDC_AGREE, m_agree);
    DDX_Radio(pDX, IDC_SIZE_SMALL, m_size);
    DDX_Text(pDX, IDC_COUNT, m_count);
    DDV_MinMaxInt(pDX, m_count, 0, 100);
  }
  void OnNameChange() { ++m_nameChanges; }
  void OnAction() { ++m_actionClicks; }
  LRESULT OnKickIdle(WPARAM, LPARAM lParam) {
    if (lParam != 0) return FALSE;
    ++m_idle;
    if (m_onIdle) m_onIdle(*this, m_idle);
    // A test whose steps went wrong ends rather than waiting forever.
    if (m_idle > 200 && m_hWnd) EndDialog(-99);
    return FALSE;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CFormDlg, CDialog)
  ON_EN_CHANGE(IDC_NAME, &CFormDlg::OnNameChange)
  ON_BN_CLICKED(IDC_ACTION, &CFormDlg::OnAction)
  ON_MESSAGE(WM_KICKIDLE, &CFormDlg::OnKickIdle)
END_MESSAGE_MAP()

HWND Item(CDialog &dlg, int id) { return ::GetDlgItem(dlg.m_hWnd, id); }

TEST_F(AfxDialogTest, ModalDialogExchangesDataBothWays) {
  CFormDlg dlg;
  struct Seen {
    std::string name, count, choices;
    LRESULT agree = -1, small = -1, large = -1;
    int nameChanges = -1;
    bool visible = false;
  } seen;
  dlg.m_onIdle = [&](CFormDlg &d, int idle) {
    if (idle != 1) return;
    seen.visible = d.IsWindowVisible();
    seen.name = TextOf(Item(d, IDC_NAME));
    seen.count = TextOf(Item(d, IDC_COUNT));
    seen.agree = ::SendMessageW(Item(d, IDC_AGREE), BM_GETCHECK, 0, 0);
    seen.small = ::SendMessageW(Item(d, IDC_SIZE_SMALL), BM_GETCHECK, 0, 0);
    seen.large = ::SendMessageW(Item(d, IDC_SIZE_LARGE), BM_GETCHECK, 0, 0);
    seen.nameChanges = d.m_nameChanges;
    CComboBox *choice = static_cast<CComboBox *>(d.GetDlgItem(IDC_CHOICE));
    for (int i = 0; i < choice->GetCount(); ++i) {
      CString item;
      choice->GetLBText(i, item);
      seen.choices += U8(item) + ";";
    }
    // As a user: retype the name, untick, pick Small, type a count, press Action, then Enter.
    d.GotoDlgCtrl(d.GetDlgItem(IDC_NAME));
    wintest::TypeText(u"Grace");
    wintest::ClickAt(Item(d, IDC_AGREE), 4, 4);
    wintest::ClickAt(Item(d, IDC_SIZE_SMALL), 4, 4);
    wintest::ClickAt(Item(d, IDC_ACTION), 10, 5);
    wintest::ClickAt(Item(d, IDC_COUNT), 5, 5);
    wintest::KeyPress(VK_END);
    wintest::TypeText(u"7");
    wintest::KeyPress(VK_RETURN);
  };
  EXPECT_EQ(IDOK, dlg.DoModal());
  EXPECT_TRUE(seen.visible);
  EXPECT_EQ("Ada", seen.name);
  EXPECT_EQ("5", seen.count);
  EXPECT_EQ(BST_CHECKED, seen.agree);
  EXPECT_EQ(BST_UNCHECKED, seen.small);
  EXPECT_EQ(BST_CHECKED, seen.large);
  EXPECT_EQ(0, seen.nameChanges);  // UpdateData keeps the control notifications away
  EXPECT_EQ("One;Two;Three;", seen.choices);

  EXPECT_EQ("Grace", U8(dlg.m_name));
  EXPECT_EQ(0, dlg.m_agree);
  EXPECT_EQ(0, dlg.m_size);
  EXPECT_EQ(57, dlg.m_count);
  EXPECT_EQ(1, dlg.m_actionClicks);
  EXPECT_LT(0, dlg.m_nameChanges);
  EXPECT_EQ(nullptr, dlg.m_hWnd);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(AfxDialogTest, FailedValidationKeepsTheDialogAndFocusesTheField) {
  static const struct {
    const char *label;
    const char16_t *typed;
    const char *message;
    int count;  // a value DDX_Text read stays in the member when a DDV_ check after it fails
  } cases[] = {
      {"not a number", u"x", "Please enter an integer.", 5},
      {"out of range", u"00", "Please enter an integer between 0 and 100.", 500},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    boxes_.clear();
    CFormDlg dlg;
    HWND focusAfter = nullptr;
    HWND countEdit = nullptr;
    dlg.m_onIdle = [&](CFormDlg &d, int idle) {
      if (idle == 1) {
        countEdit = Item(d, IDC_COUNT);
        d.GotoDlgCtrl(d.GetDlgItem(IDC_COUNT));
        wintest::KeyPress(VK_END);
        wintest::TypeText(c.typed);
        wintest::KeyPress(VK_RETURN);
      } else if (!boxes_.empty() && !focusAfter) {
        focusAfter = ::GetFocus();
        d.EndDialog(IDCANCEL);
      }
    };
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_EQ(std::vector<std::string>{c.message}, boxes_);
    EXPECT_EQ(countEdit, focusAfter);
    EXPECT_EQ(c.count, dlg.m_count);
  }
}

// Swallows Enter and Esc: only the OK button ends it.
class CKeyFilterDlg : public CFormDlg {
 public:
  int m_swallowed = 0;
  BOOL PreTranslateMessage(MSG *pMsg) override {
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
      ++m_swallowed;
      return TRUE;
    }
    return CFormDlg::PreTranslateMessage(pMsg);
  }
};

TEST_F(AfxDialogTest, ModalLoopOffersMessagesToPreTranslateMessage) {
  CKeyFilterDlg dlg;
  dlg.m_onIdle = [](CFormDlg &d, int idle) {
    if (idle != 1) return;
    wintest::KeyPress(VK_RETURN);
    wintest::KeyPress(VK_ESCAPE);
    wintest::ClickAt(Item(d, IDOK), 10, 5);
  };
  EXPECT_EQ(IDOK, dlg.DoModal());
  EXPECT_EQ(2, dlg.m_swallowed);
}

class CEndsAtOnceDlg : public CDialog {
 public:
  CEndsAtOnceDlg() : CDialog(IDD_FORM) {}
  HWND m_seen = nullptr;
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    m_seen = m_hWnd;
    EndDialog(1234);
    return TRUE;
  }
};

TEST_F(AfxDialogTest, EndDialogInOnInitDialogEndsWithoutALoop) {
  CEndsAtOnceDlg dlg;
  EXPECT_EQ(1234, dlg.DoModal());
  ASSERT_NE(nullptr, dlg.m_seen);
  EXPECT_FALSE(IsWindow(dlg.m_seen));
  EXPECT_EQ(nullptr, dlg.m_hWnd);

  CDialog missing(4321);
  EXPECT_EQ(-1, missing.DoModal());
}

class COwnerWnd : public CWnd {};

TEST_F(AfxDialogTest, ModalDialogIsCentredOverItsDisabledOwner) {
  COwnerWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), _T("Owner"), WS_POPUP | WS_CAPTION | WS_VISIBLE, 40, 60, 500,
                             400, nullptr, nullptr));
  CFormDlg dlg(&owner);
  BOOL ownerEnabled = TRUE;
  CRect dialogRect, ownerRect;
  HWND dialogOwner = nullptr;
  dlg.m_onIdle = [&](CFormDlg &d, int) {
    ownerEnabled = owner.IsWindowEnabled();
    dialogOwner = ::GetWindow(d.m_hWnd, GW_OWNER);
    d.GetWindowRect(&dialogRect);
    owner.GetWindowRect(&ownerRect);
    d.EndDialog(IDOK);
  };
  EXPECT_EQ(IDOK, dlg.DoModal());
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(owner.IsWindowEnabled());
  EXPECT_EQ(owner.m_hWnd, dialogOwner);
  EXPECT_NEAR(ownerRect.CenterPoint().x, dialogRect.CenterPoint().x, 1);
  EXPECT_NEAR(ownerRect.CenterPoint().y, dialogRect.CenterPoint().y, 1);
  owner.DestroyWindow();
}

// A modeless child panel: its own controls' commands reach its own map, Enter and Esc do not
// end it, and it goes with its parent.
class CPanelDlg : public CDialog {
 public:
  int m_presses = 0;
  int m_oks = 0;
  int m_cancels = 0;
  bool m_gone = false;
  void OnOK() override { ++m_oks; }
  void OnCancel() override { ++m_cancels; }

 protected:
  void OnPress() { ++m_presses; }
  void PostNcDestroy() override { m_gone = true; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPanelDlg, CDialog)
  ON_BN_CLICKED(IDC_PANEL_BUTTON, &CPanelDlg::OnPress)
END_MESSAGE_MAP()

class CHostWnd : public CWnd {
 public:
  int m_panelPressesSeen = 0;

 protected:
  void OnPanelButton() { ++m_panelPressesSeen; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHostWnd, CWnd)
  ON_BN_CLICKED(IDC_PANEL_BUTTON, &CHostWnd::OnPanelButton)
END_MESSAGE_MAP()

// Runs this thread's messages as the framework's loops do (PreTranslateMessage first).
void PumpThroughFramework() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE))
    if (!AfxPumpMessage()) break;
}

TEST_F(AfxDialogTest, ModelessChildPanelHandlesItsOwnControls) {
  CHostWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), _T("Host"),
                            WS_POPUP | WS_CAPTION | WS_VISIBLE, 50, 50, 400, 300, nullptr, nullptr));
  CPanelDlg panel;
  ASSERT_TRUE(panel.Create(IDD_PANEL, &host));
  EXPECT_EQ(host.m_hWnd, ::GetParent(panel.m_hWnd));
  EXPECT_TRUE(panel.GetStyle() & WS_CHILD);
  EXPECT_TRUE(panel.IsWindowVisible());
  EXPECT_EQ(&panel, CWnd::FromHandlePermanent(panel.m_hWnd));

  HWND button = ::GetDlgItem(panel.m_hWnd, IDC_PANEL_BUTTON);
  wintest::ClickAt(button, 10, 5);
  PumpThroughFramework();
  // Enter and Esc in the panel's edit are the panel's OK and Cancel (which do nothing here).
  panel.GotoDlgCtrl(panel.GetDlgItem(IDC_PANEL_EDIT));
  wintest::KeyPress(VK_RETURN);
  wintest::KeyPress(VK_ESCAPE);
  PumpThroughFramework();
  EXPECT_EQ(1, panel.m_presses);
  EXPECT_EQ(0, host.m_panelPressesSeen);
  EXPECT_EQ(1, panel.m_oks);
  EXPECT_EQ(1, panel.m_cancels);
  EXPECT_TRUE(::IsWindow(panel.m_hWnd));

  host.DestroyWindow();
  EXPECT_TRUE(panel.m_gone);
  EXPECT_EQ(nullptr, panel.m_hWnd);
  EXPECT_EQ(nullptr, host.m_hWnd);
}

}  // namespace
