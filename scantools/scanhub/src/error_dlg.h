// The push-scan manager's one message dialog (a skinned picture background, one line of text and
// an OK button) and the empty window that owns opened images.
#pragma once

#include "afxwin.h"
#include "skin_button.h"
#include "static_trans.h"

class CDlg_error : public CDialog {
 public:
  enum { IDD = 8004 };
  explicit CDlg_error(CWnd *parent = nullptr);
  ~CDlg_error() override;

  CStaticTrans m_staticText;  // 8007
  CString m_strMessage;
  CxSkinButton m_btnOK;
  CBitmap m_bmpBackground;

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange *pDX) override;
  BOOL OnEraseBkgnd(CDC *pDC);
  DECLARE_MESSAGE_MAP()
};

// Shows text (string id of the language library, or a text) in the error dialog, modally.
void ShowScanhubError(UINT stringId, CWnd *parent = nullptr);
void ShowScanhubErrorText(LPCWSTR text, CWnd *parent = nullptr);

class CMsgDlg : public CDialog {
 public:
  enum { IDD = 8003 };
  CMsgDlg();
  BOOL Create(CWnd *parent = nullptr);
};
