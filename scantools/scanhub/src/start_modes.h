// The registration modes of the push-scan manager.
#pragma once

#include "windows.h"

// "-INS" and "-UNI": load the registration library of the own folder, call its
// DllRegisterServer or DllUnregisterServer when it has one, free it. A missing library or export
// does nothing.
void RegisterBtnlink();
void UnregisterBtnlink();
