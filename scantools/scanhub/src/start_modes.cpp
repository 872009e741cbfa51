// Start modes of the push-scan manager.
#include "start_modes.h"

#include <cstdio>
#include <cstring>

#include "paths.h"

namespace {

// Each step that fails ends the call quietly, so the caller cannot tell whether anything was
// registered. The entry must be an export without arguments that returns an HRESULT.
void CallBtnlink(const char *entry) {
  WCHAR path[MAX_PATH];
  if (!GetBtnlinkDllPath(path)) return;
  HMODULE library = LoadLibraryW(path);
  if (!library) return;
  typedef HRESULT(WINAPI * Entry)();
  if (auto call = reinterpret_cast<Entry>(GetProcAddress(library, entry))) call();  // the result is not examined
  // Only after the call, since the entry's code lies in this library.
  FreeLibrary(library);
}

}  // namespace

void RegisterBtnlink() { CallBtnlink("DllRegisterServer"); }
void UnregisterBtnlink() { CallBtnlink("DllUnregisterServer"); }

BOOL ReadDeviceEventRecord(IStillImageW *sti, LPWSTR deviceName, BOOL platformC, ScanhubStart *start) {
  // The record starts empty, but a refused device path returns FALSE with the command already
  // filled in, so callers must go by the return value.
  std::memset(start, 0, sizeof *start);
  BYTE event[64] = {};
  // bytes carries the buffer size in and the value's size out; the length test below judges the
  // latter.
  DWORD type = 0, bytes = sizeof event;
  sti->GetDeviceValue(deviceName, const_cast<LPWSTR>(TEXT("EventData")), &type, event, &bytes);
  if (!EventDataLengthOk(bytes, platformC)) {
    OutputDebugStringA("CMD line error\n");
    return FALSE;
  }
  // Room for eight bytes at three characters each. Every print writes two digits, a blank and a
  // NUL, and the next one starts on that NUL: 1b 02 gives "1b 02 ".
  char line[8 * 3 + 2] = {};
  for (DWORD i = 0; i < bytes; ++i) std::snprintf(line + 3 * i, 4, "%02x ", event[i]);
  OutputDebugStringA(line);
  std::memcpy(start->command, event, bytes);
  start->commandLength = bytes;

  WCHAR path[MAX_PATH + 1] = {};
  // Set anew because the first call changed it. The size is in bytes, one character less than the
  // zeroed array holds, so the text stays terminated.
  bytes = MAX_PATH * sizeof(WCHAR);
  HRESULT hr = sti->GetDeviceValue(deviceName, const_cast<LPWSTR>(TEXT("DevicePath")), &type,
                                   reinterpret_cast<LPBYTE>(path), &bytes);
  if (SUCCEEDED(hr)) {
    size_t n = 0;
    while (n < MAX_PATH && path[n]) ++n;
    if (n >= MAX_PATH) {  // no room for its end: refused rather than cut
      OutputDebugStringA("DevicePath too long\n");
      return FALSE;
    }
    // n is at most 259 here, so with its NUL at most 260 characters are copied.
    std::memcpy(start->devicePath, path, (n + 1) * sizeof(WCHAR));
  } else if (hr == HRESULT_FROM_WIN32(ERROR_MORE_DATA)) {
    OutputDebugStringA("DevicePath too long\n");
    return FALSE;
  }
  // Other failures to read the path also end here, with devicePath left empty.
  return TRUE;
}

BOOL ReadStiLaunchCommand(BOOL platformC, ScanhubStart *start) {
  HMODULE library = LoadLibraryW(TEXT("sti.dll"));
  if (!library) return FALSE;
  typedef HRESULT(WINAPI * Create)(HINSTANCE, DWORD, IStillImageW **, LPUNKNOWN);
  auto create = reinterpret_cast<Create>(GetProcAddress(library, "StiCreateInstance"));
  IStillImageW *sti = nullptr;
  BOOL ok = FALSE;
  // Each condition guards the next: the export must exist, the creation succeed and the object be
  // set before it is used.
  if (create && SUCCEEDED(create(GetModuleHandleW(nullptr), STI_VERSION, &sti, nullptr)) && sti) {
    WCHAR device[STI_MAX_INTERNAL_NAME_LENGTH] = {}, eventName[64] = {};
    DWORD code = 0;
    if (SUCCEEDED(sti->GetSTILaunchInformation(device, &code, eventName)))
      ok = ReadDeviceEventRecord(sti, device, platformC, start);
    // The object has to be released before the library that created it is freed.
    sti->Release();
  }
  FreeLibrary(library);
  return ok;
}
