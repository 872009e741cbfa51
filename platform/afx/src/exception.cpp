// The exception classes, the AfxThrow functions and TRACE.
#include <cstdarg>

#include "afx.h"
#include "afxwin.h"

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)

namespace {

BOOL CopyMessage(LPCTSTR text, LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
  if (pnHelpContext) *pnHelpContext = 0;
  if (!lpszError || nMaxError == 0) return FALSE;
  lstrcpynW(lpszError, text, static_cast<int>(nMaxError));
  return TRUE;
}

}  // namespace

void CException::Delete() {
  if (m_bAutoDelete > 0) delete this;
}

BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  if (pnHelpContext) *pnHelpContext = 0;
  if (lpszError && nMaxError) *lpszError = 0;
  return FALSE;
}

int CException::ReportError(UINT nType, UINT nMessageID) const {
  TCHAR message[512];
  if (GetErrorMessage(message, _countof(message))) return AfxMessageBox(message, nType);
  if (nMessageID) return AfxMessageBox(nMessageID, nType);
  return AfxMessageBox(_T("An unsupported operation was attempted."), nType);
}

BOOL CMemoryException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  return CopyMessage(_T("Out of memory."), lpszError, nMaxError, pnHelpContext);
}

BOOL CNotSupportedException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  return CopyMessage(_T("An unsupported operation was attempted."), lpszError, nMaxError, pnHelpContext);
}

BOOL CInvalidArgException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  return CopyMessage(_T("Encountered an improper argument."), lpszError, nMaxError, pnHelpContext);
}

void AFXAPI AfxThrowMemoryException() { throw new CMemoryException; }
void AFXAPI AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AFXAPI AfxThrowInvalidArgException() { throw new CInvalidArgException; }
void AFXAPI AfxThrowUserException() { throw new CUserException; }

void AFX_CDECL AfxTrace(LPCTSTR lpszFormat, ...) {
  CString text;
  va_list args;
  va_start(args, lpszFormat);
  text.FormatV(lpszFormat, args);
  va_end(args);
  OutputDebugStringW(text);
}
