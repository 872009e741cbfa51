// ShellExecute's associations: HKEY_CLASSES_ROOT's extensions, classes, URL schemes and verbs.
#include <vector>

#include "shellexec_private.h"
#include "sysinfoapi.h"
#include "winplat/process.h"
#include "winreg.h"

namespace shellexec {
namespace {

// The default value of HKEY_CLASSES_ROOT\<key>, expanded when it is REG_EXPAND_SZ.
std::optional<wstring> ClassValue(const wstring &key) {
  HKEY hkey;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &hkey) != ERROR_SUCCESS) return std::nullopt;
  DWORD type = 0, size = 0;
  std::optional<wstring> value;
  if (RegQueryValueExW(hkey, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && size <= 65536) {
    std::vector<WCHAR> data(size / sizeof(WCHAR) + 1, 0);
    if (RegQueryValueExW(hkey, nullptr, nullptr, &type, reinterpret_cast<BYTE *>(data.data()), &size) == ERROR_SUCCESS) {
      value = wstring(data.data());
      if (type == REG_EXPAND_SZ) {
        std::vector<WCHAR> expanded(32768);
        DWORD n = ExpandEnvironmentStringsW(value->c_str(), expanded.data(), 32768);
        if (n && n <= 32768) value = wstring(expanded.data());
      }
    }
  }
  RegCloseKey(hkey);
  return value && !value->empty() ? value : std::nullopt;
}

std::optional<wstring> ClassCommand(const wstring &className, const wstring &verb) {
  wstring chosen = verb;
  if (chosen.empty()) chosen = ClassValue(className + u"\\shell").value_or(u"open");
  return ClassValue(className + u"\\shell\\" + chosen + u"\\command");
}

}  // namespace

std::optional<wstring> AssociatedCommand(const Target &target, const wstring &verb, const wstring *className) {
  if (className) return ClassCommand(*className, verb);
  if (target.url) return ClassCommand(target.path.substr(0, target.path.find(u':')), verb);
  if (target.folder) {
    if (auto command = ClassCommand(u"Directory", verb)) return command;
    return ClassCommand(u"Folder", verb);
  }
  size_t dot = target.path.find_last_of(u'.');
  size_t sep = target.path.find_last_of(u'\\');
  if (dot == wstring::npos || (sep != wstring::npos && dot < sep)) return std::nullopt;
  const wstring extension = target.path.substr(dot);
  if (auto progId = ClassValue(extension))
    if (auto command = ClassCommand(*progId, verb)) return command;
  return ClassCommand(extension, verb);
}

wstring SubstituteCommand(wstring_view command, const wstring &target, const wstring &parameters) {
  std::vector<wstring> single = winplat::SplitCommandLine(u"x " + parameters);
  wstring out;
  for (size_t i = 0; i < command.size(); ++i) {
    WCHAR c = command[i];
    if (c != u'%' || i + 1 == command.size()) {
      out += c;
      continue;
    }
    WCHAR code = command[++i];
    if (code == u'1' || code == u'l' || code == u'L') {
      out += target;
    } else if (code == u'*') {
      out += parameters;
    } else if (code >= u'2' && code <= u'9') {
      size_t index = static_cast<size_t>(code - u'1');
      if (index < single.size()) out += single[index];
    } else if (code == u'%') {
      out += u'%';
    }
    // Other codes (item lists, hot keys ...) have nothing to give here.
  }
  return out;
}

}  // namespace shellexec
