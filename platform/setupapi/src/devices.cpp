// Device information sets: the machine's device records under the Enum key, by class and
// enumerator, and the registry properties of each device.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "setupapi.h"
#include "windows.h"

namespace {

using wstring = std::u16string;

const WCHAR kEnumKey[] = u"SYSTEM\\CurrentControlSet\\Enum";

struct Device {
  wstring instanceId;  // "<enumerator>\<device>\<instance>"
  GUID classGuid;
};

struct DeviceSet {
  std::vector<Device> devices;
};

std::mutex g_lock;
std::set<DeviceSet *> g_sets;

DeviceSet *Lookup(HDEVINFO handle) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto *set = static_cast<DeviceSet *>(handle);
  return g_sets.count(set) ? set : nullptr;
}

std::vector<wstring> Subkeys(HKEY key) {
  std::vector<wstring> names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    DWORD len = 256;
    if (RegEnumKeyExW(key, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, len);
  }
  return names;
}

int Hex(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
bool ParseGuid(const wstring &text, GUID *out) {
  if (text.size() != 38 || text[0] != u'{' || text[37] != u'}') return false;
  const int dashes[] = {9, 14, 19, 24};
  for (int d : dashes)
    if (text[d] != u'-') return false;
  std::vector<int> nibbles;
  for (size_t i = 1; i < 37; ++i) {
    if (text[i] == u'-') continue;
    int v = Hex(text[i]);
    if (v < 0) return false;
    nibbles.push_back(v);
  }
  auto take = [&](size_t from, size_t count) {
    uint64_t v = 0;
    for (size_t i = 0; i < count; ++i) v = v << 4 | static_cast<uint64_t>(nibbles[from + i]);
    return v;
  };
  out->Data1 = static_cast<uint32_t>(take(0, 8));
  out->Data2 = static_cast<uint16_t>(take(8, 4));
  out->Data3 = static_cast<uint16_t>(take(12, 4));
  for (int i = 0; i < 8; ++i) out->Data4[i] = static_cast<uint8_t>(take(16 + 2 * i, 2));
  return true;
}

bool SameGuid(const GUID &a, const GUID &b) { return memcmp(&a, &b, sizeof a) == 0; }

std::vector<wstring> Components(const wstring &id) {
  std::vector<wstring> parts;
  size_t start = 0;
  while (start <= id.size()) {
    size_t end = id.find(u'\\', start);
    if (end == wstring::npos) end = id.size();
    parts.push_back(id.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

HKEY OpenDevice(const wstring &instanceId, REGSAM access) {
  HKEY key = nullptr;
  wstring path = wstring(kEnumKey) + u"\\" + instanceId;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, access, &key) != ERROR_SUCCESS) return nullptr;
  return key;
}

GUID ClassOf(const wstring &instanceId) {
  GUID guid{};
  HKEY key = OpenDevice(instanceId, KEY_READ);
  if (!key) return guid;
  WCHAR text[64] = {};
  DWORD type = 0, size = sizeof text - sizeof(WCHAR);
  if (RegQueryValueExW(key, u"ClassGUID", nullptr, &type, reinterpret_cast<BYTE *>(text), &size) == ERROR_SUCCESS &&
      type == REG_SZ) {
    wstring value(text, size / sizeof(WCHAR));
    while (!value.empty() && value.back() == 0) value.pop_back();
    ParseGuid(value, &guid);
  }
  RegCloseKey(key);
  return guid;
}

// Adds the instances below |prefix| (|depth| components given of the three of an instance id).
void Collect(HKEY key, const wstring &prefix, size_t depth, std::vector<wstring> *out) {
  if (depth == 3) {
    out->push_back(prefix);
    return;
  }
  for (const wstring &name : Subkeys(key)) {
    HKEY child = nullptr;
    if (RegOpenKeyExW(key, name.c_str(), 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
    Collect(child, prefix.empty() ? name : prefix + u"\\" + name, depth + 1, out);
    RegCloseKey(child);
  }
}

struct PropertyName {
  DWORD property;
  const char16_t *value;
};
const PropertyName kProperties[] = {
    {SPDRP_DEVICEDESC, u"DeviceDesc"}, {SPDRP_HARDWAREID, u"HardwareID"}, {SPDRP_COMPATIBLEIDS, u"CompatibleIDs"},
    {SPDRP_SERVICE, u"Service"},       {SPDRP_CLASS, u"Class"},           {SPDRP_CLASSGUID, u"ClassGUID"},
    {SPDRP_DRIVER, u"Driver"},         {SPDRP_CONFIGFLAGS, u"ConfigFlags"}, {SPDRP_MFG, u"Mfg"},
    {SPDRP_FRIENDLYNAME, u"FriendlyName"},
};

const char16_t *ValueOf(DWORD property) {
  for (const PropertyName &p : kProperties)
    if (p.property == property) return p.value;
  return nullptr;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The device a SP_DEVINFO_DATA names within its set.
const Device *DeviceOf(HDEVINFO handle, PSP_DEVINFO_DATA data, DWORD *error) {
  DeviceSet *set = Lookup(handle);
  if (!set) return *error = ERROR_INVALID_HANDLE, nullptr;
  if (!data || data->cbSize != sizeof(SP_DEVINFO_DATA) || data->DevInst == 0 || data->DevInst > set->devices.size())
    return *error = ERROR_INVALID_PARAMETER, nullptr;
  return &set->devices[data->DevInst - 1];
}

}  // namespace

HDEVINFO WINAPI SetupDiGetClassDevsW(const GUID *ClassGuid, PCWSTR Enumerator, HWND, DWORD Flags) {
  if (Flags & DIGCF_DEVICEINTERFACE) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  if (!ClassGuid && !(Flags & DIGCF_ALLCLASSES)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  wstring prefix = Enumerator ? wstring(Enumerator) : wstring();
  std::vector<wstring> parts = prefix.empty() ? std::vector<wstring>() : Components(prefix);
  if (parts.size() > 3) {
    SetLastError(ERROR_INVALID_DATA);
    return INVALID_HANDLE_VALUE;
  }
  for (const wstring &part : parts)
    if (part.empty()) {
      SetLastError(ERROR_INVALID_DATA);
      return INVALID_HANDLE_VALUE;
    }
  std::vector<wstring> ids;
  HKEY start = nullptr;
  wstring path = wstring(kEnumKey) + (prefix.empty() ? u"" : u"\\" + prefix);
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &start) == ERROR_SUCCESS) {
    Collect(start, prefix, parts.size(), &ids);
    RegCloseKey(start);
  } else if (!parts.empty()) {
    SetLastError(ERROR_INVALID_DATA);  // an enumerator nothing was ever found under
    return INVALID_HANDLE_VALUE;
  }
  auto *set = new DeviceSet;
  for (const wstring &id : ids) {
    GUID guid = ClassOf(id);
    if (!(Flags & DIGCF_ALLCLASSES) && !SameGuid(guid, *ClassGuid)) continue;
    set->devices.push_back({id, guid});
  }
  std::lock_guard<std::mutex> lock(g_lock);
  g_sets.insert(set);
  SetLastError(ERROR_SUCCESS);
  return set;
}

BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto *set = static_cast<DeviceSet *>(DeviceInfoSet);
  if (!g_sets.erase(set)) return Fail(ERROR_INVALID_HANDLE);
  delete set;
  return TRUE;
}

BOOL WINAPI SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex, PSP_DEVINFO_DATA DeviceInfoData) {
  DeviceSet *set = Lookup(DeviceInfoSet);
  if (!set) return Fail(ERROR_INVALID_HANDLE);
  if (!DeviceInfoData || DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA)) return Fail(ERROR_INVALID_USER_BUFFER);
  if (MemberIndex >= set->devices.size()) return Fail(ERROR_NO_MORE_ITEMS);
  DeviceInfoData->ClassGuid = set->devices[MemberIndex].classGuid;
  DeviceInfoData->DevInst = MemberIndex + 1;
  DeviceInfoData->Reserved = 0;
  return TRUE;
}

BOOL WINAPI SetupDiGetDeviceInstanceIdW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, PWSTR DeviceInstanceId,
                                        DWORD DeviceInstanceIdSize, PDWORD RequiredSize) {
  DWORD error = 0;
  const Device *device = DeviceOf(DeviceInfoSet, DeviceInfoData, &error);
  if (!device) return Fail(error);
  const DWORD needed = static_cast<DWORD>(device->instanceId.size() + 1);
  if (RequiredSize) *RequiredSize = needed;
  if (!DeviceInstanceId || DeviceInstanceIdSize < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  memcpy(DeviceInstanceId, device->instanceId.c_str(), needed * sizeof(WCHAR));
  return TRUE;
}

BOOL WINAPI SetupDiGetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Property,
                                              PDWORD PropertyRegDataType, PBYTE PropertyBuffer,
                                              DWORD PropertyBufferSize, PDWORD RequiredSize) {
  DWORD error = 0;
  const Device *device = DeviceOf(DeviceInfoSet, DeviceInfoData, &error);
  if (!device) return Fail(error);
  const char16_t *value = ValueOf(Property);
  if (!value) return Fail(ERROR_INVALID_REG_PROPERTY);
  if (!PropertyBuffer && PropertyBufferSize) return Fail(ERROR_INVALID_USER_BUFFER);
  HKEY key = OpenDevice(device->instanceId, KEY_READ);
  if (!key) return Fail(ERROR_NO_SUCH_DEVINST);
  DWORD type = 0, size = 0;
  LSTATUS status = RegQueryValueExW(key, value, nullptr, &type, nullptr, &size);
  if (status == ERROR_SUCCESS && PropertyBuffer && PropertyBufferSize >= size) {
    DWORD got = PropertyBufferSize;
    status = RegQueryValueExW(key, value, nullptr, &type, PropertyBuffer, &got);
    size = got;
  }
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return Fail(ERROR_INVALID_DATA);
  if (PropertyRegDataType) *PropertyRegDataType = type;
  if (RequiredSize) *RequiredSize = size;
  if (!PropertyBuffer || PropertyBufferSize < size) return Fail(ERROR_INSUFFICIENT_BUFFER);
  return TRUE;
}

BOOL WINAPI SetupDiSetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Property,
                                              const BYTE *PropertyBuffer, DWORD PropertyBufferSize) {
  DWORD error = 0;
  const Device *device = DeviceOf(DeviceInfoSet, DeviceInfoData, &error);
  if (!device) return Fail(error);
  // What a caller may change of a device; the ids and the class are the device's own.
  DWORD type = REG_NONE;
  switch (Property) {
    case SPDRP_CONFIGFLAGS:
      if (PropertyBufferSize != sizeof(DWORD)) return Fail(ERROR_INVALID_DATA);
      type = REG_DWORD;
      break;
    case SPDRP_FRIENDLYNAME:
    case SPDRP_DEVICEDESC:
      type = REG_SZ;
      break;
    default: return Fail(ERROR_INVALID_REG_PROPERTY);
  }
  if (!PropertyBuffer) return Fail(ERROR_INVALID_USER_BUFFER);
  HKEY key = OpenDevice(device->instanceId, KEY_SET_VALUE);
  if (!key) return Fail(ERROR_NO_SUCH_DEVINST);
  LSTATUS status = RegSetValueExW(key, ValueOf(Property), 0, type, PropertyBuffer, PropertyBufferSize);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return Fail(static_cast<DWORD>(status));
  return TRUE;
}
