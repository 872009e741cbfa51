// Platform-internal text helpers: UTF-16 <-> UTF-8 and Windows-style case folding.
#pragma once

#include <string>
#include <string_view>

#include "../windef.h"

namespace winplat {

typedef std::u16string wstring;  // Windows text inside the layer
typedef std::u16string_view wstring_view;

size_t WideLength(LPCWSTR s);
// Invalid sequences become U+FFFD.
std::string ToUtf8(wstring_view s);
inline std::string ToUtf8(LPCWSTR s) { return s ? ToUtf8(wstring_view(s, WideLength(s))) : std::string(); }
wstring FromUtf8(std::string_view s);

// Upper-case mapping used for Windows names (files, registry keys, INI sections, objects).
WCHAR UpcaseChar(WCHAR c);
WCHAR DowncaseChar(WCHAR c);
wstring Upcase(wstring_view s);
// <0, 0, >0 as lstrcmpiW-style ordinal comparison after upper-casing.
int CompareNoCase(wstring_view a, wstring_view b);
inline bool EqualNoCase(wstring_view a, wstring_view b) { return CompareNoCase(a, b) == 0; }

}  // namespace winplat
