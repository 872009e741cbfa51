// Triplet handlers, one per data argument type, and their registry.
#pragma once

#include "afxtempl.h"
#include "dsassistor.h"

class CMsgLib {
 public:
  explicit CMsgLib(TW_UINT16 dat) { Register(this, dat); }
  virtual TW_UINT16 Handle(const TripletMsg &msg) = 0;
  virtual ~CMsgLib() = default;
  static int Register(CMsgLib *handler, TW_UINT16 dat);
};

// DAT code -> handler; the handlers are static and not owned. Made on first use, so it is there
// before the first handler of any source file registers.
typedef CMap<TW_UINT16, TW_UINT16, CMsgLib *, CMsgLib *> CMsgLibMap;
CMsgLibMap &GetMsgLibMap();

// The object through which triplets reach the handlers; attaching it publishes the context.
class CColMsg : public CObject {
 public:
  int Attach(CDsAssistor *assistor);
  void Detach() {}
  TW_UINT16 Dispatch(const TripletMsg &msg);
};

// The data source's four parts.
class CDS : public CObject {
  DECLARE_DYNCREATE(CDS)
 public:
  ~CDS() override { Release(); }
  int SetAssistor(CDsAssistor *a) { m_pAssistor = a; return 1; }
  int SetScanner(CFakeScanner *s) { m_pScanner = s; return 1; }
  int SetUI(CFakeUI *ui) { m_pUI = ui; return 1; }
  int Init();
  TW_UINT16 Dispatch(const TripletMsg &msg) { return m_pColMsg ? m_pColMsg->Dispatch(msg) : TWRC_FAILURE; }
  TW_UINT32 GetAppId() const { return m_pAssistor ? m_pAssistor->GetAppId() : 0; }
  void Release();

 private:
  CColMsg *m_pColMsg = nullptr;
  CDsAssistor *m_pAssistor = nullptr;
  CFakeScanner *m_pScanner = nullptr;
  CFakeUI *m_pUI = nullptr;
};

// Builds the data source from the run-time classes of its scanner, user-interface and context parts.
class CScannerTemplate : public CObject {
  DECLARE_DYNAMIC(CScannerTemplate)
 public:
  CScannerTemplate(CRuntimeClass *scanner, CRuntimeClass *ui, CRuntimeClass *assistor)
      : m_pScannerClass(scanner), m_pUIClass(ui), m_pAssistorClass(assistor) {}
  virtual CDS *CreateDS();

 private:
  CRuntimeClass *m_pScannerClass;
  CRuntimeClass *m_pUIClass;
  CRuntimeClass *m_pAssistorClass;
};

class CTwainDsApp : public CWinApp {
 public:
  ~CTwainDsApp() override;
  BOOL InitInstance() override;
  int ExitInstance() override;
  TW_UINT16 DS_Entry(pTW_IDENTITY pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData);
  CDS *m_pDS = nullptr;
};

extern CTwainDsApp theApp;
