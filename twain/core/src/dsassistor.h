// The data-source context: identities, TWAIN state, condition code, busy mutex and notices.
#pragma once

#include <string>

#include "dshelpers.h"
#include "dsparts.h"
#include "twain.h"

// The record every triplet handler gets.
struct TripletMsg {
  pTW_IDENTITY pOrigin;
  TW_UINT32 DG;
  TW_UINT16 DAT;
  TW_UINT16 MSG;
  TW_MEMREF pData;
};

// The host executable's name as the flags compare it: the file name, ANSI, upper-cased.
std::string HostExeName(LPCWSTR exePath);
// Sets the host flags for the executable at |exePath|, as MSG_OPENDS does.
void ClassifyHost(LPCWSTR exePath);
// The Office 2003 scan registry fix-up of MSG_GET of DAT_IDENTITY.
void FixOfficeScanRegistry(LPCWSTR exePath, LPCWSTR productName);

class CDsAssistor : public CObject, public CDsProxy {
  DECLARE_DYNCREATE(CDsAssistor)
 public:
  CDsAssistor();
  ~CDsAssistor() override;

  int RequestClose(int flag) override;

  TW_UINT16 GetState() const { return m_state; }
  void SetState(TW_UINT16 state) { m_state = state; }
  TW_UINT16 GetConditionCode() const { return m_conditionCode; }
  void SetConditionCode(TW_UINT16 code) { m_conditionCode = code; }
  TW_UINT32 GetAppId() const { return m_app.Id; }
  void ForgetApp() { m_app.Id = 0; }
  const TW_IDENTITY &GetSourceIdentity() const { return m_source; }
  int SetUIPart(CFakeUI *ui) { m_pUI = ui; return 1; }
  int SetScannerPart(CFakeScanner *scanner) { m_pScanner = scanner; return 1; }
  CFakeUI *GetUIPart() const { return m_pUI; }

  TW_UINT16 ConnectApp(const TripletMsg &msg);
  TW_UINT16 GetDsIdInfo(const TripletMsg &msg);
  TW_UINT16 EnableDS(const TW_USERINTERFACE &ui);
  TW_UINT16 DisableDS(const TW_USERINTERFACE *ui);
  void NotifyXferReady();
  void NotifyCloseDSReq();
  TW_UINT16 HandleCapability(const TripletMsg &msg, TW_UINT16 *conditionCode);
  void InitCapabilities();
  void FreeCapabilities();
  // Releases the busy mutex this process holds, waiting at most |waitMs| for it.
  void ReleaseBusyMutex(DWORD waitMs);
  bool HoldsBusyMutex() const { return m_hBusyMutex != nullptr; }

  const CString &GetXferFileName() const { return m_xferFileName; }
  void SetXferFileName(const CString &name) { m_xferFileName = name; }

 private:
  void Notify(TW_UINT16 msg);

  HWND m_hostWindow = nullptr;
  CString m_xferFileName;
  TW_UINT16 m_state = 0;
  TW_UINT16 m_conditionCode = TWCC_SUCCESS;
  TW_IDENTITY m_source{};
  TW_IDENTITY m_app{};
  // The transfer issue adds the three page images here.
  CFakeUI *m_pUI = nullptr;
  CFakeScanner *m_pScanner = nullptr;
  HANDLE m_hBusyMutex = nullptr;
};

extern CDsAssistor *g_pDsAssistor;
// The wide form of the INI product name, which the Office fix-up compares with.
extern WCHAR g_szProductName[MAX_PATH];
// The per-prefix file names.
extern WCHAR g_szHelpFile[MAX_PATH], g_szAppHelpFile[MAX_PATH], g_szLangDll[MAX_PATH], g_szPixtuneDll[MAX_PATH];
