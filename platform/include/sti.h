// The still-image library: the IStillImageW object of StiCreateInstance, its launch information
// and device values.
#pragma once

#include "objbase.h"
#include "windows.h"

#define STI_VERSION_REAL 0x00000002
#define STI_VERSION_FLAG_UNICODE 0x01000000
#define STI_VERSION (STI_VERSION_REAL | STI_VERSION_FLAG_UNICODE)

#define STI_MAX_INTERNAL_NAME_LENGTH 128

#define STIERR_OLD_VERSION HRESULT_FROM_WIN32(ERROR_OLD_WIN_VERSION)
#define STIERR_INVALID_PARAM E_INVALIDARG
#define STIERR_GENERIC E_FAIL
#define STIERR_INVALID_DEVICE_NAME HRESULT_FROM_WIN32(ERROR_INVALID_NAME)
#define STIERR_OBJECTNOTFOUND HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
#define STIERR_UNSUPPORTED E_NOTIMPL

// The device values live in the registry, in "DeviceData" under the device's key of the imaging
// class: HKLM\SYSTEM\CurrentControlSet\Control\Class\<device name>\DeviceData, the device name
// being "{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\NNNN".
#define STI_DEVICE_CLASS_KEY TEXT("SYSTEM\\CurrentControlSet\\Control\\Class")

// Programs registered for devices' events, as the event registration of the image-acquisition
// manager writes them: HKLM\SYSTEM\CurrentControlSet\Control\StillImage\Events\<event GUID>\<program
// name>, with "Cmdline" (REG_SZ; "%1" stands for the device name and "%2" for the event GUID),
// "DeviceID" (REG_SZ: the device name, or "*" for every device), "Desc" and "Icon".
#define STI_EVENT_HANDLERS_KEY TEXT("SYSTEM\\CurrentControlSet\\Control\\StillImage\\Events")

// The user-defined scan-button event of a device.
#define STI_EVENT_USER_DEFINED1 TEXT("{C00EB795-8C6E-11D2-977A-0000F87A926F}")

struct IStillImageW : IUnknown {
  STDMETHOD(Initialize)(HINSTANCE hinst, DWORD dwVersion) PURE;
  STDMETHOD(GetDeviceList)(DWORD dwType, DWORD dwFlags, DWORD *pdwItemsReturned, LPVOID *ppBuffer) PURE;
  STDMETHOD(GetDeviceInfo)(LPWSTR pwszDeviceName, LPVOID *ppBuffer) PURE;
  STDMETHOD(CreateDevice)(LPWSTR pwszDeviceName, DWORD dwMode, LPVOID *pDevice, LPUNKNOWN punkOuter) PURE;
  // A value of the device: REG_* type and bytes; ERROR_MORE_DATA (as HRESULT) with the size needed
  // when the buffer is too small.
  STDMETHOD(GetDeviceValue)(LPWSTR pwszDeviceName, LPWSTR pValueName, LPDWORD pType, LPBYTE pData,
                            LPDWORD cbData) PURE;
  STDMETHOD(SetDeviceValue)(LPWSTR pwszDeviceName, LPWSTR pValueName, DWORD type, LPBYTE pData, DWORD cbData) PURE;
  // The device and event of a launch by the still-image service ("/StiDevice:<name>
  // /StiEvent:<event>" on the command line); STIERR_GENERIC when the process was not so launched.
  // pwszDeviceName holds STI_MAX_INTERNAL_NAME_LENGTH characters, pwszEventName 64.
  STDMETHOD(GetSTILaunchInformation)(LPWSTR pwszDeviceName, DWORD *pdwEventCode, LPWSTR pwszEventName) PURE;
  STDMETHOD(RegisterLaunchApplication)(LPWSTR pwszAppName, LPWSTR pwszCommandLine) PURE;
  STDMETHOD(UnregisterLaunchApplication)(LPWSTR pwszAppName) PURE;

 protected:
  ~IStillImageW() = default;
};
typedef IStillImageW *PSTIW;
typedef IStillImageW IStillImage;
typedef PSTIW PSTI;

extern "C" {
WINBASEAPI HRESULT WINAPI StiCreateInstanceW(HINSTANCE hinst, DWORD dwVer, PSTIW *ppSti, LPUNKNOWN punkOuter);
// The same object; the name programs look up in sti.dll.
WINBASEAPI HRESULT WINAPI StiCreateInstance(HINSTANCE hinst, DWORD dwVer, PSTIW *ppSti, LPUNKNOWN punkOuter);
}
