// Dialog data exchange: UpdateData, the DDX_ transfers and DDV_ checks, and a dialog's RT_DLGINIT
// combo and list box items.
#include <cerrno>
#include <cfloat>

#include "afx_private.h"
#include "winplat/text.h"

namespace {

constexpr WORD kRtDlgInit = 240;
constexpr WORD kWin16ListAddString = 0x0401;
constexpr WORD kWin16ComboAddString = 0x0403;

// Sets the text only when it changes, so that an edit sends no EN_CHANGE for the same text.
void SetWindowTextIfChanged(HWND hWndCtrl, LPCTSTR text) {
  int length = lstrlenW(text);
  TCHAR old[256];
  if (length >= static_cast<int>(_countof(old)) || ::GetWindowTextW(hWndCtrl, old, _countof(old)) != length ||
      wcscmp(old, text) != 0)
    ::SetWindowTextW(hWndCtrl, text);
}

CString TextOf(HWND hWnd) {
  CString text;
  int n = ::GetWindowTextLengthW(hWnd);
  if (n > 0) {
    int got = ::GetWindowTextW(hWnd, text.GetBuffer(n), n + 1);
    text.ReleaseBuffer(got > 0 ? got : 0);
  }
  return text;
}

[[noreturn]] void FailWith(CDataExchange *pDX, LPCTSTR prompt) {
  AfxMessageBox(prompt, MB_ICONEXCLAMATION);
  pDX->Fail();
}

bool IsBlank(WCHAR c) { return c == ' ' || c == '\t'; }

// A whole number with blanks around it, as the framework's scanner reads "%d" and "%u".
bool ParseInteger(const CString &text, bool isUnsigned, long long minimum, long long maximum, long long *out) {
  LPCTSTR p = text;
  while (IsBlank(*p)) ++p;
  if (isUnsigned && *p == '-') return false;
  LPTSTR end = nullptr;
  errno = 0;
  long long value = _wcstoi64(p, &end, 10);
  if (end == p || errno == ERANGE) return false;
  while (IsBlank(*end)) ++end;
  if (*end) return false;
  if (value < minimum || value > maximum) return false;
  *out = value;
  return true;
}

template <typename T>
void ExchangeInteger(CDataExchange *pDX, int nIDC, T &value, bool isUnsigned, long long minimum, long long maximum,
                     LPCTSTR prompt) {
  HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    long long parsed = 0;
    if (!ParseInteger(TextOf(hWndCtrl), isUnsigned, minimum, maximum, &parsed)) FailWith(pDX, prompt);
    value = static_cast<T>(parsed);
  } else {
    CString text;
    if (isUnsigned)
      text.Format(_T("%llu"), static_cast<unsigned long long>(value));
    else
      text.Format(_T("%lld"), static_cast<long long>(value));
    SetWindowTextIfChanged(hWndCtrl, text);
  }
}

template <typename T>
void ExchangeReal(CDataExchange *pDX, int nIDC, T &value, int digits) {
  HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    CString text = TextOf(hWndCtrl);
    LPCTSTR p = text;
    while (IsBlank(*p)) ++p;
    LPTSTR end = nullptr;
    double parsed = wcstod(p, &end);
    if (end == p) FailWith(pDX, _T("Please enter a number."));
    while (IsBlank(*end)) ++end;
    if (*end) FailWith(pDX, _T("Please enter a number."));
    value = static_cast<T>(parsed);
  } else {
    CString text;
    text.Format(_T("%.*g"), digits, static_cast<double>(value));
    SetWindowTextIfChanged(hWndCtrl, text);
  }
}

BOOL ExecuteDlgInitData(CWnd *pWnd, const BYTE *data, size_t size) {
  BOOL ok = TRUE;
  size_t at = 0;
  auto word = [&](size_t offset) { return static_cast<WORD>(data[offset] | (data[offset + 1] << 8)); };
  while (ok && (size == 0 || at + 2 <= size) && word(at) != 0) {
    if (size && at + 8 > size) return FALSE;
    WORD id = word(at);
    WORD message = word(at + 2);
    DWORD length = word(at + 4) | (static_cast<DWORD>(word(at + 6)) << 16);
    at += 8;
    if (size && length > size - at) return FALSE;
    if (message == kWin16ListAddString) message = LB_ADDSTRING;
    if (message == kWin16ComboAddString) message = CB_ADDSTRING;
    if (message == LB_ADDSTRING || message == CB_ADDSTRING) {
      const char *text = reinterpret_cast<const char *>(data + at);
      size_t n = 0;
      while (n < length && text[n]) ++n;
      winplat::wstring wide = winplat::FromAnsi(std::string_view(text, n));
      if (::SendDlgItemMessageW(pWnd->m_hWnd, id, message, 0, reinterpret_cast<LPARAM>(wide.c_str())) < 0) ok = FALSE;
    }
    at += length;
  }
  if (ok) pWnd->SendMessageToDescendants(0x0364 /* WM_INITIALUPDATE */, 0, 0, FALSE, FALSE);
  return ok;
}

}  // namespace

BOOL CWnd::ExecuteDlgInit(LPVOID lpResource) {
  if (!lpResource) {
    SendMessageToDescendants(0x0364 /* WM_INITIALUPDATE */, 0, 0, FALSE, FALSE);
    return TRUE;
  }
  return ExecuteDlgInitData(this, static_cast<const BYTE *>(lpResource), 0);
}

BOOL CWnd::ExecuteDlgInit(LPCTSTR lpszResourceName) {
  if (!lpszResourceName) return ExecuteDlgInit(static_cast<LPVOID>(nullptr));
  HINSTANCE hInst = AfxGetResourceHandle();
  if (auto *dialog = DYNAMIC_DOWNCAST(CDialog, this))
    if (dialog->m_hTemplateInstance) hInst = dialog->m_hTemplateInstance;
  HRSRC res = ::FindResourceW(hInst, lpszResourceName, MAKEINTRESOURCE(kRtDlgInit));
  if (!res) return ExecuteDlgInit(static_cast<LPVOID>(nullptr));
  auto *data = static_cast<const BYTE *>(::LockResource(::LoadResource(hInst, res)));
  if (!data) return FALSE;
  return ExecuteDlgInitData(this, data, ::SizeofResource(hInst, res));
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  afx::ThreadState &ts = afx::Thread();
  HWND oldLockout = ts.lockoutNotifyWindow;
  ts.lockoutNotifyWindow = m_hWnd;
  BOOL ok = FALSE;
  try {
    DoDataExchange(&dx);
    ok = TRUE;
  } catch (CUserException *e) {
    e->Delete();  // the user has been told
  } catch (CException *e) {
    e->ReportError(MB_ICONEXCLAMATION);
    e->Delete();
  }
  afx::Thread().lockoutNotifyWindow = oldLockout;
  return ok;
}

HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND hWndCtrl = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
  if (!hWndCtrl) {
    AfxTrace(_T("DoDataExchange: the dialog has no control %d\n"), nIDC);
    AfxThrowNotSupportedException();
  }
  m_idLastControl = static_cast<UINT>(nIDC);
  m_bEditLastControl = FALSE;
  return hWndCtrl;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND hWndCtrl = PrepareCtrl(nIDC);
  m_bEditLastControl = TRUE;
  return hWndCtrl;
}

void CDataExchange::Fail() {
  if (m_bSaveAndValidate && m_idLastControl) {
    HWND last = ::GetDlgItem(m_pDlgWnd->m_hWnd, static_cast<int>(m_idLastControl));
    if (last) {
      ::SetFocus(last);
      if (m_bEditLastControl) ::SendMessageW(last, EM_SETSEL, 0, -1);
    }
  }
  AfxThrowUserException();
}

void AFXAPI DDX_Control(CDataExchange *pDX, int nIDC, CWnd &rControl) {
  if (rControl.m_hWnd) return;
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (!rControl.SubclassWindow(hWndCtrl)) AfxThrowNotSupportedException();
}

void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, CString &value) {
  HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = TextOf(hWndCtrl);
  else
    SetWindowTextIfChanged(hWndCtrl, value);
}

void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, LPTSTR value, int nMaxLen) {
  HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
  if (!value || nMaxLen <= 0) return;
  if (pDX->m_bSaveAndValidate)
    ::GetWindowTextW(hWndCtrl, value, nMaxLen);
  else
    SetWindowTextIfChanged(hWndCtrl, value);
}

void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, int &value) {
  ExchangeInteger(pDX, nIDC, value, false, INT32_MIN, INT32_MAX, _T("Please enter an integer."));
}
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, UINT &value) {
  ExchangeInteger(pDX, nIDC, value, true, 0, UINT32_MAX, _T("Please enter a positive integer."));
}
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, long &value) {
  ExchangeInteger(pDX, nIDC, value, false, INT32_MIN, INT32_MAX, _T("Please enter an integer."));
}
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, BYTE &value) {
  ExchangeInteger(pDX, nIDC, value, true, 0, 255, _T("Please enter an integer between 0 and 255."));
}
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, short &value) {
  ExchangeInteger(pDX, nIDC, value, false, INT16_MIN, INT16_MAX, _T("Please enter an integer."));
}
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, double &value) { ExchangeReal(pDX, nIDC, value, DBL_DIG); }
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, float &value) { ExchangeReal(pDX, nIDC, value, FLT_DIG); }

void AFXAPI DDX_Check(CDataExchange *pDX, int nIDC, int &value) {
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = static_cast<int>(::SendMessageW(hWndCtrl, BM_GETCHECK, 0, 0));
  } else {
    if (value < 0 || value > 2) value = 0;
    ::SendMessageW(hWndCtrl, BM_SETCHECK, static_cast<WPARAM>(value), 0);
  }
}

void AFXAPI DDX_Radio(CDataExchange *pDX, int nIDC, int &value) {
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) value = -1;
  int button = 0;
  do {
    if (::SendMessageW(hWndCtrl, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
      if (pDX->m_bSaveAndValidate) {
        if (::SendMessageW(hWndCtrl, BM_GETCHECK, 0, 0) != 0 && value == -1) value = button;
      } else {
        ::SendMessageW(hWndCtrl, BM_SETCHECK, button == value ? BST_CHECKED : BST_UNCHECKED, 0);
      }
      ++button;
    }
    hWndCtrl = ::GetWindow(hWndCtrl, GW_HWNDNEXT);
  } while (hWndCtrl && !(::GetWindowLongW(hWndCtrl, GWL_STYLE) & WS_GROUP));
}

void AFXAPI DDX_CBIndex(CDataExchange *pDX, int nIDC, int &index) {
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    index = static_cast<int>(::SendMessageW(hWndCtrl, CB_GETCURSEL, 0, 0));
  else
    ::SendMessageW(hWndCtrl, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void AFXAPI DDX_CBString(CDataExchange *pDX, int nIDC, CString &value) {
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if ((::GetWindowLongW(hWndCtrl, GWL_STYLE) & CBS_DROPDOWNLIST) != CBS_DROPDOWNLIST) pDX->m_bEditLastControl = TRUE;
  if (pDX->m_bSaveAndValidate) {
    value = TextOf(hWndCtrl);
  } else if (::SendMessageW(hWndCtrl, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString())) ==
             CB_ERR) {
    SetWindowTextIfChanged(hWndCtrl, value);
  }
}

void AFXAPI DDX_CBStringExact(CDataExchange *pDX, int nIDC, CString &value) {
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if ((::GetWindowLongW(hWndCtrl, GWL_STYLE) & CBS_DROPDOWNLIST) != CBS_DROPDOWNLIST) pDX->m_bEditLastControl = TRUE;
  if (pDX->m_bSaveAndValidate) {
    value = TextOf(hWndCtrl);
    return;
  }
  LRESULT index = ::SendMessageW(hWndCtrl, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString()));
  if (index != CB_ERR)
    ::SendMessageW(hWndCtrl, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  else
    SetWindowTextIfChanged(hWndCtrl, value);
}

void AFXAPI DDX_LBIndex(CDataExchange *pDX, int nIDC, int &index) {
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    index = static_cast<int>(::SendMessageW(hWndCtrl, LB_GETCURSEL, 0, 0));
  else
    ::SendMessageW(hWndCtrl, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void AFXAPI DDX_LBString(CDataExchange *pDX, int nIDC, CString &value) {
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    LRESULT index = ::SendMessageW(hWndCtrl, LB_GETCURSEL, 0, 0);
    value.Empty();
    if (index != LB_ERR) {
      LRESULT n = ::SendMessageW(hWndCtrl, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
      if (n > 0) {
        LRESULT got = ::SendMessageW(hWndCtrl, LB_GETTEXT, static_cast<WPARAM>(index),
                                     reinterpret_cast<LPARAM>(value.GetBuffer(static_cast<int>(n))));
        value.ReleaseBuffer(got > 0 ? static_cast<int>(got) : 0);
      }
    }
  } else if (value.IsEmpty()) {
    ::SendMessageW(hWndCtrl, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  } else {
    ::SendMessageW(hWndCtrl, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString()));
  }
}

void AFXAPI DDX_Scroll(CDataExchange *pDX, int nIDC, int &value) {
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = ::GetScrollPos(hWndCtrl, SB_CTL);
  else
    ::SetScrollPos(hWndCtrl, SB_CTL, value, TRUE);
}

void AFXAPI DDV_MaxChars(CDataExchange *pDX, CString const &value, int nChars) {
  if (pDX->m_bSaveAndValidate) {
    if (value.GetLength() > nChars) {
      CString prompt;
      prompt.Format(_T("Please enter no more than %d characters."), nChars);
      FailWith(pDX, prompt);
    }
    return;
  }
  HWND last = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, static_cast<int>(pDX->m_idLastControl));
  if (!last) return;
  TCHAR className[16] = {};
  ::GetClassNameW(last, className, _countof(className));
  UINT message = _wcsicmp(className, _T("ComboBox")) == 0 ? CB_LIMITTEXT : EM_LIMITTEXT;
  ::SendMessageW(last, message, static_cast<WPARAM>(nChars), 0);
}

namespace {

template <typename T>
void CheckRange(CDataExchange *pDX, T value, T minVal, T maxVal, LPCTSTR format) {
  if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  CString prompt;
  prompt.Format(format, minVal, maxVal);
  FailWith(pDX, prompt);
}

}  // namespace

void AFXAPI DDV_MinMaxInt(CDataExchange *pDX, int value, int minVal, int maxVal) {
  CheckRange(pDX, value, minVal, maxVal, _T("Please enter an integer between %d and %d."));
}
void AFXAPI DDV_MinMaxUInt(CDataExchange *pDX, UINT value, UINT minVal, UINT maxVal) {
  CheckRange(pDX, value, minVal, maxVal, _T("Please enter an integer between %u and %u."));
}
void AFXAPI DDV_MinMaxLong(CDataExchange *pDX, long value, long minVal, long maxVal) {
  CheckRange(pDX, value, minVal, maxVal, _T("Please enter an integer between %lld and %lld."));
}
void AFXAPI DDV_MinMaxDWord(CDataExchange *pDX, DWORD const &value, DWORD minVal, DWORD maxVal) {
  CheckRange(pDX, value, minVal, maxVal, _T("Please enter an integer between %u and %u."));
}
void AFXAPI DDV_MinMaxDouble(CDataExchange *pDX, double const &value, double minVal, double maxVal) {
  CheckRange(pDX, value, minVal, maxVal, _T("Please enter a number between %g and %g."));
}
