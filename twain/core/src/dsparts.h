// The user-interface and scanner parts of the data source, and the factory of the scan dialog.
#pragma once

#include "afxwin.h"

// What the data-source context offers the scan dialog.
class CDsProxy {
 public:
  virtual int RequestClose(int flag) = 0;
  virtual ~CDsProxy() = default;
};

// The scan dialog as the core drives it: a modeless dialog of this module, made by the scan-dialog
// subsystem. The window operations (GetSafeHwnd, ShowWindow, DestroyWindow) are the dialog's own.
class CScanDialog : public CDialog {
 public:
  // Creates the modeless dialog window for the application's |parent| window.
  virtual BOOL CreateDlg(CDsProxy *proxy, CWnd *parent) = 0;
  virtual void StartScanNoUI() = 0;
  virtual void SetBusy(bool busy) = 0;
};
// Makes the scan dialog object; null when none can be made. Until the scan dialog is built in,
// nothing is registered and enabling with a user interface fails as when no dialog can be made.
using ScanDialogMaker = CScanDialog *(*)();
void SetScanDialogMaker(ScanDialogMaker maker);

class CUIImp : public CObject {
 public:
  ~CUIImp() override { delete m_pDialog; }
  virtual int Show(int nCmdShow) = 0;
  virtual int Destroy() = 0;
  virtual int Create(CDsProxy *proxy, HWND hParent) = 0;
  CScanDialog *m_pDialog = nullptr;
};

class CTwainUIImp : public CUIImp {
 public:
  int Show(int nCmdShow) override;
  int Destroy() override;
  int Create(CDsProxy *proxy, HWND hParent) override;
};

class CUIFactory : public CObject {
 public:
  virtual int CreateUIImp(CUIImp **out) = 0;
};

class CTwainUIFactory : public CUIFactory {
 public:
  int CreateUIImp(CUIImp **out) override;
};

class CFakeUI : public CObject {
  DECLARE_DYNCREATE(CFakeUI)
 public:
  ~CFakeUI() override { delete m_pImp; }
  int CreateUI(CDsProxy *proxy, HWND hParent);
  int ShowUI(int nCmdShow);
  int DestroyUI();
  CScanDialog *GetDialog() const { return m_pImp ? m_pImp->m_pDialog : nullptr; }

 private:
  CUIImp *m_pImp = nullptr;
};

class CFakeScanner : public CObject {
  DECLARE_DYNCREATE(CFakeScanner)
 public:
  CFakeScanner();
  bool HasImplementation() const { return m_pImp != nullptr; }

 private:
  void *m_pImp = nullptr;
};
