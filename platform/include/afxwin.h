// The framework's window layer: applications and threads, windows and dialogs, controls,
// drawing, data exchange, collections and the Afx functions.
#pragma once

#include "afx.h"
#include "afxres.h"
#include "atltypes.h"
#include "afxmsg_.h"
#include "afxgdi_.h"
#include "afxwnd_.h"
#include "afxctl_.h"
#include "afxdd_.h"
#include "afxcoll.h"

typedef UINT(AFX_CDECL *AFX_THREADPROC)(LPVOID);

// A thread: worker threads run a function (AfxBeginThread with an AFX_THREADPROC), user-interface
// threads InitInstance, then Run (the message loop), then ExitInstance. The object deletes itself
// when its thread ends while m_bAutoDelete is TRUE (the default), closing m_hThread.
class CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)
 public:
  CWinThread();
  CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
  ~CWinThread() override;

  BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);

  CWnd *m_pMainWnd;
  CWnd *m_pActiveWnd;
  BOOL m_bAutoDelete;
  HANDLE m_hThread;
  DWORD m_nThreadID;
  operator HANDLE() const { return m_hThread; }

  int GetThreadPriority() { return ::GetThreadPriority(m_hThread); }
  BOOL SetThreadPriority(int nPriority) { return ::SetThreadPriority(m_hThread, nPriority); }
  DWORD SuspendThread();
  DWORD ResumeThread() { return ::ResumeThread(m_hThread); }
  BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostThreadMessageW(m_nThreadID, message, wParam, lParam);
  }

  virtual BOOL InitInstance();
  // The message loop with idle processing; ExitInstance's result when WM_QUIT arrives.
  virtual int Run();
  // Thread messages go to the map's ON_THREAD_MESSAGE entries, window messages are offered to
  // the windows from their target up to the main window.
  virtual BOOL PreTranslateMessage(MSG *pMsg);
  virtual BOOL PumpMessage();
  // lCount 0: more idle work wanted; from 1 on the thread's temporary objects are freed.
  virtual BOOL OnIdle(LONG lCount);
  virtual BOOL IsIdleMessage(MSG *pMsg);
  virtual int ExitInstance();
  virtual LRESULT ProcessWndProcException(CException *e, const MSG *pMsg);
  virtual CWnd *GetMainWnd();
  virtual void Delete();
  BOOL DispatchThreadMessageEx(MSG *pMsg);

  LPVOID m_pThreadParams;
  AFX_THREADPROC m_pfnThreadProc;
  AFX_MODULE_STATE *m_pModuleState;  // the module the thread's code belongs to

 protected:
  static const AFX_MSGMAP *PASCAL GetThisMessageMap();
  const AFX_MSGMAP *GetMessageMap() const override;
};

// The application: one object per module (the program's, or a DLL's own), constructed before
// the framework runs it. A program's is run by AfxWinMain; a DLL's InitInstance runs when the
// DLL is loaded (FALSE: the load fails) and its ExitInstance when it is freed.
class CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)
 public:
  explicit CWinApp(LPCTSTR lpszAppName = nullptr);
  ~CWinApp() override;

  LPCTSTR m_pszAppName;  // AFX_IDS_APP_TITLE or the module's name when none is given
  HINSTANCE m_hInstance;
  HINSTANCE m_hPrevInstance;
  LPTSTR m_lpCmdLine;  // the command line after the program's name
  int m_nCmdShow;
  LPCTSTR m_pszExeName;       // the module's file name without its extension
  LPCTSTR m_pszHelpFilePath;  // the module's path with ".HLP"
  LPCTSTR m_pszProfileName;   // the module's name with ".INI"
  LPCTSTR m_pszRegistryKey;

  HCURSOR LoadCursor(LPCTSTR lpszResourceName) const;
  HCURSOR LoadCursor(UINT nIDResource) const { return LoadCursor(MAKEINTRESOURCE(nIDResource)); }
  HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const { return ::LoadCursorW(nullptr, lpszCursorName); }
  HCURSOR LoadOEMCursor(UINT nIDCursor) const { return ::LoadCursorW(nullptr, MAKEINTRESOURCE(nIDCursor)); }
  // From the current resource module (AfxGetResourceHandle).
  HICON LoadIcon(LPCTSTR lpszResourceName) const;
  HICON LoadIcon(UINT nIDResource) const { return LoadIcon(MAKEINTRESOURCE(nIDResource)); }
  HICON LoadStandardIcon(LPCTSTR lpszIconName) const { return ::LoadIconW(nullptr, lpszIconName); }
  HICON LoadOEMIcon(UINT nIDIcon) const { return ::LoadIconW(nullptr, MAKEINTRESOURCE(nIDIcon)); }

  // Settings in the INI file m_pszProfileName (in the Windows folder unless it is a path).
  UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
  BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
  CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
  BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);

  virtual BOOL InitApplication() { return TRUE; }
  BOOL InitInstance() override;
  int ExitInstance() override;
  int Run() override;
  BOOL OnIdle(LONG lCount) override;
  // AfxMessageBox: the application's name as the caption, the main window (or its active
  // pop-up) as the owner, and a default icon for MB_OK, MB_OKCANCEL, MB_YESNO(CANCEL).
  virtual int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);
  virtual void DoWaitCursor(int nCode);
  virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = 0x0001);

  afx_msg void OnHelp();
  void SetCurrentHandles();

 protected:
  static const AFX_MSGMAP *PASCAL GetThisMessageMap();
  const AFX_MSGMAP *GetMessageMap() const override;

 public:
  int m_nWaitCursorCount;
  HCURSOR m_hcurWaitCursorRestore;
};

// The wait cursor while the object lives.
class CWaitCursor {
 public:
  CWaitCursor() { AfxGetAppWaitCursor(1); }
  ~CWaitCursor() { AfxGetAppWaitCursor(-1); }
  CWaitCursor(const CWaitCursor &) = delete;
  CWaitCursor &operator=(const CWaitCursor &) = delete;
  void Restore() { AfxGetAppWaitCursor(0); }

 private:
  static void AfxGetAppWaitCursor(int nCode);
};

CWinThread *AFXAPI AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                                  UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// A user-interface thread of a class derived from CWinThread with DECLARE_DYNCREATE.
CWinThread *AFXAPI AfxBeginThread(CRuntimeClass *pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL,
                                  UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
[[noreturn]] void AFXAPI AfxEndThread(UINT nExitCode, BOOL bDelete = TRUE);

MSG *AFXAPI AfxGetCurrentMessage();
BOOL AFXAPI AfxPumpMessage();
void AFXAPI AfxPostQuitMessage(int nExitCode);
BOOL AFXAPI AfxIsIdleMessage(MSG *pMsg);

int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// The text is string nIDPrompt of the current resource module.
int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);

// Registers the class unless a class of that name and instance exists (TRUE either way). A DLL's
// classes are unregistered when it is freed.
BOOL AFXAPI AfxRegisterClass(WNDCLASSW *lpWndClass);
// The name of a class of the current module with these attributes, registered on first use.
LPCTSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                                   HICON hIcon = nullptr);

// Succeed: the platform needs no set-up for them.
BOOL AFXAPI AfxOleInit();
void AFXAPI AfxEnableControlContainer();
BOOL AFXAPI AfxHelpEnabled();
