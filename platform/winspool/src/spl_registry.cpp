// The spooler's registry helper over the Reg* calls, always in the machine's 64-bit view.
#include "spl_registry.h"

#include <cstring>

namespace winspool {
namespace {

constexpr REGSAM kView = KEY_WOW64_64KEY;

wstring Terminated(wstring_view s) { return wstring(s); }

}  // namespace

RegKey &RegKey::operator=(RegKey &&other) noexcept {
  if (this != &other) {
    Close();
    key_ = other.key_;
    other.key_ = nullptr;
  }
  return *this;
}

DWORD RegKey::Open(HKEY root, wstring_view path, REGSAM access) {
  Close();
  return static_cast<DWORD>(RegOpenKeyExW(root, Terminated(path).c_str(), 0, access | kView, &key_));
}

DWORD RegKey::Create(HKEY root, wstring_view path) {
  Close();
  return static_cast<DWORD>(
      RegCreateKeyExW(root, Terminated(path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | kView, nullptr, &key_, nullptr));
}

DWORD RegKey::OpenSub(const RegKey &parent, wstring_view name, REGSAM access) {
  if (!parent.valid()) return ERROR_INVALID_HANDLE;
  return Open(parent.key_, name, access);
}

DWORD RegKey::CreateSub(const RegKey &parent, wstring_view name) {
  if (!parent.valid()) return ERROR_INVALID_HANDLE;
  return Create(parent.key_, name);
}

void RegKey::Close() {
  if (key_) RegCloseKey(key_);
  key_ = nullptr;
}

DWORD RegKey::Query(wstring_view name, DWORD *type, BYTE *data, DWORD *size) const {
  if (!key_) return ERROR_INVALID_HANDLE;
  return static_cast<DWORD>(RegQueryValueExW(key_, Terminated(name).c_str(), nullptr, type, data, size));
}

std::optional<std::vector<BYTE>> RegKey::Binary(wstring_view name) const {
  DWORD type = 0, size = 0;
  if (Query(name, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  std::vector<BYTE> bytes(size);
  if (Query(name, &type, bytes.data(), &size) != ERROR_SUCCESS) return std::nullopt;
  bytes.resize(size);
  return bytes;
}

std::optional<wstring> RegKey::String(wstring_view name) const {
  DWORD type = 0, size = 0;
  if (Query(name, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
  auto bytes = Binary(name);
  if (!bytes) return std::nullopt;
  wstring s(bytes->size() / sizeof(WCHAR), u'\0');
  if (!s.empty()) memcpy(s.data(), bytes->data(), s.size() * sizeof(WCHAR));
  if (size_t nul = s.find(u'\0'); nul != wstring::npos) s.resize(nul);
  return s;
}

std::optional<DWORD> RegKey::Dword(wstring_view name) const {
  DWORD type = 0, value = 0, size = sizeof value;
  if (Query(name, &type, reinterpret_cast<BYTE *>(&value), &size) != ERROR_SUCCESS) return std::nullopt;
  if (type != REG_DWORD || size != sizeof value) return std::nullopt;
  return value;
}

std::optional<std::vector<wstring>> RegKey::MultiString(wstring_view name) const {
  DWORD type = 0, size = 0;
  if (Query(name, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_MULTI_SZ) return std::nullopt;
  auto bytes = Binary(name);
  if (!bytes) return std::nullopt;
  wstring all(bytes->size() / sizeof(WCHAR), u'\0');
  if (!all.empty()) memcpy(all.data(), bytes->data(), all.size() * sizeof(WCHAR));
  std::vector<wstring> out;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find(u'\0', start);
    if (end == wstring::npos) end = all.size();
    if (end == start) break;
    out.emplace_back(all.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

DWORD RegKey::SetRaw(wstring_view name, DWORD type, const BYTE *data, DWORD size) {
  if (!key_) return ERROR_INVALID_HANDLE;
  return static_cast<DWORD>(RegSetValueExW(key_, Terminated(name).c_str(), 0, type, data, size));
}

DWORD RegKey::SetString(wstring_view name, wstring_view value) {
  wstring s(value);
  return SetRaw(name, REG_SZ, reinterpret_cast<const BYTE *>(s.c_str()),
                static_cast<DWORD>((s.size() + 1) * sizeof(WCHAR)));
}

DWORD RegKey::SetDword(wstring_view name, DWORD value) {
  return SetRaw(name, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value);
}

DWORD RegKey::SetBinary(wstring_view name, const std::vector<BYTE> &value) {
  return SetRaw(name, REG_BINARY, value.data(), static_cast<DWORD>(value.size()));
}

DWORD RegKey::SetMultiString(wstring_view name, const std::vector<wstring> &value) {
  wstring all;
  for (const wstring &s : value) {
    if (s.empty()) continue;
    all += s;
    all.push_back(u'\0');
  }
  all.push_back(u'\0');
  return SetRaw(name, REG_MULTI_SZ, reinterpret_cast<const BYTE *>(all.data()),
                static_cast<DWORD>(all.size() * sizeof(WCHAR)));
}

DWORD RegKey::DeleteValue(wstring_view name) {
  if (!key_) return ERROR_INVALID_HANDLE;
  return static_cast<DWORD>(RegDeleteValueW(key_, Terminated(name).c_str()));
}

std::vector<wstring> RegKey::Subkeys() const {
  std::vector<wstring> out;
  if (!key_) return out;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    DWORD len = 256;
    if (RegEnumKeyExW(key_, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    out.emplace_back(name, len);
  }
  return out;
}

std::vector<wstring> RegKey::ValueNames() const {
  std::vector<wstring> out;
  if (!key_) return out;
  for (DWORD i = 0;; ++i) {
    WCHAR name[16384];
    DWORD len = 16384;
    if (RegEnumValueW(key_, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    out.emplace_back(name, len);
  }
  return out;
}

DWORD RegKey::DeleteTree(wstring_view name) {
  if (!key_) return ERROR_INVALID_HANDLE;
  return static_cast<DWORD>(RegDeleteTreeW(key_, Terminated(name).c_str()));
}

}  // namespace winspool
