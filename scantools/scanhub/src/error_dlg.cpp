// The manager's message dialog (CDlg_error) and the empty owner window of opened images (CMsgDlg).
#include "error_dlg.h"

namespace {
constexpr UINT kTitleText = 8014;
constexpr UINT kOkText = 8011;
constexpr UINT kMessageControl = 8007;
constexpr UINT kBackground = 10439;
}  // namespace

BEGIN_MESSAGE_MAP(CDlg_error, CDialog)
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CDlg_error::CDlg_error(CWnd *parent) : CDialog(IDD, parent) {
  // Only the picture ids are recorded here; SetSkin applies them in OnInitDialog, once the button
  // has a window.
  m_btnOK.SetDefaultSkinIds(10431, 10429, 10432, 10430);
}

CDlg_error::~CDlg_error() {}

void CDlg_error::DoDataExchange(CDataExchange *pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kMessageControl, m_staticText);
  DDX_Control(pDX, IDOK, m_btnOK);
}

// The base call must come first: it runs DoDataExchange, which attaches m_staticText and m_btnOK
// to their controls. Before that there is no window to receive a text or a skin.
BOOL CDlg_error::OnInitDialog() {
  CDialog::OnInitDialog();
  CString text;
  text.LoadString(kTitleText);
  SetWindowText(text);
  text.LoadString(kOkText);
  m_btnOK.SetWindowText(text);
  m_staticText.SetWindowText(m_strMessage);
  // Frees the bitmap of an earlier run, since LoadBitmap must not attach over a handle still held.
  m_bmpBackground.DeleteObject();
  m_bmpBackground.LoadBitmap(kBackground);
  m_btnOK.SetSkin();
  // The manager has no main window: the message must come to the front on its own.
  SetForegroundWindow();
  return TRUE;
}

// Stretches the picture over the whole client area, or fills it with the button colour when no
// bitmap was loaded. TRUE tells Windows that the background needs no further erasing.
BOOL CDlg_error::OnEraseBkgnd(CDC *pDC) {
  RECT rc;
  GetClientRect(&rc);
  if (!m_bmpBackground.GetSafeHandle()) {
    ::FillRect(pDC->GetSafeHdc(), &rc, ::GetSysColorBrush(COLOR_BTNFACE));
    return TRUE;
  }
  BITMAP info{};
  m_bmpBackground.GetBitmap(&info);
  HDC mem = ::CreateCompatibleDC(pDC->GetSafeHdc());
  if (!mem) return TRUE;
  // The previous object is kept to be selected back, so the bitmap is free of the DC before the DC
  // is deleted.
  HGDIOBJ old = ::SelectObject(mem, static_cast<HBITMAP>(m_bmpBackground));
  ::StretchBlt(pDC->GetSafeHdc(), 0, 0, rc.right, rc.bottom, mem, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  ::SelectObject(mem, old);
  ::DeleteDC(mem);
  return TRUE;
}

void ShowScanhubErrorText(LPCWSTR text, CWnd *parent) {
  CDlg_error dlg(parent);
  // Must be set before DoModal, because OnInitDialog copies it into the control.
  dlg.m_strMessage = text;
  dlg.DoModal();
}

void ShowScanhubError(UINT stringId, CWnd *parent) {
  CString text;
  text.LoadString(stringId);
  ShowScanhubErrorText(text.GetString(), parent);
}

CMsgDlg::CMsgDlg() {}

BOOL CMsgDlg::Create(CWnd *parent) { return CDialog::Create(IDD, parent); }
