// GetEnvironmentVariable, SetEnvironmentVariable, ExpandEnvironmentStrings and the block as a whole.
#include <cstring>

#include "environment_private.h"
#include "errhandlingapi.h"
#include "heapapi.h"
#include "sysinfoapi.h"
#include "winnls.h"
#include "winplat/text.h"

namespace winplat {
namespace {

// "%name%" becomes the variable's value. A name that is not set keeps its '%' and its text, and
// its closing '%' may open the next reference, as Windows does.
wstring Expand(wstring_view src) {
  wstring out;
  size_t i = 0;
  while (i < src.size()) {
    if (src[i] != u'%') {
      out += src[i++];
      continue;
    }
    size_t close = src.find(u'%', i + 1);
    if (close == wstring_view::npos) {
      out += src.substr(i);
      break;
    }
    wstring_view name = src.substr(i + 1, close - i - 1);
    if (!name.empty()) {
      if (auto value = environment::Get(name)) {
        out += *value;
        i = close + 1;
        continue;
      }
    }
    out += src.substr(i, close - i);
    i = close;
  }
  return out;
}

bool ValidName(wstring_view name) { return !name.empty() && name.find(u'=', 1) == wstring_view::npos; }

// The Get...Variable size rules: the length without the NUL when it fits, else the size needed
// with it; the buffer is left alone when it is too small.
template <typename Char>
DWORD CopyValue(const std::basic_string<Char> &value, Char *buffer, DWORD size) {
  if (!buffer || size <= value.size()) return static_cast<DWORD>(value.size() + 1);
  std::memcpy(buffer, value.c_str(), (value.size() + 1) * sizeof(Char));
  if (value.empty()) SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(value.size());
}

// The Expand... size rules: the size with the NUL, written only when it fits.
template <typename Char>
DWORD CopyExpanded(const std::basic_string<Char> &text, Char *buffer, DWORD size) {
  DWORD needed = static_cast<DWORD>(text.size() + 1);
  if (buffer && size >= needed) std::memcpy(buffer, text.c_str(), needed * sizeof(Char));
  return needed;
}

}  // namespace
}  // namespace winplat

using namespace winplat;

DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
  if (!lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto value = environment::Get(lpName);
  if (!value) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  return CopyValue(*value, lpBuffer, nSize);
}

DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
  if (!lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto value = environment::Get(FromAnsi(lpName));
  if (!value) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  return CopyValue(ToAnsi(*value), lpBuffer, nSize);
}

BOOL WINAPI SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue) {
  if (!lpName || !ValidName(lpName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  environment::Set(lpName, lpValue ? std::optional<wstring>(lpValue) : std::nullopt);
  return TRUE;
}

BOOL WINAPI SetEnvironmentVariableA(LPCSTR lpName, LPCSTR lpValue) {
  if (!lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  wstring name = FromAnsi(lpName);
  if (!lpValue) return SetEnvironmentVariableW(name.c_str(), nullptr);
  return SetEnvironmentVariableW(name.c_str(), FromAnsi(lpValue).c_str());
}

DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize) {
  if (!lpSrc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return CopyExpanded(Expand(lpSrc), lpDst, nSize);
}

DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize) {
  if (!lpSrc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return CopyExpanded(ToAnsi(Expand(FromAnsi(lpSrc))), lpDst, nSize);
}

LPWCH WINAPI GetEnvironmentStringsW(void) {
  wstring block;
  for (const auto &v : environment::Snapshot()) block += v.name + u"=" + v.value + u'\0';
  if (block.empty()) block += u'\0';
  block += u'\0';
  auto *copy = static_cast<LPWCH>(HeapAlloc(GetProcessHeap(), 0, block.size() * sizeof(WCHAR)));
  if (copy) std::memcpy(copy, block.data(), block.size() * sizeof(WCHAR));
  return copy;
}

BOOL WINAPI FreeEnvironmentStringsW(LPWCH penv) { return HeapFree(GetProcessHeap(), 0, penv); }
