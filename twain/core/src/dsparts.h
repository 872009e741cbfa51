// The user-interface and scanner parts of the data source, and the factory of the scan dialog.
#pragma once

#include "windows.h"

// What the data-source context offers the scan dialog.
class CDsProxy {
 public:
  virtual int RequestClose(int flag) = 0;
  virtual ~CDsProxy() = default;
};

// The scan dialog as the core drives it (the dialog itself is the scan-dialog subsystem's).
class CScanDialog {
 public:
  virtual ~CScanDialog() = default;
  virtual BOOL CreateDlg(CDsProxy *proxy, HWND parent) = 0;
  virtual HWND GetSafeHwnd() = 0;
  virtual void ShowWindow(int nCmdShow) = 0;
  virtual void DestroyWindow() = 0;
  virtual void StartScanNoUI() = 0;
  virtual void SetBusy(bool busy) = 0;
};
// Makes the scan dialog object; null when none can be made. Until the scan dialog is built in,
// nothing is registered and enabling with a user interface fails as when no dialog can be made.
using ScanDialogMaker = CScanDialog *(*)();
void SetScanDialogMaker(ScanDialogMaker maker);

class CUIImp {
 public:
  virtual ~CUIImp() { delete m_pDialog; }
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

class CUIFactory {
 public:
  virtual ~CUIFactory() = default;
  virtual int CreateUIImp(CUIImp **out) = 0;
};

class CTwainUIFactory : public CUIFactory {
 public:
  int CreateUIImp(CUIImp **out) override;
};

class CFakeUI {
 public:
  ~CFakeUI() { delete m_pImp; }
  int CreateUI(CDsProxy *proxy, HWND hParent);
  int ShowUI(int nCmdShow);
  int DestroyUI();
  CScanDialog *GetDialog() const { return m_pImp ? m_pImp->m_pDialog : nullptr; }

 private:
  CUIImp *m_pImp = nullptr;
};

class CFakeScanner {
 public:
  CFakeScanner();
  bool HasImplementation() const { return m_pImp != nullptr; }

 private:
  void *m_pImp = nullptr;
};
