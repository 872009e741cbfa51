// The spooler's registry access: one key of the machine's 64-bit view with typed value helpers.
#pragma once

#include <optional>
#include <vector>

#include "winplat/text.h"
#include "winreg.h"

namespace winspool {

using winplat::wstring;
using winplat::wstring_view;

class RegKey {
 public:
  RegKey() = default;
  ~RegKey() { Close(); }
  RegKey(RegKey &&other) noexcept : key_(other.key_) { other.key_ = nullptr; }
  RegKey &operator=(RegKey &&other) noexcept;
  RegKey(const RegKey &) = delete;
  RegKey &operator=(const RegKey &) = delete;

  // ERROR_SUCCESS or the registry's error (ERROR_FILE_NOT_FOUND for a missing key).
  DWORD Open(HKEY root, wstring_view path, REGSAM access = KEY_READ);
  DWORD Create(HKEY root, wstring_view path);
  DWORD OpenSub(const RegKey &parent, wstring_view name, REGSAM access = KEY_READ);
  DWORD CreateSub(const RegKey &parent, wstring_view name);
  void Close();
  bool valid() const { return key_ != nullptr; }
  HKEY get() const { return key_; }

  // Values. Reads give nothing when the value is missing or of another type.
  std::optional<wstring> String(wstring_view name) const;  // REG_SZ or REG_EXPAND_SZ
  std::optional<DWORD> Dword(wstring_view name) const;
  std::optional<std::vector<BYTE>> Binary(wstring_view name) const;  // any type, its bytes
  std::optional<std::vector<wstring>> MultiString(wstring_view name) const;
  // ERROR_SUCCESS, ERROR_FILE_NOT_FOUND or ERROR_MORE_DATA, with the value's type and size.
  DWORD Query(wstring_view name, DWORD *type, BYTE *data, DWORD *size) const;

  DWORD SetString(wstring_view name, wstring_view value);
  DWORD SetDword(wstring_view name, DWORD value);
  DWORD SetBinary(wstring_view name, const std::vector<BYTE> &value);
  DWORD SetMultiString(wstring_view name, const std::vector<wstring> &value);
  DWORD SetRaw(wstring_view name, DWORD type, const BYTE *data, DWORD size);
  DWORD DeleteValue(wstring_view name);

  std::vector<wstring> Subkeys() const;
  std::vector<wstring> ValueNames() const;
  DWORD DeleteTree(wstring_view name);

 private:
  HKEY key_ = nullptr;
};

}  // namespace winspool
