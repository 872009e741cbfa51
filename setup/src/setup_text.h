// Text of the installer's services: UTF-16 strings and their UTF-8 forms.
#pragma once

#include <string>
#include <string_view>

#include "windows.h"

typedef std::basic_string<WCHAR> WideString;
typedef std::basic_string_view<WCHAR> WideView;

WideString WidenUtf8(std::string_view text);
std::string NarrowUtf8(WideView text);
inline std::string NarrowUtf8(LPCWSTR text) { return text ? NarrowUtf8(WideView(text)) : std::string(); }

// Copies at most N - 1 characters of |text| into a fixed field and terminates it.
template <size_t N>
void CopyToField(WCHAR (&field)[N], WideView text) {
  size_t n = text.size() < N - 1 ? text.size() : N - 1;
  text.copy(field, n);
  field[n] = 0;
}
