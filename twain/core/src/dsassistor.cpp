// The data-source context: construction, connection, enabling, disabling and the notices.
#include "dsassistor.h"

#include <cstring>

#include "capability.h"
#include "dsglobals.h"
#include "scanprofile.h"
#include "strsafe.h"

IMPLEMENT_DYNCREATE(CDsAssistor, CObject)

CDsAssistor *g_pDsAssistor;
WCHAR g_szProductName[MAX_PATH];
WCHAR g_szHelpFile[MAX_PATH], g_szAppHelpFile[MAX_PATH], g_szLangDll[MAX_PATH], g_szPixtuneDll[MAX_PATH];

namespace {

// An INI text into a TW_STR32: ANSI, at most 33 characters.
void ToStr32(const CString &text, char *slot) {
  char ansi[4 * MAX_PATH] = {};
  WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, sizeof(ansi) - 1, nullptr, nullptr);
  memset(slot, 0, sizeof(TW_STR32));
  memcpy(slot, ansi, strnlen(ansi, 33));
}

void Terminate(TW_IDENTITY *id) {
  id->Version.Info[sizeof(TW_STR32) - 1] = 0;
  id->Manufacturer[sizeof(TW_STR32) - 1] = 0;
  id->ProductFamily[sizeof(TW_STR32) - 1] = 0;
  id->ProductName[sizeof(TW_STR32) - 1] = 0;
}

CString ProcessPath() {
  WCHAR path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

CString FilePrefix() { return GetProfileText(TEXT("TWAIN"), TEXT("File Prefix")); }

}  // namespace

CDsAssistor::CDsAssistor() {
  g_bHostOffice = 0;
  m_source.Version.MajorNum = 1;
  m_source.Version.MinorNum = 30;
  m_source.Version.Language = TWLG_USA;
  m_source.Version.Country = TWCY_USA;
  strcpy(m_source.Version.Info, " 1.030");
  m_source.ProtocolMajor = 1;
  m_source.ProtocolMinor = 8;
  m_source.SupportedGroups = DG_CONTROL | DG_IMAGE;
  strcpy(m_source.ProductFamily, "TWAIN");
  WCHAR ini[MAX_PATH];
  GetIniFilePath(ini);
  ToStr32(GetProfileText(TEXT("TWAIN"), TEXT("Manufacturer")), m_source.Manufacturer);
  WCHAR key[MAX_PATH + 32];
  StringCchPrintfW(key, MAX_PATH + 32, TEXT("Product Name(%s)"), g_szModelKey);
  CString product = GetProfileText(TEXT("TWAIN"), key);
  lstrcpynW(g_szProductName, product, MAX_PATH);
  CString prefix = FilePrefix();
  StringCchPrintfW(g_szHelpFile, MAX_PATH, TEXT("%stwXXXX.chm"), prefix.GetString());
  StringCchPrintfW(g_szAppHelpFile, MAX_PATH, TEXT("%sAppXXXX.chm"), prefix.GetString());
  StringCchPrintfW(g_szLangDll, MAX_PATH, TEXT("%stwrcXXXX.dll"), prefix.GetString());
  StringCchPrintfW(g_szPixtuneDll, MAX_PATH, TEXT("%sPixtune.dll"), prefix.GetString());
  if (HostExeName(ProcessPath()) == "MSPSCAN.EXE")
    strcpy(m_source.ProductName, "Vastel R7T00-R7T30 Series TWAIN");
  else
    ToStr32(product, m_source.ProductName);
  m_app = TW_IDENTITY{};
  m_state = 300;
  float x = 150, y = 150;
  if (CapRecord *r = FindCap(ICAP_XRESOLUTION)) memcpy(&x, r->Current, sizeof x);
  if (CapRecord *r = FindCap(ICAP_YRESOLUTION)) memcpy(&y, r->Current, sizeof y);
  g_nNegotiatedXRes = static_cast<int>(x);
  g_nNegotiatedYRes = static_cast<int>(y);
}

CDsAssistor::~CDsAssistor() { ReleaseBusyMutex(0); }

int CDsAssistor::RequestClose(int flag) {
  NotifyCloseDSReq();
  return 1;
}

TW_UINT16 CDsAssistor::ConnectApp(const TripletMsg &msg) {
  CString exe = ProcessPath();
  std::string host = HostExeName(exe);
  TW_UINT16 rc = TWRC_SUCCESS;
  if (m_app.Id != 0) {
    m_conditionCode = TWCC_MAXCONNECTIONS;
    rc = TWRC_FAILURE;
  } else {
    memcpy(&m_app, msg.pOrigin, sizeof m_app);
    if (msg.pData) memcpy(&m_source, msg.pData, sizeof m_source);
    Terminate(&m_app);
    Terminate(&m_source);
    DebugPrintA("CDsAssistor::ConnectApp: AP -- ProductName:%s, ProtocolMajor:%d,ProtocolMinor:%d", m_app.ProductName,
                m_app.ProtocolMajor, m_app.ProtocolMinor);
    DebugPrintA("CDsAssistor::ConnectApp: DS -- ProductName:%s, ProtocolMajor:%d,ProtocolMinor:%d",
                m_source.ProductName, m_source.ProtocolMajor, m_source.ProtocolMinor);
  }
  DebugPrintA("CDsAssistor::ConnectApp: AP -- ProductName:%s", host.c_str());
  ClassifyHost(exe);
  return rc;
}

TW_UINT16 CDsAssistor::GetDsIdInfo(const TripletMsg &msg) {
  FixOfficeScanRegistry(ProcessPath(), g_szProductName);
  memcpy(msg.pData, &m_source, sizeof m_source);
  DebugPrintA("CDsAssistor::GetDsIdInfo: ProductName: %s", m_source.ProductName);
  return TWRC_SUCCESS;
}

TW_UINT16 CDsAssistor::EnableDS(const TW_USERINTERFACE &ui) {
  // The busy mutex marks an open source in use; a closed one never gets it (nothing would
  // release it). Made in one step, so two processes cannot both believe they made it.
  if (m_state >= 400 && !m_hBusyMutex) {
    bool existed = false;
    m_hBusyMutex = DsBusyMutex_Create(FilePrefix(), &existed);
    if (existed)
      DebugPrintA("==== enableDS =====OpenMutex  :true ");
    else if (!m_hBusyMutex)
      DebugPrintW(TEXT("busy mutex not created: error %d"), static_cast<int>(GetLastError()));
  }
  if (m_state != 400) return TWRC_SUCCESS;
  m_hostWindow = static_cast<HWND>(ui.hParent);
  g_bNoUI = !ui.ShowUI;
  if (!m_pUI || m_pUI->CreateUI(this, m_hostWindow) != 0) {
    m_conditionCode = TWCC_LOWMEMORY;
    return TWRC_FAILURE;
  }
  if (ui.ShowUI) {
    g_bNoUI = 0;
    m_pUI->ShowUI(SW_SHOWNORMAL);
    m_state = 500;
    return TWRC_SUCCESS;
  }
  g_bNoUI = 1;
  CScanDialog *dialog = m_pUI->GetDialog();
  if (!dialog || !dialog->GetSafeHwnd()) {
    // No dialog to scan with: say so rather than leave the application waiting.
    m_conditionCode = TWCC_BUMMER;
    return TWRC_FAILURE;
  }
  dialog->StartScanNoUI();
  m_state = 600;
  return TWRC_SUCCESS;
}

TW_UINT16 CDsAssistor::DisableDS(const TW_USERINTERFACE *) {
  if (m_state >= 500 && m_state <= 700) {
    // The transfer issue closes the device through g_LLD here unless g_bDevClosed.
    if (CScanDialog *dialog = m_pUI ? m_pUI->GetDialog() : nullptr) dialog->SetBusy(false);
    if (m_pUI && m_pUI->GetDialog() && !g_bAppMode) m_pUI->DestroyUI();
    m_state = 400;
    ReleaseBusyMutex(0);
    g_bNeedScan = 1;
    g_bScanJobRunning = 0;
    DebugPrintW(TEXT("out DisableDS"));
    return TWRC_SUCCESS;
  }
  m_conditionCode = TWCC_SEQERROR;
  DebugPrintW(TEXT("out DisableDS"));
  return TWRC_FAILURE;
}

void CDsAssistor::ReleaseBusyMutex(DWORD waitMs) {
  if (!m_hBusyMutex) return;
  if (waitMs && WaitForSingleObject(m_hBusyMutex, waitMs) == WAIT_OBJECT_0) ReleaseMutex(m_hBusyMutex);
  CloseHandle(m_hBusyMutex);
  m_hBusyMutex = nullptr;
}

void CDsAssistor::Notify(TW_UINT16 msg) {
  HMODULE dsm = LoadLibraryW(TEXT("TWAIN_32.DLL"));
  DSMENTRYPROC entry = dsm ? reinterpret_cast<DSMENTRYPROC>(GetProcAddress(dsm, "DSM_Entry")) : nullptr;
  if (!entry) {
    DebugPrintW(TEXT("notice %d not delivered: no DSM_Entry in TWAIN_32.DLL"), msg);
  } else {
    TW_UINT16 rc = entry(&m_source, &m_app, DG_CONTROL, DAT_NULL, msg, nullptr);
    if (rc != TWRC_SUCCESS) DebugPrintW(TEXT("notice %d not delivered: DSM_Entry answered %d"), msg, rc);
  }
  if (dsm) FreeLibrary(dsm);
}

void CDsAssistor::NotifyXferReady() {
  m_state = 600;
  Notify(MSG_XFERREADY);
}

void CDsAssistor::NotifyCloseDSReq() {
  if (g_bAppMode && !g_bCloseReqInAppMode) return;
  Notify(MSG_CLOSEDSREQ);
}

TW_UINT16 CDsAssistor::HandleCapability(const TripletMsg &msg, TW_UINT16 *conditionCode) {
  return ::HandleCapability(msg.MSG, static_cast<pTW_CAPABILITY>(msg.pData), &m_app, conditionCode);
}

void CDsAssistor::InitCapabilities() { ::InitCapabilities(); }
void CDsAssistor::FreeCapabilities() { ::FreeCapabilities(); }
