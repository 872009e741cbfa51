// CWnd: message maps and their handler signatures, attached and temporary objects, subclassing,
// reflection of a parent's messages to its controls, destruction, and the system menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afxwin.h"
#include "winplat/text.h"
#include "wintest/test_root.h"
#include "wintest/ui.h"

namespace {

UINT g_registeredMessage = 0;

// The common controls' click notification (NM_CLICK).
constexpr UINT kClick = 0U - 2U;

std::string Format(const char *format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

class CRecorder : public CWnd {
 public:
  std::vector<std::string> m_log;
  bool m_destroyed = false;
  bool *m_postNcDestroy = nullptr;

 protected:
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point) { m_log.push_back(Format("LButtonDown %u %d,%d", nFlags, point.x, point.y)); }
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) { m_log.push_back(Format("KeyDown %u %u %u", nChar, nRepCnt, nFlags)); }
  afx_msg void OnSize(UINT nType, int cx, int cy) { m_log.push_back(Format("Size %u %d %d", nType, cx, cy)); }
  afx_msg void OnTimer(UINT_PTR nIDEvent) { m_log.push_back(Format("Timer %zx", static_cast<size_t>(nIDEvent))); }
  afx_msg void OnSetFocus(CWnd *pOldWnd) { m_log.push_back(Format("SetFocus %s", pOldWnd ? "window" : "none")); }
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
    m_log.push_back(Format("MouseWheel %u %d %d,%d", nFlags, zDelta, pt.x, pt.y));
    return TRUE;
  }
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam) {
    m_log.push_back(Format("SysCommand %x", nID));
    if (nID != 0x7000) CWnd::OnSysCommand(nID, lParam);
  }
  afx_msg BOOL OnEraseBkgnd(CDC *pDC) {
    m_log.push_back(Format("EraseBkgnd %s", pDC && pDC->m_hDC ? "dc" : "none"));
    return TRUE;
  }
  afx_msg UINT OnGetDlgCode() { return DLGC_WANTALLKEYS; }
  afx_msg void OnRange(UINT nID) { m_log.push_back(Format("Range %u", nID)); }
  afx_msg void OnExactCommand() { m_log.push_back("Command 1005"); }
  afx_msg LRESULT OnApp(WPARAM wParam, LPARAM lParam) { return static_cast<LRESULT>(wParam + lParam); }
  afx_msg LRESULT OnRegistered(WPARAM wParam, LPARAM) { return static_cast<LRESULT>(wParam * 2); }
  afx_msg void OnClickNotify(NMHDR *pNMHDR, LRESULT *pResult) {
    m_log.push_back(Format("Notify %u", static_cast<unsigned>(pNMHDR->idFrom)));
    *pResult = 55;
  }
  afx_msg void OnDestroy() {
    m_destroyed = true;
    CWnd::OnDestroy();
  }
  void PostNcDestroy() override {
    if (m_postNcDestroy) *m_postNcDestroy = m_hWnd == nullptr;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRecorder, CWnd)
  ON_WM_LBUTTONDOWN()
  ON_WM_KEYDOWN()
  ON_WM_SIZE()
  ON_WM_TIMER()
  ON_WM_SETFOCUS()
  ON_WM_MOUSEWHEEL()
  ON_WM_SYSCOMMAND()
  ON_WM_ERASEBKGND()
  ON_WM_GETDLGCODE()
  ON_WM_DESTROY()
  ON_COMMAND(1005, &CRecorder::OnExactCommand)
  ON_COMMAND_RANGE(1000, 1009, &CRecorder::OnRange)
  ON_MESSAGE(WM_APP, &CRecorder::OnApp)
  ON_REGISTERED_MESSAGE(g_registeredMessage, &CRecorder::OnRegistered)
  ON_NOTIFY(kClick, 77, &CRecorder::OnClickNotify)
END_MESSAGE_MAP()

class AfxWndTest : public ::testing::Test {
 protected:
  void SetUp() override { g_registeredMessage = RegisterWindowMessageW(u"AfxTestRegistered"); }
  static BOOL CreatePopup(CWnd &wnd, LPCTSTR title = _T("window")) {
    return wnd.CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), title, WS_POPUP | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                        nullptr);
  }
  wintest::TestRoot root_;
};

TEST_F(AfxWndTest, MessageMapDecodesEachSignature) {
  CRecorder wnd;
  ASSERT_TRUE(CreatePopup(wnd));
  wnd.m_log.clear();
  // The notifying control's id comes from the control's window.
  CWnd child;
  ASSERT_TRUE(child.Create(AfxRegisterWndClass(0), _T(""), WS_VISIBLE, CRect(0, 0, 5, 5), &wnd, 77));
  NMHDR nmhdr{child.m_hWnd, 77, kClick};
  static const struct {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    const char *logged;  // nullptr: nothing
    LRESULT result;
  } cases[] = {
      {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-3, 7), "LButtonDown 1 -3,7", 0},
      {WM_KEYDOWN, 'A', 0x001E0003, "KeyDown 65 3 30", 0},
      {WM_SIZE, SIZE_RESTORED, MAKELPARAM(120, 80), "Size 0 120 80", 0},
      {WM_TIMER, 0x12345678ABull, 0, "Timer 12345678ab", 0},
      {WM_SETFOCUS, 0, 0, "SetFocus none", 0},
      {WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, static_cast<WORD>(-120)), MAKELPARAM(40, 50), "MouseWheel 4 -120 40,50", 1},
      {WM_SYSCOMMAND, 0x7000, 0, "SysCommand 7000", 0},
      {WM_GETDLGCODE, 0, 0, nullptr, DLGC_WANTALLKEYS},
      {WM_COMMAND, MAKEWPARAM(1003, 0), 0, "Range 1003", 1},
      {WM_COMMAND, MAKEWPARAM(1005, 0), 0, "Command 1005", 1},
      {WM_COMMAND, MAKEWPARAM(1010, 0), 0, nullptr, 0},
      {WM_APP, 40, 2, nullptr, 42},
      {g_registeredMessage, 21, 0, nullptr, 42},
      {WM_NOTIFY, 77, reinterpret_cast<LPARAM>(&nmhdr), "Notify 77", 55},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(Format("message 0x%x", c.message));
    wnd.m_log.clear();
    EXPECT_EQ(c.result, wnd.SendMessage(c.message, c.wParam, c.lParam));
    if (c.logged)
      EXPECT_EQ(std::vector<std::string>{c.logged}, wnd.m_log);
    else
      EXPECT_TRUE(wnd.m_log.empty());
  }
  // Painting erases through the map with the DC of BeginPaint.
  wnd.m_log.clear();
  wnd.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  EXPECT_EQ(std::vector<std::string>{"EraseBkgnd dc"}, wnd.m_log);
  wnd.DestroyWindow();
}

TEST_F(AfxWndTest, DestructionDetachesThenCallsPostNcDestroy) {
  CRecorder wnd;
  bool detachedFirst = false;
  wnd.m_postNcDestroy = &detachedFirst;
  ASSERT_TRUE(CreatePopup(wnd));
  HWND hWnd = wnd.m_hWnd;
  EXPECT_EQ(&wnd, CWnd::FromHandlePermanent(hWnd));
  EXPECT_EQ(&wnd, CWnd::FromHandle(hWnd));
  EXPECT_TRUE(wnd.DestroyWindow());
  EXPECT_TRUE(wnd.m_destroyed);
  EXPECT_TRUE(detachedFirst);
  EXPECT_EQ(nullptr, wnd.m_hWnd);
  EXPECT_FALSE(IsWindow(hWnd));
  EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hWnd));
  EXPECT_FALSE(wnd.DestroyWindow());
}

LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) return 7;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(AfxWndTest, AttachSubclassAndTemporaryObjects) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = u"AfxPlain";
  wc.hInstance = GetModuleHandleW(nullptr);
  ASSERT_TRUE(AfxRegisterClass(&wc));
  EXPECT_TRUE(AfxRegisterClass(&wc));  // a registered class counts as success
  HWND plain = CreateWindowExW(0, u"AfxPlain", u"plain", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(nullptr, plain);

  // A temporary object: the same one until the temporary objects go, never the window's owner.
  CWnd *temp = CWnd::FromHandle(plain);
  EXPECT_EQ(temp, CWnd::FromHandle(plain));
  EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(plain));
  EXPECT_EQ(nullptr, CWnd::FromHandle(nullptr));

  CRecorder attached;
  ASSERT_TRUE(attached.Attach(plain));
  EXPECT_EQ(&attached, CWnd::FromHandle(plain));
  CRecorder other;
  EXPECT_FALSE(other.Attach(plain));  // a window has one object
  EXPECT_EQ(7, ::SendMessageW(plain, WM_APP, 1, 1));  // attached, not subclassed: the class's procedure
  EXPECT_EQ(plain, attached.Detach());

  // Subclassed: the map first, the window's own procedure for the rest.
  ASSERT_TRUE(attached.SubclassWindow(plain));
  EXPECT_EQ(2, ::SendMessageW(plain, WM_APP, 1, 1));
  EXPECT_EQ(1, ::SendMessageW(plain, WM_QUERYAFXWNDPROC, 0, 0));
  EXPECT_EQ(plain, attached.UnsubclassWindow());
  EXPECT_EQ(7, ::SendMessageW(plain, WM_APP, 1, 1));
  EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(plain));
  DestroyWindow(plain);

  // Temporary objects of standard controls are of the control's class.
  CRecorder parent;
  ASSERT_TRUE(CreatePopup(parent));
  CButton button;
  ASSERT_TRUE(button.Create(_T("b"), WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(0, 0, 60, 20), &parent, 12));
  HWND edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD, 0, 30, 60, 20, parent.m_hWnd,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(13)), nullptr, nullptr);
  EXPECT_EQ(&button, parent.GetDlgItem(12));
  CWnd *editObject = parent.GetDlgItem(13);
  ASSERT_NE(nullptr, editObject);
  EXPECT_TRUE(editObject->IsKindOf(RUNTIME_CLASS(CEdit)));
  EXPECT_EQ(edit, editObject->m_hWnd);
  static_cast<CEdit *>(editObject)->SetWindowText(_T("typed"));
  CString text;
  editObject->GetWindowText(text);
  EXPECT_EQ("typed", winplat::ToUtf8(text.GetString()));
  CWnd::DeleteTempMap();
  parent.DestroyWindow();
  EXPECT_EQ(nullptr, button.m_hWnd);
}

// Controls that handle their own notifications.
class CReflectButton : public CButton {
 public:
  BOOL m_handled = FALSE;
  int m_clicks = 0;
  std::vector<UINT> m_drawn;

 protected:
  BOOL OnClicked() {
    ++m_clicks;
    return m_handled;
  }
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override { m_drawn.push_back(lpDrawItemStruct->CtlID); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CReflectButton, CButton)
  ON_CONTROL_REFLECT_EX(BN_CLICKED, &CReflectButton::OnClicked)
END_MESSAGE_MAP()

class CTransLabel : public CStatic {
 public:
  bool m_noBrush = false;
  int m_colored = 0;

 protected:
  HBRUSH CtlColor(CDC *pDC, UINT nCtlColor) {
    ++m_colored;
    if (m_noBrush) return nullptr;
    pDC->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTransLabel, CStatic)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class CSelfScrollBar : public CScrollBar {
 public:
  std::vector<UINT> m_codes;

 protected:
  void HScroll(UINT nSBCode, UINT) { m_codes.push_back(nSBCode); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSelfScrollBar, CScrollBar)
  ON_WM_HSCROLL_REFLECT()
END_MESSAGE_MAP()

class CNotifyingControl : public CWnd {
 protected:
  void OnClick(NMHDR *, LRESULT *pResult) { *pResult = 9; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CNotifyingControl, CWnd)
  ON_NOTIFY_REFLECT(kClick, &CNotifyingControl::OnClick)
END_MESSAGE_MAP()

class CParentWnd : public CWnd {
 public:
  int m_buttonClicks = 0;
  HBRUSH m_labelBrush = nullptr;
  int m_notified = 0;

 protected:
  void OnButton() { ++m_buttonClicks; }
  HBRUSH OnCtlColor(CDC *pDC, CWnd *pWnd, UINT nCtlColor) {
    HBRUSH brush = CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
    if (pWnd->GetDlgCtrlID() == 2) m_labelBrush = brush;
    return brush;
  }
  void OnControlNotify(NMHDR *, LRESULT *pResult) {
    ++m_notified;
    *pResult = 1;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CParentWnd, CWnd)
  ON_BN_CLICKED(1, &CParentWnd::OnButton)
  ON_WM_CTLCOLOR()
  ON_NOTIFY(kClick, 4, &CParentWnd::OnControlNotify)
END_MESSAGE_MAP()

TEST_F(AfxWndTest, ParentsReflectNotificationsToTheirControls) {
  CParentWnd parent;
  ASSERT_TRUE(CreatePopup(parent));
  CReflectButton button, drawn;
  CTransLabel label;
  CSelfScrollBar scroll;
  CNotifyingControl control;
  ASSERT_TRUE(button.Create(_T("Press"), WS_CHILD | WS_VISIBLE, CRect(5, 5, 80, 30), &parent, 1));
  ASSERT_TRUE(label.Create(_T("Label"), WS_CHILD | WS_VISIBLE, CRect(5, 40, 80, 60), &parent, 2));
  ASSERT_TRUE(drawn.Create(_T(""), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(5, 70, 80, 95), &parent, 3));
  ASSERT_TRUE(control.Create(AfxRegisterWndClass(0), _T(""), WS_VISIBLE, CRect(100, 5, 140, 30), &parent, 4));
  ASSERT_TRUE(scroll.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(5, 100, 200, 115), &parent, 5));

  // _EX with FALSE: the parent hears the click too; TRUE: only the control.
  button.SendMessage(BM_CLICK);
  EXPECT_EQ(1, button.m_clicks);
  EXPECT_EQ(1, parent.m_buttonClicks);
  button.m_handled = TRUE;
  button.SendMessage(BM_CLICK);
  EXPECT_EQ(2, button.m_clicks);
  EXPECT_EQ(1, parent.m_buttonClicks);

  // The label colours itself; the parent's default OnCtlColor answers with its brush.
  label.RedrawWindow();
  EXPECT_LT(0, label.m_colored);
  EXPECT_EQ(GetStockObject(NULL_BRUSH), parent.m_labelBrush);
  // Without a brush from the label, the parent's default colours it.
  label.m_noBrush = true;
  label.RedrawWindow();
  EXPECT_NE(nullptr, parent.m_labelBrush);
  EXPECT_NE(GetStockObject(NULL_BRUSH), parent.m_labelBrush);

  drawn.RedrawWindow();
  ASSERT_FALSE(drawn.m_drawn.empty());
  EXPECT_EQ(3u, drawn.m_drawn.back());

  parent.SendMessage(WM_HSCROLL, SB_LINERIGHT, reinterpret_cast<LPARAM>(scroll.m_hWnd));
  parent.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 30), reinterpret_cast<LPARAM>(scroll.m_hWnd));
  EXPECT_EQ((std::vector<UINT>{SB_LINERIGHT, SB_THUMBTRACK}), scroll.m_codes);

  NMHDR nmhdr{control.m_hWnd, 4, kClick};
  EXPECT_EQ(9, parent.SendMessage(WM_NOTIFY, 4, reinterpret_cast<LPARAM>(&nmhdr)));
  EXPECT_EQ(0, parent.m_notified);
  parent.DestroyWindow();
}

TEST_F(AfxWndTest, SystemMenuThroughCMenu) {
  CRecorder wnd;
  ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), _T("menu"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 300, 200,
                           nullptr, nullptr));
  CMenu *system = wnd.GetSystemMenu(FALSE);
  ASSERT_NE(nullptr, system);
  UINT before = system->GetMenuItemCount();
  EXPECT_TRUE(system->AppendMenu(MF_SEPARATOR));
  EXPECT_TRUE(system->AppendMenu(MF_STRING, 0x7000, _T("&About...")));
  EXPECT_EQ(before + 2, system->GetMenuItemCount());
  CString text;
  system->GetMenuString(0x7000, text, MF_BYCOMMAND);
  EXPECT_EQ("&About...", winplat::ToUtf8(text.GetString()));
  wnd.m_log.clear();
  ASSERT_TRUE(wintest::SystemMenuCommand(wnd.m_hWnd, 0x7000));
  wintest::PumpMessages();
  std::vector<std::string> commands;
  for (const std::string &line : wnd.m_log)
    if (line.rfind("SysCommand", 0) == 0) commands.push_back(line);
  EXPECT_EQ(std::vector<std::string>{"SysCommand 7000"}, commands);
  wnd.DestroyWindow();
}

}  // namespace
