// Dialog data exchange: DDX_ functions move values between a dialog's members and its controls,
// DDV_ functions check them; both run inside DoDataExchange.
#pragma once

#include "afxwnd_.h"

class CDataExchange {
 public:
  CDataExchange(CWnd *pDlgWnd, BOOL bSaveAndValidate)
      : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd), m_idLastControl(0), m_bEditLastControl(FALSE) {}

  // The control's window; throws (UpdateData then fails) when the dialog has no such control.
  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC);
  // Puts the focus on the last prepared control and ends the exchange (UpdateData answers FALSE).
  [[noreturn]] void Fail();

  BOOL m_bSaveAndValidate;  // TRUE: controls to members
  CWnd *m_pDlgWnd;
  UINT m_idLastControl;
  BOOL m_bEditLastControl;
};

// Subclasses the control with rControl (once).
void AFXAPI DDX_Control(CDataExchange *pDX, int nIDC, CWnd &rControl);
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, CString &value);
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, LPTSTR value, int nMaxLen);
// Numbers: a text that is not one tells the user and fails the exchange. UINT serves DWORD,
// int serves LONG; long is read in LONG's range.
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, int &value);
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, UINT &value);
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, long &value);
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, BYTE &value);
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, short &value);
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, double &value);
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, float &value);
// Check box state: BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
void AFXAPI DDX_Check(CDataExchange *pDX, int nIDC, int &value);
// The index of the checked button of the group that starts with control nIDC (WS_GROUP), -1
// when none is.
void AFXAPI DDX_Radio(CDataExchange *pDX, int nIDC, int &value);
void AFXAPI DDX_CBIndex(CDataExchange *pDX, int nIDC, int &index);
void AFXAPI DDX_CBString(CDataExchange *pDX, int nIDC, CString &value);
void AFXAPI DDX_CBStringExact(CDataExchange *pDX, int nIDC, CString &value);
void AFXAPI DDX_LBIndex(CDataExchange *pDX, int nIDC, int &index);
void AFXAPI DDX_LBString(CDataExchange *pDX, int nIDC, CString &value);
void AFXAPI DDX_Scroll(CDataExchange *pDX, int nIDC, int &value);

void AFXAPI DDV_MaxChars(CDataExchange *pDX, CString const &value, int nChars);
void AFXAPI DDV_MinMaxInt(CDataExchange *pDX, int value, int minVal, int maxVal);
void AFXAPI DDV_MinMaxUInt(CDataExchange *pDX, UINT value, UINT minVal, UINT maxVal);
void AFXAPI DDV_MinMaxLong(CDataExchange *pDX, long value, long minVal, long maxVal);
void AFXAPI DDV_MinMaxDWord(CDataExchange *pDX, DWORD const &value, DWORD minVal, DWORD maxVal);
void AFXAPI DDV_MinMaxDouble(CDataExchange *pDX, double const &value, double minVal, double maxVal);
