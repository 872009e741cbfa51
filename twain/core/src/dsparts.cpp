// The user-interface part with its exchangeable implementation, and the scanner placeholder.
#include "dsparts.h"

#include <new>

#include "dshelpers.h"

namespace {
ScanDialogMaker g_makeScanDialog;
}

IMPLEMENT_DYNCREATE(CFakeUI, CObject)
IMPLEMENT_DYNCREATE(CFakeScanner, CObject)

void SetScanDialogMaker(ScanDialogMaker maker) { g_makeScanDialog = maker; }

int CTwainUIImp::Create(CDsProxy *proxy, HWND hParent) {
  CScanDialog *dialog = g_makeScanDialog ? g_makeScanDialog() : nullptr;
  if (!dialog) return 1;
  // A temporary object for the application's window: it never destroys that window.
  BOOL created = dialog->CreateDlg(proxy, CWnd::FromHandle(hParent));
  if (!created) {
    delete dialog;
    return 1;
  }
  if (m_pDialog) {
    m_pDialog->DestroyWindow();
    delete m_pDialog;
  }
  m_pDialog = dialog;
  return 0;
}

int CTwainUIImp::Show(int nCmdShow) {
  if (!m_pDialog) return 1;
  m_pDialog->ShowWindow(nCmdShow);
  return 0;
}

int CTwainUIImp::Destroy() {
  if (!m_pDialog) return 1;
  m_pDialog->DestroyWindow();
  delete m_pDialog;
  m_pDialog = nullptr;
  return 1;
}

int CTwainUIFactory::CreateUIImp(CUIImp **out) {
  *out = new (std::nothrow) CTwainUIImp;
  return *out ? 0 : 1;
}

int CFakeUI::CreateUI(CDsProxy *proxy, HWND hParent) {
  CTwainUIFactory factory;
  CUIImp *imp = nullptr;
  if (factory.CreateUIImp(&imp) != 0) return 1;
  if (imp->Create(proxy, hParent) != 0) {
    delete imp;
    return 1;
  }
  // A dialog kept from before (application mode keeps it over MSG_DISABLEDS) goes with its
  // window and hook, not just its object.
  if (m_pImp) {
    m_pImp->Destroy();
    delete m_pImp;
  }
  m_pImp = imp;
  return 0;
}

int CFakeUI::ShowUI(int nCmdShow) { return m_pImp ? m_pImp->Show(nCmdShow) : 1; }

int CFakeUI::DestroyUI() {
  if (!m_pImp) return 1;
  m_pImp->Destroy();
  delete m_pImp;
  m_pImp = nullptr;
  return 0;
}

CFakeScanner::CFakeScanner() { DebugPrintW(TEXT("CFakeScanner: no implementation")); }
