// GetPrivateProfileString/Int/Section and WritePrivateProfileString over INI files in the root.
#include <cstring>
#include <mutex>

#include "errhandlingapi.h"
#include "host_fs.h"
#include "host_profile_files.h"
#include "profile_private.h"
#include "profileapi.h"
#include "winplat/path.h"
#include "winplat/text.h"

namespace winplat {
namespace {

using profile::IniDocument;

std::mutex g_profileLock;  // one read-modify-write at a time within the process

// A bare file name means the Windows folder; NULL or empty means win.ini there.
DWORD MapIniPath(LPCWSTR fileName, MappedPath *out) {
  wstring name = fileName && *fileName ? wstring(fileName) : wstring(u"win.ini");
  bool bare = name.find_first_of(u"\\/") == wstring::npos && !(name.size() >= 2 && name[1] == u':');
  if (bare) name = u"C:\\Windows\\" + name;
  return MapWindowsPath(name.c_str(), out);
}

// The document of |fileName|; ERROR_SUCCESS, or the reason there is none (an empty document).
DWORD LoadDocument(LPCWSTR fileName, IniDocument *doc, MappedPath *mapped) {
  DWORD err = MapIniPath(fileName, mapped);
  if (err != ERROR_SUCCESS) {
    *doc = IniDocument::New();
    return err;
  }
  std::string bytes;
  if (host::IsDirectory(mapped->host) || !host::ReadWholeFile(mapped->host, &bytes)) {
    *doc = IniDocument::New();
    return ERROR_FILE_NOT_FOUND;
  }
  *doc = IniDocument::FromBytes(bytes);
  return ERROR_SUCCESS;
}

// What a read answers: one text, or a list of texts (section names, keys, entries).
struct Answer {
  bool isList = false;
  wstring text;
  std::vector<wstring> items;
};

wstring StripQuotes(wstring value) {
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

wstring TrimTrailingSpaces(LPCWSTR def) {
  wstring d = def ? wstring(def) : wstring();
  while (!d.empty() && d.back() == u' ') d.pop_back();
  return d;
}

Answer ReadString(LPCWSTR app, LPCWSTR key, LPCWSTR def, LPCWSTR fileName) {
  IniDocument doc = IniDocument::New();
  MappedPath mapped;
  DWORD err = LoadDocument(fileName, &doc, &mapped);
  Answer a;
  if (!app) {
    a.isList = true;
    a.items = doc.SectionNames();
  } else if (!key) {
    a.isList = true;
    if (auto entries = doc.Section(app))
      for (const auto &e : *entries) a.items.push_back(e.key);
  } else if (auto value = doc.Value(app, key); value && *value) {
    a.text = StripQuotes(**value);
    return a;
  } else {
    a.text = TrimTrailingSpaces(def);
    if (err == ERROR_SUCCESS) err = ERROR_FILE_NOT_FOUND;
  }
  if (err != ERROR_SUCCESS) SetLastError(err);
  return a;
}

// The copy rules of the profile calls: a text cut to size-1 characters; a list ended by two
// NULs and cut to size-2 characters; the characters written without the final NUL.
template <typename Char>
DWORD CopyAnswer(const std::basic_string<Char> &text, bool isList, Char *buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  if (!isList) {
    size_t n = text.size() < size ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n * sizeof(Char));
    buffer[n] = 0;
    return static_cast<DWORD>(n);
  }
  // |text| is the list with a NUL after each item.
  if (text.size() + 1 <= size) {
    std::memcpy(buffer, text.data(), text.size() * sizeof(Char));
    buffer[text.size()] = 0;
    if (text.empty() && size >= 2) buffer[1] = 0;
    return static_cast<DWORD>(text.size());
  }
  if (size < 2) {
    buffer[0] = 0;
    return 0;
  }
  std::memcpy(buffer, text.data(), (size - 2) * sizeof(Char));
  buffer[size - 2] = 0;
  buffer[size - 1] = 0;
  return size - 2;
}

template <typename Conv>
auto JoinList(const std::vector<wstring> &items, Conv conv) {
  decltype(conv(wstring())) out;
  for (const auto &item : items) {
    out += conv(item);
    out += typename decltype(out)::value_type(0);
  }
  return out;
}

bool HasLineBreak(LPCWSTR s) { return s && wstring_view(s).find_first_of(u"\r\n") != wstring_view::npos; }

BOOL WriteString(LPCWSTR app, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
  if (!app) {
    // All three NULL only asks to flush a cache, which this layer does not keep.
    if (key || value) SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (HasLineBreak(app) || HasLineBreak(key) || HasLineBreak(value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(g_profileLock);
  IniDocument doc = IniDocument::New();
  MappedPath mapped;
  DWORD err = LoadDocument(fileName, &doc, &mapped);
  if (err != ERROR_SUCCESS && err != ERROR_FILE_NOT_FOUND) {
    SetLastError(err);
    return FALSE;
  }
  if (!key)
    doc.DeleteSection(app);
  else if (!value)
    doc.DeleteKey(app, key);
  else
    doc.SetValue(app, key, value);
  if (!host::ParentFolderExists(mapped.host)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (host::IsReadOnlyFile(mapped.host) || host::IsDirectory(mapped.host) ||
      !host::WriteFileAtomic(mapped.host, doc.ToBytes())) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

std::vector<wstring> SectionEntries(LPCWSTR app, LPCWSTR fileName) {
  IniDocument doc = IniDocument::New();
  MappedPath mapped;
  DWORD err = LoadDocument(fileName, &doc, &mapped);
  std::vector<wstring> items;
  auto entries = app ? doc.Section(app) : std::nullopt;
  if (!entries) {
    SetLastError(err != ERROR_SUCCESS ? err : ERROR_FILE_NOT_FOUND);
    return items;
  }
  for (const auto &e : *entries) items.push_back(e.value ? e.key + u"=" + *e.value : e.key);
  return items;
}

// RtlUnicodeStringToInteger with base 0: blanks, a sign, then "0x", "0o" or "0b" for hex, octal
// or binary; the digits up to the first that does not belong; wraps as 32-bit arithmetic.
UINT ParseProfileInt(const wstring &s) {
  size_t i = 0;
  while (i < s.size() && s[i] <= u' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  unsigned base = 10;
  if (i + 1 < s.size() && s[i] == u'0') {
    WCHAR p = s[i + 1];
    if (p == u'x' || p == u'X') base = 16;
    if (p == u'o' || p == u'O') base = 8;
    if (p == u'b' || p == u'B') base = 2;
    if (base != 10) i += 2;
  }
  uint32_t v = 0;
  for (; i < s.size(); ++i) {
    WCHAR c = s[i];
    unsigned d = 99;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
    if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
    if (d >= base) break;
    v = v * base + d;
  }
  return negative ? 0u - v : v;
}

UINT ReadInt(LPCWSTR app, LPCWSTR key, INT def, LPCWSTR fileName) {
  if (!app || !key) return static_cast<UINT>(def);
  Answer a = ReadString(app, key, u"", fileName);
  if (a.text.empty()) return static_cast<UINT>(def);
  return ParseProfileInt(a.text);
}

wstring Wide(LPCSTR s) { return FromAnsi(s); }
// NULL stays NULL across the ANSI forms.
struct WideArg {
  explicit WideArg(LPCSTR s) : present(s != nullptr), text(s ? Wide(s) : wstring()) {}
  LPCWSTR get() const { return present ? text.c_str() : nullptr; }
  bool present;
  wstring text;
};

}  // namespace
}  // namespace winplat

using namespace winplat;

DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                      LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  Answer a = ReadString(lpAppName, lpKeyName, lpDefault, lpFileName);
  if (!a.isList) return CopyAnswer(a.text, false, lpReturnedString, nSize);
  return CopyAnswer(JoinList(a.items, [](const wstring &s) { return s; }), true, lpReturnedString, nSize);
}

DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                      DWORD nSize, LPCSTR lpFileName) {
  WideArg app(lpAppName), key(lpKeyName), def(lpDefault), file(lpFileName);
  Answer a = ReadString(app.get(), key.get(), def.get(), file.get());
  if (!a.isList) return CopyAnswer(ToAnsi(a.text), false, lpReturnedString, nSize);
  return CopyAnswer(JoinList(a.items, [](const wstring &s) { return ToAnsi(s); }), true, lpReturnedString, nSize);
}

UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
  return ReadInt(lpAppName, lpKeyName, nDefault, lpFileName);
}

UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
  WideArg app(lpAppName), key(lpKeyName), file(lpFileName);
  return ReadInt(app.get(), key.get(), nDefault, file.get());
}

DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  return CopyAnswer(JoinList(SectionEntries(lpAppName, lpFileName), [](const wstring &s) { return s; }), true,
                    lpReturnedString, nSize);
}

BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName) {
  return WriteString(lpAppName, lpKeyName, lpString, lpFileName);
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
  WideArg app(lpAppName), key(lpKeyName), value(lpString), file(lpFileName);
  return WriteString(app.get(), key.get(), value.get(), file.get());
}
