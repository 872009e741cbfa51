// The registration modes of the push-scan manager.
#pragma once

#include "push_command.h"
#include "sti.h"
#include "windows.h"

// "-INS" and "-UNI": load the registration library of the own folder, call its
// DllRegisterServer or DllUnregisterServer when it has one, free it. A missing library or export
// does nothing.
void RegisterBtnlink();
void UnregisterBtnlink();

// The device's push command ("EventData", exactly the command's length) and path ("DevicePath",
// empty when missing) from its still-image record. FALSE ("CMD line error") for event data of
// another length, and for a device path that does not fit MAX_PATH characters.
BOOL ReadDeviceEventRecord(IStillImageW *sti, LPWSTR deviceName, BOOL platformC, ScanhubStart *start);

// The still-image launch: sti.dll's object, its launch information and the device's record.
// FALSE when any of them is not available (the process then ends without a message).
BOOL ReadStiLaunchCommand(BOOL platformC, ScanhubStart *start);
