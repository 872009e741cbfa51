// sti.dll: the still-image object, its launch information and device values in the registry.
#include <atomic>
#include <new>

#include "sti.h"
#include "winplat/sti.h"

namespace winplat {

bool ParseStiLaunch(wstring_view line, wstring *device, wstring *event) {
  auto value = [line](wstring_view key, wstring *out) {
    // Keys are matched without regard to case; a value ends at a blank or the end.
    for (size_t i = 0; i + key.size() <= line.size(); ++i) {
      bool match = true;
      for (size_t k = 0; k < key.size() && match; ++k) {
        char16_t c = line[i + k];
        if (c >= 'a' && c <= 'z') c = static_cast<char16_t>(c - 'a' + 'A');
        match = c == key[k];
      }
      if (!match || (i > 0 && line[i - 1] != ' ' && line[i - 1] != '\t' && line[i - 1] != '"')) continue;
      size_t start = i + key.size(), end = start;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '"') ++end;
      *out = wstring(line.substr(start, end - start));
      return !out->empty();
    }
    return false;
  };
  return value(u"/STIDEVICE:", device) && value(u"/STIEVENT:", event);
}

}  // namespace winplat

namespace {

bool ValidDeviceName(LPCWSTR name) { return winplat::IsStillImageDeviceName(name); }

winplat::wstring DeviceDataKey(LPCWSTR device) {
  return winplat::wstring(STI_DEVICE_CLASS_KEY) + u"\\" + winplat::wstring(device) + u"\\DeviceData";
}

HRESULT OpenDeviceData(LPCWSTR device, REGSAM access, HKEY *key) {
  if (!ValidDeviceName(device)) return STIERR_INVALID_DEVICE_NAME;
  LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, DeviceDataKey(device).c_str(), 0, access, key);
  return rc == ERROR_SUCCESS ? S_OK : rc == ERROR_FILE_NOT_FOUND ? STIERR_OBJECTNOTFOUND : HRESULT_FROM_WIN32(rc);
}

class StillImage final : public IStillImageW {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown)) {
      *ppv = static_cast<IUnknown *>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = --m_refs;
    if (!left) delete this;
    return left;
  }
  STDMETHODIMP Initialize(HINSTANCE, DWORD version) override {
    return (version & STI_VERSION_FLAG_UNICODE) ? S_OK : STIERR_OLD_VERSION;
  }
  STDMETHODIMP GetDeviceList(DWORD, DWORD, DWORD *, LPVOID *) override { return STIERR_UNSUPPORTED; }
  STDMETHODIMP GetDeviceInfo(LPWSTR, LPVOID *) override { return STIERR_UNSUPPORTED; }
  STDMETHODIMP CreateDevice(LPWSTR, DWORD, LPVOID *, LPUNKNOWN) override { return STIERR_UNSUPPORTED; }

  STDMETHODIMP GetDeviceValue(LPWSTR device, LPWSTR valueName, LPDWORD type, LPBYTE data, LPDWORD cbData) override {
    if (!valueName || !cbData) return STIERR_INVALID_PARAM;
    HKEY key = nullptr;
    HRESULT hr = OpenDeviceData(device, KEY_READ, &key);
    if (FAILED(hr)) return hr;
    LONG rc = RegQueryValueExW(key, valueName, nullptr, type, data, cbData);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? S_OK : rc == ERROR_FILE_NOT_FOUND ? STIERR_OBJECTNOTFOUND : HRESULT_FROM_WIN32(rc);
  }

  STDMETHODIMP SetDeviceValue(LPWSTR device, LPWSTR valueName, DWORD type, LPBYTE data, DWORD cbData) override {
    if (!valueName || (!data && cbData)) return STIERR_INVALID_PARAM;
    if (!ValidDeviceName(device)) return STIERR_INVALID_DEVICE_NAME;
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, DeviceDataKey(device).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    if (rc == ERROR_SUCCESS) {
      rc = RegSetValueExW(key, valueName, 0, type, data, cbData);
      RegCloseKey(key);
    }
    return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(rc);
  }

  STDMETHODIMP GetSTILaunchInformation(LPWSTR deviceName, DWORD *eventCode, LPWSTR eventName) override {
    if (!deviceName) return STIERR_INVALID_PARAM;
    winplat::wstring device, event;
    LPCWSTR line = GetCommandLineW();
    size_t n = 0;
    while (line && line[n]) ++n;
    if (!line || !winplat::ParseStiLaunch(winplat::wstring_view(line, n), &device, &event)) return STIERR_GENERIC;
    // Names that do not fit the caller's buffers are refused, never cut.
    if (device.size() >= STI_MAX_INTERNAL_NAME_LENGTH || event.size() >= 64) return STIERR_INVALID_PARAM;
    std::copy(device.begin(), device.end(), deviceName);
    deviceName[device.size()] = 0;
    if (eventName) {
      std::copy(event.begin(), event.end(), eventName);
      eventName[event.size()] = 0;
    }
    if (eventCode) *eventCode = 0;
    return S_OK;
  }

  STDMETHODIMP RegisterLaunchApplication(LPWSTR, LPWSTR) override { return STIERR_UNSUPPORTED; }
  STDMETHODIMP UnregisterLaunchApplication(LPWSTR) override { return STIERR_UNSUPPORTED; }

 private:
  std::atomic<ULONG> m_refs{1};
};

}  // namespace

HRESULT WINAPI StiCreateInstanceW(HINSTANCE hinst, DWORD dwVer, PSTIW *ppSti, LPUNKNOWN punkOuter) {
  if (!ppSti) return STIERR_INVALID_PARAM;
  *ppSti = nullptr;
  if (punkOuter) return CLASS_E_NOAGGREGATION;
  auto *sti = new (std::nothrow) StillImage;
  if (!sti) return E_OUTOFMEMORY;
  HRESULT hr = sti->Initialize(hinst, dwVer);
  if (FAILED(hr)) {
    sti->Release();
    return hr;
  }
  *ppSti = sti;
  return S_OK;
}

HRESULT WINAPI StiCreateInstance(HINSTANCE hinst, DWORD dwVer, PSTIW *ppSti, LPUNKNOWN punkOuter) {
  return StiCreateInstanceW(hinst, dwVer, ppSti, punkOuter);
}
