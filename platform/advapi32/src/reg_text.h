// The registry text format of hive files and of exports: ".reg" text, version 5.00.
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Model]
//   "Language"="English"           REG_SZ ending in its NUL
//   "IP"=str(1):"10.0.0.7"         any string type, exactly these characters (here: no NUL)
//   "List"=str(7):"a\0b\0\0"       REG_MULTI_SZ
//   "Flags"=dword:0000000f         REG_DWORD
//   "Blob"=hex:01,02,ff            REG_BINARY
//   "Q"=hex(b):01,00,00,00,00,00,00,00   any type as bytes
//   @="default value"
//
// Quoted text escapes \\ \" \0 \n \r and \uXXXX. Hex lists may go on over lines ending in '\'.
// Lines starting with ';' are comments. On import "[-KEY]" deletes a key tree and "name"=-
// a value. str(N) and the escapes beyond \\ and \" are our additions to the familiar format.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "windef.h"
#include "winplat/text.h"

namespace winplat::regtext {

constexpr const char *kHeader = "Windows Registry Editor Version 5.00";

struct TextValue {
  wstring name;  // empty: the default value
  bool remove = false;
  DWORD type = 0;
  std::vector<BYTE> data;
};

struct TextKey {
  wstring path;  // full path as written, e.g. "HKEY_LOCAL_MACHINE\SOFTWARE\X"
  bool remove = false;
  std::vector<TextValue> values;
};

struct ParseResult {
  bool ok = false;
  size_t errorLine = 0;  // 1-based line of the first error
  std::string error;
  std::vector<TextKey> keys;
};

// Parses UTF-8 text (a BOM allowed) or UTF-16LE text with its BOM.
[[nodiscard]] ParseResult Parse(std::string_view text);

std::string FormatKeyLine(wstring_view path);
std::string FormatValueLine(wstring_view name, DWORD type, const BYTE *data, size_t size);

// False for a name that a line of this format cannot keep (line breaks, unpaired surrogates).
bool IsWritableKeyName(wstring_view name);

}  // namespace winplat::regtext
