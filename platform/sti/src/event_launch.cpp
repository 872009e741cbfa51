// The still-image service's side of device events: programs registered for a device's event, and
// starting them when the device raises it.
#include <string>

#include "processthreadsapi.h"
#include "handleapi.h"
#include "errhandlingapi.h"
#include "sti.h"
#include "winplat/sti.h"
#include "winreg.h"

namespace winplat {
namespace {

bool IsHex(WCHAR c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

bool SameNoCase(const wstring &a, const wstring &b) { return EqualNoCase(a, b); }

wstring EventKey(LPCWSTR eventGuid) { return wstring(STI_EVENT_HANDLERS_KEY) + u"\\" + wstring(eventGuid); }

bool ReadText(HKEY key, LPCWSTR name, wstring *out) {
  WCHAR buffer[2048];
  DWORD type = 0, bytes = sizeof buffer - sizeof(WCHAR);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &bytes) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return false;
  size_t n = bytes / sizeof(WCHAR);
  buffer[n] = 0;
  out->assign(buffer);
  return true;
}

// The command line with "%1" and "%2" replaced; other characters as they stand.
wstring Substitute(const wstring &line, LPCWSTR device, LPCWSTR eventGuid) {
  wstring out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == u'%' && i + 1 < line.size() && (line[i + 1] == u'1' || line[i + 1] == u'2')) {
      out += line[i + 1] == u'1' ? device : eventGuid;
      ++i;
    } else {
      out += line[i];
    }
  }
  return out;
}

}  // namespace

bool IsGuidText(LPCWSTR text) {
  if (!text) return false;
  size_t n = WideLength(text);
  if (n != 38 || text[0] != '{' || text[37] != '}') return false;
  for (size_t i = 1; i < 37; ++i) {
    bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash ? text[i] != '-' : !IsHex(text[i])) return false;
  }
  return true;
}

bool IsStillImageDeviceName(LPCWSTR name) {
  if (!name) return false;
  size_t n = WideLength(name);
  if (n != 38 + 1 + 4 || name[38] != '\\') return false;
  if (!IsGuidText(wstring(name, 38).c_str())) return false;
  for (size_t i = 39; i < n; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

HRESULT RegisterStillImageEventProgram(LPCWSTR device, LPCWSTR eventGuid, LPCWSTR name, LPCWSTR commandLine,
                                       LPCWSTR description, LPCWSTR icon) {
  if ((device && !IsStillImageDeviceName(device)) || !IsGuidText(eventGuid) || !name || !*name || !commandLine)
    return E_INVALIDARG;
  for (LPCWSTR p = name; *p; ++p)
    if (*p == '\\') return E_INVALIDARG;
  HKEY key = nullptr;
  wstring path = EventKey(eventGuid) + u"\\" + wstring(name);
  LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
  auto set = [&](LPCWSTR value, LPCWSTR text) {
    if (rc != ERROR_SUCCESS) return;
    rc = RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE *>(text),
                        static_cast<DWORD>((WideLength(text) + 1) * sizeof(WCHAR)));
  };
  set(u"Cmdline", commandLine);
  set(u"DeviceID", device ? device : u"*");
  set(u"Desc", description ? description : u"");
  set(u"Icon", icon ? icon : u"");
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(rc);
}

HRESULT RaiseStillImageEvent(LPCWSTR device, LPCWSTR eventGuid, std::vector<HANDLE> *processes) {
  // Both names go into command lines: only well-formed ones, which hold no blank or quote.
  if (!IsStillImageDeviceName(device) || !IsGuidText(eventGuid)) return E_INVALIDARG;
  HKEY handlers = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, EventKey(eventGuid).c_str(), 0, KEY_READ, &handlers) != ERROR_SUCCESS)
    return S_FALSE;
  HRESULT result = S_FALSE;
  for (DWORD index = 0;; ++index) {
    WCHAR name[256];
    DWORD cch = 256;
    if (RegEnumKeyExW(handlers, index, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY program = nullptr;
    if (RegOpenKeyExW(handlers, name, 0, KEY_READ, &program) != ERROR_SUCCESS) continue;
    wstring line, target;
    bool wanted = ReadText(program, u"Cmdline", &line) && ReadText(program, u"DeviceID", &target) &&
                  (target == u"*" || SameNoCase(target, device));
    RegCloseKey(program);
    if (!wanted) continue;
    wstring commandLine = Substitute(line, device, eventGuid);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      if (result != S_OK) result = HRESULT_FROM_WIN32(GetLastError());
      continue;
    }
    CloseHandle(pi.hThread);
    if (processes)
      processes->push_back(pi.hProcess);
    else
      CloseHandle(pi.hProcess);
    result = S_OK;
  }
  RegCloseKey(handlers);
  return result;
}

}  // namespace winplat
