// CWinApp: the application object, its module's names, settings, icons and cursors, message
// boxes and the wait cursor.
#include <cstdlib>

#include "afx_private.h"

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR lpszAppName)
    : m_pszAppName(lpszAppName ? _wcsdup(lpszAppName) : nullptr),
      m_hInstance(nullptr),
      m_hPrevInstance(nullptr),
      m_lpCmdLine(nullptr),
      m_nCmdShow(SW_SHOWNORMAL),
      m_pszExeName(nullptr),
      m_pszHelpFilePath(nullptr),
      m_pszProfileName(nullptr),
      m_pszRegistryKey(nullptr),
      m_nWaitCursorCount(0),
      m_hcurWaitCursorRestore(nullptr) {
  // A module's static application object belongs to that module, whichever module's code is
  // running while the module's static objects are made.
  HMODULE owner = nullptr;
  if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(this), &owner))
    m_pModuleState = AfxGetModuleStateOf(owner);
  else
    m_pModuleState = AfxGetModuleState();
  m_pModuleState->m_pCurrentWinApp = this;
  m_bAutoDelete = FALSE;
  m_hThread = nullptr;
  m_nThreadID = GetCurrentThreadId();
}

CWinApp::~CWinApp() {
  if (m_pModuleState->m_pCurrentWinApp == this) m_pModuleState->m_pCurrentWinApp = nullptr;
  if (m_pModuleState->m_lpszCurrentAppName == m_pszAppName) m_pModuleState->m_lpszCurrentAppName = nullptr;
  free(const_cast<LPTSTR>(m_pszAppName));
  free(const_cast<LPTSTR>(m_pszExeName));
  free(const_cast<LPTSTR>(m_pszHelpFilePath));
  free(const_cast<LPTSTR>(m_pszProfileName));
  free(const_cast<LPTSTR>(m_pszRegistryKey));
  m_hThread = nullptr;  // the main thread's, not ours to close
}

void CWinApp::SetCurrentHandles() {
  TCHAR path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameW(m_hInstance, path, MAX_PATH);
  CString modulePath(path, static_cast<int>(n));
  CString fileName = modulePath.Mid(modulePath.ReverseFind(_T('\\')) + 1);
  int dot = fileName.ReverseFind(_T('.'));
  CString title = dot >= 0 ? fileName.Left(dot) : fileName;
  if (!m_pszExeName) m_pszExeName = _wcsdup(title);
  if (!m_pszHelpFilePath) {
    int pathDot = modulePath.ReverseFind(_T('.'));
    CString help = (pathDot > modulePath.ReverseFind(_T('\\')) ? modulePath.Left(pathDot) : modulePath) + _T(".HLP");
    m_pszHelpFilePath = _wcsdup(help);
  }
  if (!m_pszProfileName) m_pszProfileName = _wcsdup(CString(m_pszExeName) + _T(".INI"));
  if (!m_pszAppName) {
    CString appTitle;
    if (appTitle.LoadString(m_pModuleState->m_hCurrentResourceHandle, AFX_IDS_APP_TITLE))
      m_pszAppName = _wcsdup(appTitle);
    else
      m_pszAppName = _wcsdup(m_pszExeName);
  }
  m_pModuleState->m_lpszCurrentAppName = m_pszAppName;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return CWinThread::ExitInstance(); }

int CWinApp::Run() {
  // Without a main window nothing could end the loop.
  if (!m_pMainWnd) AfxPostQuitMessage(0);
  return CWinThread::Run();
}

BOOL CWinApp::OnIdle(LONG lCount) { return CWinThread::OnIdle(lCount); }

HCURSOR CWinApp::LoadCursor(LPCTSTR lpszResourceName) const {
  return ::LoadCursorW(AfxGetResourceHandle(), lpszResourceName);
}

HICON CWinApp::LoadIcon(LPCTSTR lpszResourceName) const { return ::LoadIconW(AfxGetResourceHandle(), lpszResourceName); }

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) {
  return ::GetPrivateProfileIntW(lpszSection, lpszEntry, nDefault, m_pszProfileName);
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue) {
  CString value;
  value.Format(_T("%d"), nValue);
  return ::WritePrivateProfileStringW(lpszSection, lpszEntry, value, m_pszProfileName);
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) {
  TCHAR value[4096];
  DWORD n = ::GetPrivateProfileStringW(lpszSection, lpszEntry, lpszDefault ? lpszDefault : _T(""), value,
                                       _countof(value), m_pszProfileName);
  return CString(value, static_cast<int>(n));
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) {
  return ::WritePrivateProfileStringW(lpszSection, lpszEntry, lpszValue, m_pszProfileName);
}

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) {
  if ((nType & MB_ICONMASK) == 0) {
    switch (nType & MB_TYPEMASK) {
      case MB_OK:
      case MB_OKCANCEL:
        nType |= MB_ICONEXCLAMATION;
        break;
      case MB_YESNO:
      case MB_YESNOCANCEL:
        nType |= MB_ICONQUESTION;
        break;
      default:
        break;
    }
  }
  HWND owner = AfxGetSafeOwner(nullptr);
  return ::MessageBoxW(owner, lpszPrompt, m_pszAppName, nType);
}

void CWinApp::DoWaitCursor(int nCode) {
  m_nWaitCursorCount += nCode;
  if (m_nWaitCursorCount < 0) m_nWaitCursorCount = 0;
  if (m_nWaitCursorCount > 0) {
    HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    if (nCode > 0 && m_nWaitCursorCount == 1) m_hcurWaitCursorRestore = previous;
  } else {
    ::SetCursor(m_hcurWaitCursorRestore);
  }
}

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
  AfxTrace(_T("CWinApp::WinHelp: %s, command %u, data 0x%Ix\n"), m_pszHelpFilePath ? m_pszHelpFilePath : _T(""), nCmd,
           dwData);
}

void CWinApp::OnHelp() { WinHelp(0, 0x000B /* HELP_FINDER */); }

void CCmdTarget::BeginWaitCursor() {
  if (CWinApp *app = AfxGetApp()) app->DoWaitCursor(1);
}
void CCmdTarget::EndWaitCursor() {
  if (CWinApp *app = AfxGetApp()) app->DoWaitCursor(-1);
}
void CCmdTarget::RestoreWaitCursor() {
  if (CWinApp *app = AfxGetApp()) app->DoWaitCursor(0);
}

void CWaitCursor::AfxGetAppWaitCursor(int nCode) {
  if (CWinApp *app = AfxGetApp()) app->DoWaitCursor(nCode);
}

int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp) {
  if (CWinApp *app = AfxGetApp()) return app->DoMessageBox(lpszText, nType, nIDHelp);
  return ::MessageBoxW(AfxGetSafeOwner(nullptr), lpszText, AfxGetAppName(), nType);
}

int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CString prompt;
  if (!prompt.LoadString(nIDPrompt)) AfxTrace(_T("AfxMessageBox: no string %u\n"), nIDPrompt);
  if (nIDHelp == static_cast<UINT>(-1)) nIDHelp = nIDPrompt;
  return AfxMessageBox(prompt, nType, nIDHelp);
}

BOOL AFXAPI AfxOleInit() { return TRUE; }
void AFXAPI AfxEnableControlContainer() {}

BOOL AFXAPI AfxHelpEnabled() {
  if (!AfxGetApp()) return FALSE;
  CWnd *main = AfxGetMainWnd();
  if (!main) return FALSE;
  AFX_CMDHANDLERINFO info{};
  return main->OnCmdMsg(ID_HELP, CN_COMMAND, nullptr, &info);
}

BOOL AFXAPI AfxRegisterClass(WNDCLASSW *lpWndClass) {
  if (!lpWndClass) return FALSE;
  WNDCLASSW existing;
  if (::GetClassInfoW(lpWndClass->hInstance, lpWndClass->lpszClassName, &existing)) return TRUE;
  if (!::RegisterClassW(lpWndClass)) {
    AfxTrace(_T("AfxRegisterClass: cannot register %s\n"),
             IS_INTRESOURCE(lpWndClass->lpszClassName) ? _T("(atom)") : lpWndClass->lpszClassName);
    return FALSE;
  }
  afx::RememberClass(AfxGetModuleState(), lpWndClass->lpszClassName, lpWndClass->hInstance);
  return TRUE;
}

LPCTSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
  HINSTANCE instance = AfxGetInstanceHandle();
  LPTSTR name = afx::Thread().wndClassName;
  if (hCursor == nullptr && hbrBackground == nullptr && hIcon == nullptr)
    swprintf_s(name, _countof(afx::Thread().wndClassName), _T("Afx:%p:%x"), static_cast<void *>(instance), nClassStyle);
  else
    swprintf_s(name, _countof(afx::Thread().wndClassName), _T("Afx:%p:%x:%p:%p:%p"), static_cast<void *>(instance),
               nClassStyle, static_cast<void *>(hCursor), static_cast<void *>(hbrBackground), static_cast<void *>(hIcon));
  WNDCLASSW wc{};
  if (::GetClassInfoW(instance, name, &wc)) return name;
  wc.style = nClassStyle;
  wc.lpfnWndProc = ::DefWindowProcW;
  wc.hInstance = instance;
  wc.hIcon = hIcon;
  wc.hCursor = hCursor;
  wc.hbrBackground = hbrBackground;
  wc.lpszClassName = name;
  if (!AfxRegisterClass(&wc)) return nullptr;
  return name;
}

int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow) {
  int code = -1;
  AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
  CWinApp *app = AfxGetApp();
  CWinThread *thread = AfxGetThread();
  if (thread && (!app || app->InitApplication())) {
    if (!thread->InitInstance()) {
      if (thread->m_pMainWnd && thread->m_pMainWnd->m_hWnd) thread->m_pMainWnd->DestroyWindow();
      code = thread->ExitInstance();
    } else {
      code = thread->Run();
    }
  }
  AfxWinTerm();
  return code;
}
