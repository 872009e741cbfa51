// The data-source context: identities, TWAIN state, condition code, busy mutex and notices.
#pragma once

#include <atomic>
#include <string>

#include "dshelpers.h"
#include "dsimage.h"
#include "dsparts.h"
#include "twain.h"

class CScanDialogFields;
struct PixtuneImage;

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

  // Page acquisition and transfer images (pageacq.cpp, transferdib.cpp).
  int ScanToImageBuf_mapfile(CScanDialogFields *dialog, int width, int height, int colourMode, int resolution);
  int RotatePage(Data_MapFile *store, int bits, int width, int height, int angle);
  int CopyMappedBlock(Data_MapFile *source, const PixtuneImage &image, BYTE *dest, int first, int end);
  UINT_PTR MakeNativeDIB(int width, int height, int colourMode, LPCWSTR fileName);
  UINT_PTR MakePackedDIB(int width, int height, int resolution, LPCWSTR fileName, int secondWidth = 0,
                         int secondHeight = 0, int secondBits = 0);
  CImage &GetPageImage() { return m_PageImage; }
  CImage &GetSecondImage() { return m_SecondImage; }
  // The device state the scan callback sets: 1 started, 2 page ready, 5 manual-duplex wait, 6 wait
  // ended, 7 ended.
  void SetDevState(int state);
  int GetDevState();

 private:
  void Notify(TW_UINT16 msg);

  HWND m_hostWindow = nullptr;
  CString m_xferFileName;
  TW_UINT16 m_state = 0;
  TW_UINT16 m_conditionCode = TWCC_SUCCESS;
  TW_IDENTITY m_source{};
  TW_IDENTITY m_app{};
  CImage m_PageImage;
  CImage m_SecondImage;
  CImage m_ThirdImage;
  std::atomic<int> m_devState{0};
  CFakeUI *m_pUI = nullptr;
  CFakeScanner *m_pScanner = nullptr;
  HANDLE m_hBusyMutex = nullptr;
};

extern CDsAssistor *g_pDsAssistor;
// Signalled (auto-reset) by the scan callback after it has set the device state; made on first use.
extern HANDLE g_devStateEvent;
HANDLE DevStateEvent();

// The file form of MakeNativeDIB / MakePackedDIB: the BMP file was written, or could not be.
// 0 means the memory for the DIB ran out.
constexpr UINT_PTR kDibFileWritten = 1;
constexpr UINT_PTR kDibFileFailed = 2;

// Whether the volume of the Windows folder has room for the turned page; 1 also when the free
// space cannot be read.
int CheckFreeDiskSpace(int bits, int width, int height);
// The progress poller of the first row's read (thread routine; |param| is the CScanDialogFields).
DWORD WINAPI XferProgressPollThread(LPVOID param);
// Window message of the progress dialog: wParam is the percentage.
constexpr UINT WM_SCANPROGRESS = 0x557;
// The wide form of the INI product name, which the Office fix-up compares with.
extern WCHAR g_szProductName[MAX_PATH];
// The per-prefix file names.
extern WCHAR g_szHelpFile[MAX_PATH], g_szAppHelpFile[MAX_PATH], g_szLangDll[MAX_PATH], g_szPixtuneDll[MAX_PATH];
