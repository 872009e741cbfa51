// The control-triplet handlers: identity, status, capability and user interface.
#include "msglib.h"

#include "capability.h"
#include "dsglobals.h"

CMsgLibMap &GetMsgLibMap() {
  static CMsgLibMap map(10);
  return map;
}

int CMsgLib::Register(CMsgLib *handler, TW_UINT16 dat) {
  GetMsgLibMap().SetAt(dat, handler);
  return 1;
}

namespace {

TW_UINT16 Fail(TW_UINT16 code) {
  g_pDsAssistor->SetConditionCode(code);
  return TWRC_FAILURE;
}

class CMsgIdentity : public CMsgLib {
 public:
  CMsgIdentity() : CMsgLib(DAT_IDENTITY) {}
  TW_UINT16 Handle(const TripletMsg &msg) override {
    CDsAssistor *a = g_pDsAssistor;
    switch (msg.MSG) {
      case MSG_GET:
        if (!msg.pData) return Fail(TWCC_BADVALUE);
        return a->GetDsIdInfo(msg);
      case MSG_OPENDS: {
        if (a->GetState() != 300) return Fail(TWCC_SEQERROR);
        if (!msg.pOrigin || !msg.pData) return Fail(TWCC_BADVALUE);
        TW_UINT16 rc = a->ConnectApp(msg);
        if (rc != TWRC_SUCCESS) return rc;  // stays closed
        a->SetState(400);
        a->InitCapabilities();
        return rc;
      }
      case MSG_CLOSEDS:
        if (a->GetState() < 400 || a->GetState() > 700) return Fail(TWCC_SEQERROR);
        // The transfer issue waits here for the dialog's scan to end.
        a->ForgetApp();
        a->SetState(300);
        a->FreeCapabilities();
        a->ReleaseBusyMutex(100);
        return TWRC_SUCCESS;
      default: return Fail(TWCC_BADPROTOCOL);
    }
  }
};

class CMsgStatus : public CMsgLib {
 public:
  CMsgStatus() : CMsgLib(DAT_STATUS) {}
  TW_UINT16 Handle(const TripletMsg &msg) override {
    if (msg.MSG != MSG_GET) return Fail(TWCC_BADPROTOCOL);
    if (!msg.pData) return Fail(TWCC_BADVALUE);
    auto *status = static_cast<pTW_STATUS>(msg.pData);
    status->ConditionCode = g_pDsAssistor->GetConditionCode();
    status->Reserved = 0;
    g_pDsAssistor->SetConditionCode(TWCC_SUCCESS);
    return TWRC_SUCCESS;
  }
};

class CMsgCapability : public CMsgLib {
 public:
  CMsgCapability() : CMsgLib(DAT_CAPABILITY) {}
  TW_UINT16 Handle(const TripletMsg &msg) override {
    TW_UINT16 code = TWCC_SUCCESS;
    TW_UINT16 rc = g_pDsAssistor->HandleCapability(msg, &code);
    g_pDsAssistor->SetConditionCode(code);
    return rc;
  }
};

class CMsgInterface : public CMsgLib {
 public:
  CMsgInterface() : CMsgLib(DAT_USERINTERFACE) {}
  TW_UINT16 Handle(const TripletMsg &msg) override {
    auto *ui = static_cast<pTW_USERINTERFACE>(msg.pData);
    switch (msg.MSG) {
      case MSG_DISABLEDS: return g_pDsAssistor->DisableDS(ui);
      case MSG_ENABLEDS:
        if (!ui) return Fail(TWCC_BADVALUE);
        return g_pDsAssistor->EnableDS(*ui);
      default: return Fail(TWCC_BADPROTOCOL);
    }
  }
};

CMsgIdentity g_msgIdentity;
CMsgStatus g_msgStatus;
CMsgCapability g_msgCapability;
CMsgInterface g_msgInterface;

}  // namespace

int CColMsg::Attach(CDsAssistor *assistor) {
  if (!assistor) return 0;
  g_pDsAssistor = assistor;
  return 1;
}

TW_UINT16 CColMsg::Dispatch(const TripletMsg &msg) {
  CMsgLib *handler = nullptr;
  if (!GetMsgLibMap().Lookup(msg.DAT, handler) || !handler || !g_pDsAssistor) return TWRC_FAILURE;
  return handler->Handle(msg);
}
