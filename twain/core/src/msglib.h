// Triplet handlers, one per data argument type, and their registry.
#pragma once

#include <map>

#include "dsassistor.h"

class CMsgLib {
 public:
  explicit CMsgLib(TW_UINT16 dat) { Register(this, dat); }
  virtual TW_UINT16 Handle(const TripletMsg &msg) = 0;
  virtual ~CMsgLib() = default;
  static int Register(CMsgLib *handler, TW_UINT16 dat);
};

// DAT code -> handler; the handlers are static and not owned.
std::map<TW_UINT16, CMsgLib *> &MsgLibMap();

// The data source's four parts and the dispatch of triplets to the handlers.
class CColMsg {
 public:
  int Attach(CDsAssistor *assistor);
  void Detach() {}
  TW_UINT16 Dispatch(const TripletMsg &msg);
};

class CDS {
 public:
  ~CDS() { Release(); }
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

class CScannerTemplate {
 public:
  CDS *CreateDS();
};

class CTwainDsApp {
 public:
  ~CTwainDsApp();
  BOOL InitInstance();
  TW_UINT16 DS_Entry(pTW_IDENTITY pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData);
  CDS *m_pDS = nullptr;
};

extern CTwainDsApp theApp;
