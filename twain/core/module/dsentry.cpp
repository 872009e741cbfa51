// The data source's export: DS_Entry forwards to the application object, in this module's state
// (the framework's DllMain builds the data source when the module is loaded).
#include "msglib.h"

TW_UINT16 PASCAL DS_Entry(pTW_IDENTITY pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return theApp.DS_Entry(pOrigin, DG, DAT, MSG, pData);
}
