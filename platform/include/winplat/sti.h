// Platform-internal: the still-image service's launch arguments.
#pragma once

#include <vector>

#include "../windef.h"
#include "text.h"

namespace winplat {

// The "/StiDevice:" and "/StiEvent:" values of a command line; false unless both are there.
bool ParseStiLaunch(wstring_view commandLine, wstring *device, wstring *event);

// "{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\NNNN": a device of the imaging class.
bool IsStillImageDeviceName(LPCWSTR name);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
bool IsGuidText(LPCWSTR text);

// Registers |commandLine| under |name| for |eventGuid| of |device| (nullptr: every device), as
// the event registration does. S_OK, E_INVALIDARG for malformed names, or the registry's failure.
HRESULT RegisterStillImageEventProgram(LPCWSTR device, LPCWSTR eventGuid, LPCWSTR name, LPCWSTR commandLine,
                                       LPCWSTR description, LPCWSTR icon);

// What the still-image service does when |device| raises |eventGuid|: every program registered
// for that event of that device (or of every device) is started with CreateProcessW, its command
// line's "%1" and "%2" replaced by the device name and the event GUID. The processes' handles go to
// |processes| when given (the caller closes them), else they are closed. S_OK when at least one
// started; S_FALSE when none is registered; E_INVALIDARG for a malformed device or event name;
// HRESULT_FROM_WIN32 of CreateProcessW's error when none could be started.
HRESULT RaiseStillImageEvent(LPCWSTR device, LPCWSTR eventGuid, std::vector<HANDLE> *processes);

}  // namespace winplat
