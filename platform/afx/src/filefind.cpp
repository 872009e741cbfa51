// CFileFind: a file search where FindNextFile moves to the match to read.
#include "afx_private.h"

IMPLEMENT_DYNAMIC(CFileFind, CObject)

CFileFind::CFileFind() : m_hContext(nullptr), m_found{}, m_next{}, m_bHasNext(FALSE), m_bHasCurrent(FALSE) {}

CFileFind::~CFileFind() { Close(); }

void CFileFind::Close() {
  if (m_hContext && m_hContext != INVALID_HANDLE_VALUE) ::FindClose(m_hContext);
  m_hContext = nullptr;
  m_bHasNext = m_bHasCurrent = FALSE;
  m_strRoot.Empty();
}

BOOL CFileFind::FindFile(LPCTSTR pstrName, DWORD) {
  Close();
  if (!pstrName || !*pstrName) pstrName = _T("*.*");
  HANDLE h = ::FindFirstFileW(pstrName, &m_next);
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  m_hContext = h;
  m_bHasNext = TRUE;
  // The root is the pattern's full path up to its last separator.
  TCHAR full[MAX_PATH * 2];
  DWORD n = ::GetFullPathNameW(pstrName, _countof(full), full, nullptr);
  if (n == 0 || n >= _countof(full)) {
    DWORD error = ::GetLastError();
    Close();
    ::SetLastError(error ? error : ERROR_INVALID_NAME);
    return FALSE;
  }
  CString root(full, static_cast<int>(n));
  int back = root.ReverseFind(_T('\\'));
  int front = root.ReverseFind(_T('/'));
  int cut = back > front ? back : front;
  if (cut >= 0) root.Truncate(cut);
  m_strRoot = root;
  return TRUE;
}

BOOL CFileFind::FindNextFile() {
  if (!m_hContext || !m_bHasNext) return FALSE;
  m_found = m_next;
  m_bHasCurrent = TRUE;
  m_bHasNext = ::FindNextFileW(m_hContext, &m_next);
  return m_bHasNext;
}

CString CFileFind::GetFileName() const { return m_bHasCurrent ? CString(m_found.cFileName) : CString(); }

CString CFileFind::GetFilePath() const {
  if (!m_bHasCurrent) return CString();
  CString path = m_strRoot;
  if (path.IsEmpty() || (path[path.GetLength() - 1] != _T('\\') && path[path.GetLength() - 1] != _T('/'))) path += _T('\\');
  return path + GetFileName();
}

CString CFileFind::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind(_T('.'));
  return dot > 0 ? name.Left(dot) : name;
}

CString CFileFind::GetFileURL() const { return m_bHasCurrent ? _T("file://") + GetFilePath() : CString(); }

CString CFileFind::GetRoot() const { return m_strRoot; }

ULONGLONG CFileFind::GetLength() const {
  if (!m_bHasCurrent) return 0;
  return (static_cast<ULONGLONG>(m_found.nFileSizeHigh) << 32) | m_found.nFileSizeLow;
}

BOOL CFileFind::GetLastWriteTime(FILETIME *pTimeStamp) const {
  if (!m_bHasCurrent || !pTimeStamp) return FALSE;
  *pTimeStamp = m_found.ftLastWriteTime;
  return TRUE;
}

BOOL CFileFind::GetCreationTime(FILETIME *pTimeStamp) const {
  if (!m_bHasCurrent || !pTimeStamp) return FALSE;
  *pTimeStamp = m_found.ftCreationTime;
  return TRUE;
}

BOOL CFileFind::GetLastAccessTime(FILETIME *pTimeStamp) const {
  if (!m_bHasCurrent || !pTimeStamp) return FALSE;
  *pTimeStamp = m_found.ftLastAccessTime;
  return TRUE;
}

BOOL CFileFind::MatchesMask(DWORD dwMask) const { return m_bHasCurrent && (m_found.dwFileAttributes & dwMask) != 0; }

BOOL CFileFind::IsDots() const {
  if (!m_bHasCurrent || !IsDirectory()) return FALSE;
  const WCHAR *n = m_found.cFileName;
  return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0));
}
