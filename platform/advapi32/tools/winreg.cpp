// winreg: reads and changes the registry of the machine root named by WINROOT.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "reg_text.h"
#include "winreg.h"
#include "winplat/root.h"

using winplat::FromUtf8;
using winplat::ToUtf8;
using winplat::wstring;

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: winreg [/reg:32|/reg:64] COMMAND ...\n"
               "  query KEY [VALUE]          print the key's values and subkeys, or one value\n"
               "  set KEY VALUE TYPE DATA    set a value; the key is created when missing\n"
               "  delete KEY [VALUE]         delete a value, or the key with everything below it\n"
               "  export KEY FILE            write the key and everything below it to FILE (- : stdout)\n"
               "  import FILE                apply FILE (- : stdin) to the registry\n"
               "KEY is ROOT\\path, ROOT one of HKLM, HKCU, HKCR, HKU or their long names\n"
               "(HKEY_LOCAL_MACHINE ...). VALUE \"\" is the key's default value. /reg:32 and /reg:64\n"
               "choose the 32-bit or 64-bit registry view.\n"
               "TYPE is REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD, REG_BINARY, REG_NONE\n"
               "or a number. DATA: text for the string types, stored with its NUL (REG_MULTI_SZ:\n"
               "strings separated by \\0); a number (decimal or 0x hex) for REG_DWORD and REG_QWORD;\n"
               "hex bytes (01,02,ff) for the other types; hex:01,02,... gives exact bytes for any\n"
               "type (for example a REG_SZ without its NUL).\n"
               "Files are in the text format of the hive files of $%s/registry:\n"
               "  Windows Registry Editor Version 5.00\n"
               "  [HKEY_LOCAL_MACHINE\\SOFTWARE\\Model]\n"
               "  \"Language\"=\"English\"          REG_SZ with its NUL\n"
               "  \"IP\"=str(1):\"10.0.0.7\"        a string type holding exactly this text (no NUL)\n"
               "  \"List\"=str(7):\"a\\0b\\0\\0\"      REG_MULTI_SZ\n"
               "  \"Flags\"=dword:0000000f        REG_DWORD\n"
               "  \"Blob\"=hex:01,02,ff           REG_BINARY; hex(N): any type N (hex) as bytes\n"
               "  @=\"text\"                      the default value\n"
               "Quoted text escapes \\\\ \\\" \\0 \\n \\r \\uXXXX. On import [-KEY] deletes a key tree\n"
               "and \"name\"=- a value. Files of the familiar .reg format (version 5.00) import as well.\n",
               winplat::kRootEnvVar);
  return 2;
}

std::string ErrorText(LSTATUS err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND: return "not found";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_INVALID_PARAMETER: return "invalid parameter";
    case ERROR_BAD_PATHNAME: return "bad key path";
    case ERROR_REGISTRY_CORRUPT: return "the hive file is damaged";
    case ERROR_REGISTRY_IO_FAILED: return "the hive file cannot be read or written";
    default: return "error " + std::to_string(err);
  }
}

int Fail(const std::string &what, LSTATUS err) {
  std::fprintf(stderr, "winreg: %s: %s\n", what.c_str(), ErrorText(err).c_str());
  return 1;
}

int FailText(const std::string &message) {
  std::fprintf(stderr, "winreg: %s\n", message.c_str());
  return 1;
}

REGSAM g_view = 0;  // KEY_WOW64_32KEY or KEY_WOW64_64KEY from the command line

struct KeyName {
  HKEY root = nullptr;
  wstring rootName;  // long form, e.g. "HKEY_LOCAL_MACHINE"
  wstring sub;       // below the root, no leading backslash
  wstring Full() const { return sub.empty() ? rootName : rootName + u"\\" + sub; }
};

bool ParseKeyName(const wstring &text, KeyName *out) {
  static const struct {
    const char16_t *shortName, *longName;
    HKEY key;
  } roots[] = {
      {u"HKLM", u"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
      {u"HKCU", u"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
      {u"HKCR", u"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
      {u"HKU", u"HKEY_USERS", HKEY_USERS},
  };
  size_t slash = text.find(u'\\');
  wstring first = text.substr(0, slash);
  for (const auto &r : roots) {
    if (winplat::EqualNoCase(first, r.shortName) || winplat::EqualNoCase(first, r.longName)) {
      out->root = r.key;
      out->rootName = r.longName;
      out->sub = slash == wstring::npos ? wstring() : text.substr(slash + 1);
      while (!out->sub.empty() && out->sub.back() == u'\\') out->sub.pop_back();
      return true;
    }
  }
  return false;
}

bool ParseKeyArg(const char *arg, KeyName *out) {
  if (ParseKeyName(FromUtf8(arg), out)) return true;
  std::fprintf(stderr, "winreg: %s is not a key: it must begin with HKLM, HKCU, HKCR or HKU\n", arg);
  return false;
}

class Key {
 public:
  ~Key() {
    if (h_) RegCloseKey(h_);
  }
  LSTATUS Open(const KeyName &name, REGSAM sam) {
    return RegOpenKeyExW(name.root, name.sub.empty() ? nullptr : name.sub.c_str(), 0, sam | g_view, &h_);
  }
  LSTATUS Create(const KeyName &name) {
    return RegCreateKeyExW(name.root, name.sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | g_view, nullptr, &h_,
                           nullptr);
  }
  HKEY get() const { return h_; }

 private:
  HKEY h_ = nullptr;
};

// Writes the key's values, then (with |recurse|) every subkey below it, or else the subkeys'
// own key lines.
LSTATUS WriteKey(HKEY key, const wstring &fullName, bool recurse, std::string *out) {
  DWORD subkeys = 0, values = 0, maxSubkey = 0, maxName = 0, maxData = 0;
  LSTATUS err = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &maxSubkey, nullptr, &values, &maxName,
                                 &maxData, nullptr, nullptr);
  if (err) return err;
  *out += winplat::regtext::FormatKeyLine(fullName);
  std::vector<WCHAR> name(maxName + 1);
  std::vector<BYTE> data(maxData + 1);
  for (DWORD i = 0;; ++i) {
    DWORD cchName = static_cast<DWORD>(name.size()), cbData = static_cast<DWORD>(data.size()), type = 0;
    err = RegEnumValueW(key, i, name.data(), &cchName, nullptr, &type, data.data(), &cbData);
    if (err == ERROR_NO_MORE_ITEMS) break;
    if (err) return err;
    *out += winplat::regtext::FormatValueLine(winplat::wstring_view(name.data(), cchName), type, data.data(), cbData);
  }
  std::vector<wstring> names;
  std::vector<WCHAR> subName(maxSubkey + 1);
  for (DWORD i = 0;; ++i) {
    DWORD cch = static_cast<DWORD>(subName.size());
    err = RegEnumKeyExW(key, i, subName.data(), &cch, nullptr, nullptr, nullptr, nullptr);
    if (err == ERROR_NO_MORE_ITEMS) break;
    if (err) return err;
    names.emplace_back(subName.data(), cch);
  }
  for (const wstring &sub : names) {
    wstring childName = fullName + u"\\" + sub;
    if (!recurse) {
      *out += winplat::regtext::FormatKeyLine(childName);
      continue;
    }
    HKEY child;
    if ((err = RegOpenKeyExW(key, sub.c_str(), 0, KEY_READ | g_view, &child))) return err;
    *out += "\n";
    err = WriteKey(child, childName, true, out);
    RegCloseKey(child);
    if (err) return err;
  }
  return ERROR_SUCCESS;
}

int Query(const KeyName &name, const char *valueArg) {
  Key key;
  if (LSTATUS err = key.Open(name, KEY_READ)) return Fail(ToUtf8(name.Full()), err);
  std::string out;
  if (!valueArg) {
    if (LSTATUS err = WriteKey(key.get(), name.Full(), false, &out)) return Fail(ToUtf8(name.Full()), err);
  } else {
    wstring value = FromUtf8(valueArg);
    DWORD type = 0, size = 0;
    LSTATUS err = RegQueryValueExW(key.get(), value.c_str(), nullptr, &type, nullptr, &size);
    std::vector<BYTE> data(size + 1);
    if (!err) err = RegQueryValueExW(key.get(), value.c_str(), nullptr, &type, data.data(), &size);
    if (err) return Fail(ToUtf8(name.Full()) + " value \"" + valueArg + "\"", err);
    out = winplat::regtext::FormatValueLine(value, type, data.data(), size);
  }
  std::fputs(out.c_str(), stdout);
  return 0;
}

bool ParseHexBytes(const std::string &text, std::vector<BYTE> *out) {
  std::string digits;
  for (char c : text) {
    if (c == ',' || c == ' ') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    digits += c;
  }
  if (digits.size() % 2) return false;
  for (size_t i = 0; i < digits.size(); i += 2)
    out->push_back(static_cast<BYTE>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  return true;
}

void AppendText(const wstring &text, std::vector<BYTE> *out) {
  for (WCHAR c : text) {
    out->push_back(static_cast<BYTE>(c & 0xFF));
    out->push_back(static_cast<BYTE>(c >> 8));
  }
}

bool ParseNumber(const std::string &text, uint64_t max, uint64_t *out) {
  if (text.empty() || text[0] == '-') return false;
  errno = 0;
  char *end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (errno || *end || v > max) return false;
  *out = v;
  return true;
}

bool ParseType(const std::string &text, DWORD *type) {
  static const struct {
    const char *name;
    DWORD type;
  } types[] = {{"REG_NONE", REG_NONE},         {"REG_SZ", REG_SZ},       {"REG_EXPAND_SZ", REG_EXPAND_SZ},
               {"REG_BINARY", REG_BINARY},     {"REG_DWORD", REG_DWORD}, {"REG_DWORD_BIG_ENDIAN", REG_DWORD_BIG_ENDIAN},
               {"REG_MULTI_SZ", REG_MULTI_SZ}, {"REG_QWORD", REG_QWORD}};
  for (const auto &t : types) {
    if (winplat::EqualNoCase(FromUtf8(text), FromUtf8(t.name))) {
      *type = t.type;
      return true;
    }
  }
  uint64_t v;
  if (!ParseNumber(text, 0xFFFFFFFFu, &v)) return false;
  *type = static_cast<DWORD>(v);
  return true;
}

bool ParseData(DWORD type, const std::string &text, std::vector<BYTE> *out) {
  if (text.compare(0, 4, "hex:") == 0) return ParseHexBytes(text.substr(4), out);
  uint64_t v;
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      AppendText(FromUtf8(text) + u'\0', out);
      return true;
    case REG_MULTI_SZ: {
      size_t start = 0;
      for (;;) {
        size_t sep = text.find("\\0", start);
        AppendText(FromUtf8(text.substr(start, sep == std::string::npos ? std::string::npos : sep - start)) + u'\0', out);
        if (sep == std::string::npos) break;
        start = sep + 2;
      }
      if (!text.empty()) AppendText(wstring(1, u'\0'), out);
      return true;
    }
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN:
    case REG_QWORD: {
      bool qword = type == REG_QWORD;
      if (!ParseNumber(text, qword ? ~0ull : 0xFFFFFFFFull, &v)) return false;
      for (int i = 0; i < (qword ? 8 : 4); ++i) {
        int shift = type == REG_DWORD_BIG_ENDIAN ? 8 * (3 - i) : 8 * i;
        out->push_back(static_cast<BYTE>(v >> shift));
      }
      return true;
    }
    default:
      return ParseHexBytes(text, out);
  }
}

int Set(const KeyName &name, const char *valueArg, const char *typeArg, const char *dataArg) {
  DWORD type;
  std::vector<BYTE> data;
  if (!ParseType(typeArg, &type)) return FailText(std::string("unknown type ") + typeArg);
  if (!ParseData(type, dataArg, &data)) return FailText(std::string("data \"") + dataArg + "\" does not fit " + typeArg);
  Key key;
  if (LSTATUS err = key.Create(name)) return Fail(ToUtf8(name.Full()), err);
  wstring value = FromUtf8(valueArg);
  if (LSTATUS err = RegSetValueExW(key.get(), value.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size())))
    return Fail(ToUtf8(name.Full()) + " value \"" + valueArg + "\"", err);
  return 0;
}

int Delete(const KeyName &name, const char *valueArg) {
  if (valueArg) {
    Key key;
    if (LSTATUS err = key.Open(name, KEY_SET_VALUE)) return Fail(ToUtf8(name.Full()), err);
    if (LSTATUS err = RegDeleteValueW(key.get(), FromUtf8(valueArg).c_str()))
      return Fail(ToUtf8(name.Full()) + " value \"" + valueArg + "\"", err);
    return 0;
  }
  if (name.sub.empty()) return Fail(ToUtf8(name.Full()), ERROR_ACCESS_DENIED);
  HKEY key;
  if (LSTATUS err = RegOpenKeyExW(name.root, nullptr, 0, KEY_ALL_ACCESS | g_view, &key)) return Fail(ToUtf8(name.Full()), err);
  LSTATUS err = RegDeleteTreeW(key, name.sub.c_str());
  RegCloseKey(key);
  return err ? Fail(ToUtf8(name.Full()), err) : 0;
}

int Export(const KeyName &name, const std::string &file) {
  Key key;
  if (LSTATUS err = key.Open(name, KEY_READ)) return Fail(ToUtf8(name.Full()), err);
  std::string out = std::string(winplat::regtext::kHeader) + "\n\n";
  if (LSTATUS err = WriteKey(key.get(), name.Full(), true, &out)) return Fail(ToUtf8(name.Full()), err);
  if (file == "-") {
    std::fputs(out.c_str(), stdout);
    return 0;
  }
  std::ofstream f(file, std::ios::binary);
  if (!(f << out) || !f.flush()) return FailText("cannot write " + file);
  return 0;
}

int Import(const std::string &file) {
  std::string text;
  if (file == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream f(file, std::ios::binary);
    if (!f) return FailText("cannot read " + file);
    text.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  winplat::regtext::ParseResult parsed = winplat::regtext::Parse(text);
  if (!parsed.ok) return FailText(file + " line " + std::to_string(parsed.errorLine) + ": " + parsed.error);
  for (const auto &textKey : parsed.keys) {
    KeyName name;
    std::string where = ToUtf8(textKey.path);
    if (!ParseKeyName(textKey.path, &name)) return FailText(file + ": " + where + " is not a key");
    if (textKey.remove) {
      LSTATUS err = name.sub.empty() ? ERROR_ACCESS_DENIED : RegDeleteTreeW(name.root, name.sub.c_str());
      if (err && err != ERROR_FILE_NOT_FOUND) return Fail(where, err);
      continue;
    }
    Key key;
    if (LSTATUS err = key.Create(name)) return Fail(where, err);
    for (const auto &v : textKey.values) {
      LSTATUS err = v.remove ? RegDeleteValueW(key.get(), v.name.c_str())
                             : RegSetValueExW(key.get(), v.name.c_str(), 0, v.type, v.data.data(),
                                              static_cast<DWORD>(v.data.size()));
      if (err && !(v.remove && err == ERROR_FILE_NOT_FOUND)) return Fail(where + " value \"" + ToUtf8(v.name) + "\"", err);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<const char *> args(argv + 1, argv + argc);
  while (!args.empty() && (std::string(args[0]) == "/reg:32" || std::string(args[0]) == "/reg:64")) {
    g_view = std::string(args[0]) == "/reg:32" ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
    args.erase(args.begin());
  }
  if (args.empty()) return Usage();
  std::string cmd = args[0];
  size_t n = args.size();
  KeyName key;
  if (cmd == "import" && n == 2) return Import(args[1]);
  if (n < 2 || !(cmd == "query" || cmd == "set" || cmd == "delete" || cmd == "export")) return Usage();
  if (!ParseKeyArg(args[1], &key)) return 2;
  if (cmd == "query" && (n == 2 || n == 3)) return Query(key, n == 3 ? args[2] : nullptr);
  if (cmd == "set" && n == 5) return Set(key, args[2], args[3], args[4]);
  if (cmd == "delete" && (n == 2 || n == 3)) return Delete(key, n == 3 ? args[2] : nullptr);
  if (cmd == "export" && n == 3) return Export(key, args[2]);
  return Usage();
}
