// Openers of device names ("\\.\pipe\x", "\\.\USB001") that CreateFileW hands names to.
#include <mutex>
#include <vector>

#include "file_private.h"

namespace winplat {
namespace {

struct Registered {
  wstring prefix;  // upper case, backslashes
  DeviceOpener opener;
};

std::mutex g_deviceLock;
std::vector<Registered> &Openers() {
  static auto *openers = new std::vector<Registered>();
  return *openers;
}

wstring DeviceKey(LPCWSTR name) {
  wstring key = Upcase(wstring_view(name, WideLength(name)));
  for (WCHAR &c : key)
    if (c == u'/') c = u'\\';
  return key;
}

}  // namespace

void RegisterDeviceOpener(LPCWSTR prefix, DeviceOpener opener) {
  if (!prefix || !*prefix) return;
  wstring key = DeviceKey(prefix);
  std::lock_guard<std::mutex> lock(g_deviceLock);
  for (Registered &r : Openers()) {
    if (r.prefix == key) {
      r.opener = std::move(opener);
      return;
    }
  }
  Openers().push_back(Registered{key, std::move(opener)});
}

DeviceOpener FindDeviceOpener(LPCWSTR name) {
  if (!name) return nullptr;
  wstring key = DeviceKey(name);
  std::lock_guard<std::mutex> lock(g_deviceLock);
  const Registered *best = nullptr;
  for (const Registered &r : Openers())
    if (r.opener && key.compare(0, r.prefix.size(), r.prefix) == 0 && (!best || r.prefix.size() > best->prefix.size()))
      best = &r;
  return best ? best->opener : nullptr;
}

}  // namespace winplat
