// CDialog: dialogs from templates, modal through the framework's own loop or modeless, their
// initialisation (RT_DLGINIT data, data exchange) and ending.
#include "afx_private.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, &CDialog::OnOK)
  ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
  ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
  ON_MESSAGE(WM_SETFONT, &CDialog::HandleSetFont)
END_MESSAGE_MAP()

namespace {

// The dialog procedure of every dialog the framework creates: WM_INITDIALOG reaches it through
// the dialog's default processing (CDialog::HandleInitDialog) and becomes OnInitDialog.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return 0;
  CDialog *dialog = DYNAMIC_DOWNCAST(CDialog, CWnd::FromHandlePermanent(hWnd));
  return dialog ? dialog->OnInitDialog() : 1;
}

LPCDLGTEMPLATEW FindTemplate(HINSTANCE hInst, LPCTSTR name) {
  if (!name) return nullptr;
  HRSRC res = ::FindResourceW(hInst, name, RT_DIALOG);
  if (!res) return nullptr;
  return static_cast<LPCDLGTEMPLATEW>(::LockResource(::LoadResource(hInst, res)));
}

}  // namespace

CDialog::CDialog()
    : m_nIDHelp(0),
      m_lpszTemplateName(nullptr),
      m_hDialogTemplate(nullptr),
      m_lpDialogTemplate(nullptr),
      m_lpDialogInit(nullptr),
      m_pParentWnd(nullptr),
      m_hWndTop(nullptr),
      m_hTemplateInstance(nullptr) {}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd *pParentWnd) : CDialog() {
  m_lpszTemplateName = lpszTemplateName;
  m_pParentWnd = pParentWnd;
  if (IS_INTRESOURCE(lpszTemplateName)) m_nIDHelp = LOWORD(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
}

CDialog::CDialog(UINT nIDTemplate, CWnd *pParentWnd) : CDialog(MAKEINTRESOURCE(nIDTemplate), pParentWnd) {}

CDialog::~CDialog() {
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
    AfxTrace(_T("CDialog::~CDialog: destroying a dialog still attached\n"));
    DestroyWindow();
  }
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd *pParentWnd) { return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd); }

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd *pParentWnd) {
  m_lpszTemplateName = lpszTemplateName;
  if (IS_INTRESOURCE(lpszTemplateName) && m_nIDHelp == 0)
    m_nIDHelp = LOWORD(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
  HINSTANCE hInst = AfxGetResourceHandle();
  LPCDLGTEMPLATEW dialogTemplate = FindTemplate(hInst, lpszTemplateName);
  if (!dialogTemplate) {
    AfxTrace(_T("CDialog::Create: no dialog template %u\n"),
             IS_INTRESOURCE(lpszTemplateName) ? LOWORD(reinterpret_cast<ULONG_PTR>(lpszTemplateName)) : 0u);
    return FALSE;
  }
  m_hTemplateInstance = hInst;
  if (!pParentWnd) pParentWnd = AfxGetMainWnd();
  m_lpDialogInit = nullptr;
  return CreateDlgIndirect(dialogTemplate, pParentWnd, hInst);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATEW lpDialogTemplate, CWnd *pParentWnd, void *lpDialogInit) {
  if (!lpDialogTemplate) return FALSE;
  if (!pParentWnd) pParentWnd = AfxGetMainWnd();
  m_lpDialogInit = lpDialogInit;
  return CreateDlgIndirect(lpDialogTemplate, pParentWnd, nullptr);
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATEW lpDialogTemplate, CWnd *pParentWnd, void *lpDialogInit) {
  m_lpDialogTemplate = lpDialogTemplate;
  m_pParentWnd = pParentWnd;
  m_lpDialogInit = lpDialogInit;
  return lpDialogTemplate != nullptr;
}

BOOL CDialog::CreateDlgIndirect(LPCDLGTEMPLATEW lpDialogTemplate, CWnd *pParentWnd, HINSTANCE hInst) {
  if (!hInst) hInst = AfxGetResourceHandle();
  m_nModalResult = -1;
  m_nFlags |= WF_CONTINUEMODAL;
  afx::HookWindowCreate(this);
  HWND hWnd = ::CreateDialogIndirectParamW(hInst, lpDialogTemplate, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                                           AfxDlgProc, 0);
  if (!afx::UnhookWindowCreate()) PostNcDestroy();
  // EndDialog during OnInitDialog: the dialog goes at once.
  if (hWnd && !(m_nFlags & WF_CONTINUEMODAL)) {
    ::DestroyWindow(hWnd);
    hWnd = nullptr;
  }
  return hWnd != nullptr;
}

HWND CDialog::PreModal() { return AfxGetSafeOwner(m_pParentWnd, &m_hWndTop); }

void CDialog::PostModal() {
  Detach();  // in case the window outlived its destruction
  if (m_hWndTop && ::IsWindow(m_hWndTop)) ::EnableWindow(m_hWndTop, TRUE);
  m_hWndTop = nullptr;
}

INT_PTR CDialog::DoModal() {
  LPCDLGTEMPLATEW dialogTemplate = m_lpDialogTemplate;
  HINSTANCE hInst = AfxGetResourceHandle();
  if (m_lpszTemplateName) {
    dialogTemplate = FindTemplate(hInst, m_lpszTemplateName);
    m_hTemplateInstance = hInst;
  }
  if (!dialogTemplate) return -1;

  HWND parent = PreModal();
  bool enableParent = false;
  if (parent && parent != ::GetDesktopWindow() && ::IsWindowEnabled(parent)) {
    ::EnableWindow(parent, FALSE);
    enableParent = true;
  }
  try {
    if (CreateDlgIndirect(dialogTemplate, CWnd::FromHandle(parent), hInst)) {
      if (m_nFlags & WF_CONTINUEMODAL) {
        DWORD flags = MLF_SHOWONIDLE;
        if (GetStyle() & DS_NOIDLEMSG) flags |= MLF_NOIDLEMSG;
        RunModalLoop(flags);
      }
      // Hidden before the owner comes back, so that the owner takes the activation.
      if (m_hWnd)
        SetWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
  } catch (CException *e) {
    e->Delete();
    m_nModalResult = -1;
  }
  if (enableParent) ::EnableWindow(parent, TRUE);
  if (parent && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(parent);
  DestroyWindow();
  PostModal();
  return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
  if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL)) EndModalLoop(nResult);
  ::EndDialog(m_hWnd, nResult);
}

void CWnd::EndModalLoop(int nResult) {
  m_nModalResult = nResult;
  if (m_nFlags & WF_CONTINUEMODAL) {
    m_nFlags &= ~WF_CONTINUEMODAL;
    PostMessage(WM_NULL);
  }
}

// The modal loop: the thread's PumpMessage (so PreTranslateMessage runs), WM_ENTERIDLE to the
// owner and WM_KICKIDLE to the window while the queue is empty, the window shown at the first
// idle moment.
int CWnd::RunModalLoop(DWORD dwFlags) {
  bool idle = true;
  LONG idleCount = 0;
  bool showIdle = (dwFlags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
  HWND parent = ::GetParent(m_hWnd);
  m_nFlags |= WF_MODALLOOP | WF_CONTINUEMODAL;
  MSG *msg = AfxGetCurrentMessage();
  for (;;) {
    while (idle && !::PeekMessageW(msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (showIdle) {
        ShowWindow(SW_SHOWNORMAL);
        UpdateWindow();
        showIdle = false;
      }
      if (!(dwFlags & MLF_NOIDLEMSG) && parent && idleCount == 0)
        ::SendMessageW(parent, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(m_hWnd));
      if ((dwFlags & MLF_NOKICKIDLE) || !SendMessage(WM_KICKIDLE, MSGF_DIALOGBOX, idleCount++)) idle = false;
    }
    do {
      if (!AfxPumpMessage()) {
        AfxPostQuitMessage(0);
        m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
        return -1;
      }
      if (showIdle && (msg->message == 0x0118 || msg->message == WM_SYSKEYDOWN)) {
        ShowWindow(SW_SHOWNORMAL);
        UpdateWindow();
        showIdle = false;
      }
      if (!ContinueModal()) {
        m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
        return m_nModalResult;
      }
      if (AfxIsIdleMessage(msg)) {
        idle = true;
        idleCount = 0;
      }
    } while (::PeekMessageW(msg, nullptr, 0, 0, PM_NOREMOVE));
  }
}

BOOL CDialog::OnInitDialog() {
  BOOL init = m_lpDialogInit ? ExecuteDlgInit(m_lpDialogInit)
                             : (m_lpszTemplateName ? ExecuteDlgInit(m_lpszTemplateName) : ExecuteDlgInit(static_cast<LPVOID>(nullptr)));
  if (!init) {
    AfxTrace(_T("CDialog::OnInitDialog: the dialog's RT_DLGINIT data failed\n"));
    EndDialog(-1);
    return FALSE;
  }
  if (!UpdateData(FALSE)) {
    AfxTrace(_T("CDialog::OnInitDialog: UpdateData failed\n"));
    EndDialog(-1);
    return FALSE;
  }
  if (CWnd *help = GetDlgItem(ID_HELP)) help->ShowWindow(AfxHelpEnabled() ? SW_SHOW : SW_HIDE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) {
    AfxTrace(_T("CDialog::OnOK: UpdateData failed, the dialog stays\n"));
    return;
  }
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::GotoDlgCtrl(CWnd *pWndCtrl) {
  if (pWndCtrl && pWndCtrl->m_hWnd) SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->m_hWnd), 1);
}

BOOL CDialog::PreTranslateMessage(MSG *pMsg) {
  if (CWnd::PreTranslateMessage(pMsg)) return TRUE;
  // Esc in a multi-line edit: the dialog's Cancel, which the edit would otherwise keep.
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_CANCEL) &&
      (::GetWindowLongW(pMsg->hwnd, GWL_STYLE) & ES_MULTILINE)) {
    TCHAR className[16] = {};
    ::GetClassNameW(pMsg->hwnd, className, _countof(className));
    if (_wcsicmp(className, _T("Edit")) == 0) {
      HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL);
      if (!cancel || ::IsWindowEnabled(cancel)) {
        SendMessage(WM_COMMAND, IDCANCEL, 0);
        return TRUE;
      }
    }
  }
  // Keyboard and mouse input goes through the dialog manager.
  bool input = (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) ||
               (pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST);
  return input && ::IsDialogMessageW(m_hWnd, pMsg);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if ((static_cast<UINT>(nCode) != CN_COMMAND && static_cast<UINT>(nCode) != CN_UPDATE_COMMAND_UI) ||
      !IS_COMMAND_ID(nID) || nID >= 0xF000)
    return FALSE;
  // Commands the dialog does not handle go to the thread (the application).
  CWinThread *thread = AfxGetThread();
  return thread && thread->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CDialog::CheckAutoCenter() { return !(GetStyle() & (DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN)); }

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
  PreInitDialog();
  return Default();  // the dialog procedure, and with it OnInitDialog
}

LRESULT CDialog::HandleSetFont(WPARAM wParam, LPARAM) {
  OnSetFont(CFont::FromHandle(reinterpret_cast<HFONT>(wParam)));
  return Default();
}
