// The process's Windows environment block: made from the machine root or handed over by the parent.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "environment_private.h"
#include "machine_settings.h"
#include "winnls.h"
#include "winplat/environment.h"
#include "winplat/process.h"
#include "winplat/root.h"

extern char **environ;

namespace winplat {
namespace environment {
namespace {

std::mutex g_lock;
bool g_made = false;
std::vector<Variable> g_block;

// Splits "name=value" (a leading '=' belongs to the name, as in "=C:=C:\"); false without '='.
bool SplitEntry(wstring_view entry, Variable *out) {
  size_t eq = entry.find(u'=', 1);
  if (entry.empty() || eq == wstring_view::npos) return false;
  out->name = wstring(entry.substr(0, eq));
  out->value = wstring(entry.substr(eq + 1));
  return true;
}

std::vector<Variable> ParseBlock(const wstring &block) {
  std::vector<Variable> vars;
  size_t pos = 0;
  while (pos < block.size() && block[pos] != 0) {
    size_t end = block.find(u'\0', pos);
    if (end == wstring::npos) end = block.size();
    Variable v;
    if (SplitEntry(wstring_view(block).substr(pos, end - pos), &v)) vars.push_back(std::move(v));
    pos = end + 1;
  }
  return vars;
}

std::vector<Variable>::iterator Find(std::vector<Variable> &vars, wstring_view name) {
  for (auto it = vars.begin(); it != vars.end(); ++it)
    if (EqualNoCase(it->name, name)) return it;
  return vars.end();
}

void SetIn(std::vector<Variable> &vars, wstring_view name, const std::optional<wstring> &value) {
  auto it = Find(vars, name);
  if (it != vars.end()) {
    if (value)
      *it = Variable{wstring(name), *value};
    else
      vars.erase(it);
    return;
  }
  if (!value) return;
  // New variables go to their place in case-insensitive order, as Windows keeps the block.
  auto pos = vars.begin();
  while (pos != vars.end() && CompareNoCase(pos->name, name) < 0) ++pos;
  vars.insert(pos, Variable{wstring(name), *value});
}

std::vector<Variable> InitialBlock() {
  if (const char *handed = std::getenv(kEnvironmentHostVar)) {
    wstring block;
    if (DecodeEnvironmentBlock(handed, &block)) return ParseBlock(block);
  }
  std::vector<Variable> vars = DefaultVariables();
  const size_t prefix = std::strlen(kEnvironmentHostPrefix);
  for (char **e = environ; e && *e; ++e) {
    if (std::strncmp(*e, kEnvironmentHostPrefix, prefix) != 0) continue;
    Variable v;
    if (SplitEntry(FromUtf8(*e + prefix), &v)) SetIn(vars, v.name, v.value);
  }
  return vars;
}

void MakeLocked() {
  if (!g_made) {
    g_block = InitialBlock();
    g_made = true;
  }
}

}  // namespace

std::optional<wstring> Get(wstring_view name) {
  std::lock_guard<std::mutex> lock(g_lock);
  MakeLocked();
  auto it = Find(g_block, name);
  if (it == g_block.end()) return std::nullopt;
  return it->value;
}

void Set(wstring_view name, const std::optional<wstring> &value) {
  std::lock_guard<std::mutex> lock(g_lock);
  MakeLocked();
  SetIn(g_block, name, value);
}

std::vector<Variable> Snapshot() {
  std::lock_guard<std::mutex> lock(g_lock);
  MakeLocked();
  return g_block;
}

std::vector<Variable> DefaultVariables() {
  const wstring user = CurrentUserName();
  wstring computer = Upcase(FromUtf8(RootSetting("ComputerName")));
  if (computer.size() > 15) computer.resize(15);
  const bool x64 = MachineIs64Bit();
  const bool wow64 = x64 && ProcessIs32Bit();
  const wstring profile = u"C:\\Users\\" + user;
  const wstring programFiles = u"C:\\Program Files";
  const wstring programFilesX86 = u"C:\\Program Files (x86)";
  // A 32-bit process on a 64-bit machine sees the x86 folders as its Program Files.
  const wstring ownProgramFiles = wow64 ? programFilesX86 : programFiles;

  std::vector<Variable> vars = {
      {u"ALLUSERSPROFILE", u"C:\\ProgramData"},
      {u"APPDATA", profile + u"\\AppData\\Roaming"},
      {u"CommonProgramFiles", ownProgramFiles + u"\\Common Files"},
      {u"COMPUTERNAME", computer},
      {u"ComSpec", u"C:\\Windows\\system32\\cmd.exe"},
      {u"HOMEDRIVE", u"C:"},
      {u"HOMEPATH", u"\\Users\\" + user},
      {u"LOCALAPPDATA", profile + u"\\AppData\\Local"},
      {u"NUMBER_OF_PROCESSORS", FromUtf8(std::to_string(MachineProcessorCount()))},
      {u"OS", u"Windows_NT"},
      {u"Path", u"C:\\Windows\\system32;C:\\Windows;C:\\Windows\\System32\\Wbem"},
      {u"PATHEXT", u".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC"},
      {u"PROCESSOR_ARCHITECTURE", x64 && !wow64 ? u"AMD64" : u"x86"},
      {u"ProgramData", u"C:\\ProgramData"},
      {u"ProgramFiles", ownProgramFiles},
      {u"PUBLIC", u"C:\\Users\\Public"},
      {u"SystemDrive", u"C:"},
      {u"SystemRoot", u"C:\\Windows"},
      {u"TEMP", profile + u"\\AppData\\Local\\Temp"},
      {u"TMP", profile + u"\\AppData\\Local\\Temp"},
      {u"USERDOMAIN", computer},
      {u"USERNAME", user},
      {u"USERPROFILE", profile},
      {u"windir", u"C:\\Windows"},
  };
  if (x64) {
    SetIn(vars, u"ProgramFiles(x86)", programFilesX86);
    SetIn(vars, u"CommonProgramFiles(x86)", programFilesX86 + u"\\Common Files");
    SetIn(vars, u"ProgramW6432", programFiles);
    SetIn(vars, u"CommonProgramW6432", programFiles + u"\\Common Files");
  }
  if (wow64) SetIn(vars, u"PROCESSOR_ARCHITEW6432", u"AMD64");
  return vars;
}

}  // namespace environment

namespace {

// '%' and control characters are written as %XX; entries are separated by '\n'.
void AppendEscaped(std::string *out, const std::string &utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : utf8) {
    if (c == '%' || c < 0x20) {
      *out += '%';
      *out += kHex[c >> 4];
      *out += kHex[c & 15];
    } else {
      *out += static_cast<char>(c);
    }
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

template <typename Char>
size_t EntryLength(const Char *p) {
  size_t n = 0;
  while (p[n]) ++n;
  return n;
}

}  // namespace

std::string EncodeEnvironmentBlock(const void *block, bool unicode) {
  std::vector<wstring> entries;
  if (!block) {
    for (const auto &v : environment::Snapshot()) entries.push_back(v.name + u"=" + v.value);
  } else if (unicode) {
    for (const WCHAR *p = static_cast<const WCHAR *>(block); *p; p += EntryLength(p) + 1)
      entries.emplace_back(p, EntryLength(p));
  } else {
    for (const char *p = static_cast<const char *>(block); *p; p += EntryLength(p) + 1)
      entries.push_back(FromAnsi(std::string_view(p, EntryLength(p))));
  }
  std::string out;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i) out += '\n';
    AppendEscaped(&out, ToUtf8(entries[i]));
  }
  return out;
}

bool DecodeEnvironmentBlock(std::string_view encoded, wstring *block) {
  std::string utf8;
  wstring out;
  auto flush = [&] {
    if (!utf8.empty()) out += FromUtf8(utf8) + u'\0';
    utf8.clear();
  };
  for (size_t i = 0; i < encoded.size(); ++i) {
    char c = encoded[i];
    if (c == '\n') {
      flush();
    } else if (c == '%') {
      if (i + 2 >= encoded.size()) return false;
      int hi = HexValue(encoded[i + 1]), lo = HexValue(encoded[i + 2]);
      if (hi < 0 || lo < 0) return false;
      char decoded = static_cast<char>(hi * 16 + lo);
      if (decoded == '\0') return false;
      utf8 += decoded;
      i += 2;
    } else {
      utf8 += c;
    }
  }
  flush();
  out += u'\0';
  *block = std::move(out);
  return true;
}

}  // namespace winplat
