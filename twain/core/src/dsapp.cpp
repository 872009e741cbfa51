// The application object: building the data source at load, and the entry's gates and traces.
#include <new>

#include "capability.h"
#include "msglib.h"
#include "scanprofile.h"

CTwainDsApp theApp;

IMPLEMENT_DYNCREATE(CDS, CObject)
IMPLEMENT_DYNAMIC(CScannerTemplate, CObject)

int CDS::Init() {
  if (!m_pAssistor) return 0;
  m_pAssistor->SetScannerPart(m_pScanner);
  m_pAssistor->SetUIPart(m_pUI);
  m_pColMsg = new (std::nothrow) CColMsg;
  if (!m_pColMsg) return 0;
  return m_pColMsg->Attach(m_pAssistor);
}

void CDS::Release() {
  if (m_pColMsg) {
    m_pColMsg->Detach();
    delete m_pColMsg;
    m_pColMsg = nullptr;
  }
  if (g_pDsAssistor == m_pAssistor) g_pDsAssistor = nullptr;
  delete m_pAssistor;
  m_pAssistor = nullptr;
  if (m_pUI) {
    m_pUI->DestroyUI();
    delete m_pUI;
    m_pUI = nullptr;
  }
  delete m_pScanner;
  m_pScanner = nullptr;
}

namespace {

// A new object of |cls| as a |T|; null (and nothing left behind) when it cannot be made or is no T.
template <class T>
T *CreatePart(CRuntimeClass *cls, CRuntimeClass *expected) {
  CObject *object = cls ? cls->CreateObject() : nullptr;
  if (object && !object->IsKindOf(expected)) {
    delete object;
    return nullptr;
  }
  return static_cast<T *>(object);
}

}  // namespace

CDS *CScannerTemplate::CreateDS() {
  CDS *ds = CreatePart<CDS>(RUNTIME_CLASS(CDS), RUNTIME_CLASS(CDS));
  if (!ds) return nullptr;
  auto *assistor = CreatePart<CDsAssistor>(m_pAssistorClass, RUNTIME_CLASS(CDsAssistor));
  auto *scanner = assistor ? CreatePart<CFakeScanner>(m_pScannerClass, RUNTIME_CLASS(CFakeScanner)) : nullptr;
  auto *ui = scanner ? CreatePart<CFakeUI>(m_pUIClass, RUNTIME_CLASS(CFakeUI)) : nullptr;
  if (!ui) {
    delete scanner;
    delete assistor;
    delete ds;
    return nullptr;
  }
  ds->SetAssistor(assistor);
  ds->SetScanner(scanner);
  ds->SetUI(ui);
  if (ds->Init() != 1) {
    delete ds;  // releases the parts it holds
    return nullptr;
  }
  return ds;
}

CTwainDsApp::~CTwainDsApp() {
  delete m_pDS;
  m_pDS = nullptr;
}

BOOL CTwainDsApp::InitInstance() {
  auto *tmpl = new (std::nothrow)
      CScannerTemplate(RUNTIME_CLASS(CFakeScanner), RUNTIME_CLASS(CFakeUI), RUNTIME_CLASS(CDsAssistor));
  if (!tmpl) return FALSE;
  m_pDS = tmpl->CreateDS();
  delete tmpl;
  return m_pDS ? TRUE : FALSE;
}

int CTwainDsApp::ExitInstance() { return CWinApp::ExitInstance(); }

TW_UINT16 CTwainDsApp::DS_Entry(pTW_IDENTITY pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData) {
  TripletMsg msg{pOrigin, DG, DAT, MSG, pData};
  DebugPrintW(TEXT("CTwainDsApp::DS_Entry: MSG -> DG = %d, DAT = %d, MSG = %d"), DG, DAT, MSG);
  if (!m_pDS) return TWRC_FAILURE;
  if (MSG == MSG_OPENDS && DsBusyMutex_Exists(GetProfileText(TEXT("TWAIN"), TEXT("File Prefix")))) {
    DebugPrintA("==== enableDS =====OpenMutex  :true ");
    return TWRC_FAILURE;
  }
  TW_UINT16 rc;
  TW_UINT32 appId = m_pDS->GetAppId();
  if (appId != 0 && (!pOrigin || pOrigin->Id != appId)) {
    rc = TWRC_FAILURE;
  } else if (MSG == MSG_PROCESSEVENT) {
    if (pData) static_cast<pTW_EVENT>(pData)->TWMessage = MSG_NULL;
    rc = TWRC_NOTDSEVENT;
  } else {
    rc = m_pDS->Dispatch(msg);
  }
  if (MSG == MSG_PROCESSEVENT || DAT == DAT_IMAGEMEMXFER) return rc;
  if (DAT == DAT_CAPABILITY) {
    int capId = pData ? static_cast<pTW_CAPABILITY>(pData)->Cap : 0;
    DebugPrintW(TEXT("CTwainDsApp::DS_Entry: MSG <- DG = %d, DAT = %d, MSG = %d, CapId = %d, twRc = %d"), DG, DAT, MSG,
                capId, rc);
  } else {
    DebugPrintW(TEXT("CTwainDsApp::DS_Entry: MSG <- DG = %d, DAT = %d, MSG = %d, twRc = %d"), DG, DAT, MSG, rc);
  }
  return rc;
}
