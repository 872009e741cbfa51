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

// Text in a Windows code page (CP_ACP, CP_OEMCP, CP_UTF8 or a page number) as WideCharToMultiByte and
// MultiByteToWideChar convert it without flags; a page that is not supported is taken as CP_ACP.
std::string ToCodePage(UINT codePage, wstring_view s);
wstring FromCodePage(UINT codePage, std::string_view s);
inline std::string ToAnsi(wstring_view s) { return ToCodePage(0, s); }
inline wstring FromAnsi(std::string_view s) { return FromCodePage(0, s); }

// Upper-case mapping used for Windows names (files, registry keys, INI sections, objects).
WCHAR UpcaseChar(WCHAR c);
WCHAR DowncaseChar(WCHAR c);
wstring Upcase(wstring_view s);
// <0, 0, >0 as lstrcmpiW-style ordinal comparison after upper-casing.
int CompareNoCase(wstring_view a, wstring_view b);
inline bool EqualNoCase(wstring_view a, wstring_view b) { return CompareNoCase(a, b) == 0; }

}  // namespace winplat
