// Character helpers of the string class for both character types.
#pragma once

#include <cstring>
#include <string>
#include <type_traits>

#include "windows.h"
#include "winplat/text.h"

namespace afxstr {

inline size_t Length(const WCHAR *s) { return wcslen(s); }
inline size_t Length(const char *s) { return std::strlen(s); }

inline int Compare(const WCHAR *a, const WCHAR *b) { return wcscmp(a, b); }
inline int Compare(const char *a, const char *b) { return std::strcmp(a, b); }
inline int CompareNoCase(const WCHAR *a, const WCHAR *b) { return _wcsicmp(a, b); }
inline int CompareNoCase(const char *a, const char *b) { return _stricmp(a, b); }

inline const WCHAR *FindString(const WCHAR *s, const WCHAR *sub) { return wcsstr(s, sub); }
inline const char *FindString(const char *s, const char *sub) { return std::strstr(s, sub); }
inline size_t SpanIncluding(const WCHAR *s, const WCHAR *set) { return wcsspn(s, set); }
inline size_t SpanIncluding(const char *s, const char *set) { return std::strspn(s, set); }
inline size_t SpanExcluding(const WCHAR *s, const WCHAR *set) { return wcscspn(s, set); }
inline size_t SpanExcluding(const char *s, const char *set) { return std::strcspn(s, set); }

// The "C" locale: only A-Z and a-z change case.
template <typename T>
T Upper(T c) {
  return c >= 'a' && c <= 'z' ? static_cast<T>(c - 'a' + 'A') : c;
}
template <typename T>
T Lower(T c) {
  return c >= 'A' && c <= 'Z' ? static_cast<T>(c - 'A' + 'a') : c;
}
inline bool IsSpace(WCHAR c) { return iswspace(c) != 0; }
inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Text of the other character type, through CP_ACP.
template <typename T>
std::basic_string<T> Convert(const typename std::conditional<std::is_same<T, WCHAR>::value, char, WCHAR>::type *s,
                             int n);
template <>
inline std::basic_string<WCHAR> Convert<WCHAR>(const char *s, int n) {
  return winplat::FromAnsi(std::string_view(s, static_cast<size_t>(n)));
}
template <>
inline std::basic_string<char> Convert<char>(const WCHAR *s, int n) {
  return winplat::ToAnsi(winplat::wstring_view(s, static_cast<size_t>(n)));
}

}  // namespace afxstr
