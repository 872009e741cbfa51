// Key names and the registry views: which stored key a subkey argument names, for a 64-bit and
// a 32-bit caller. On a 64-bit machine the 32-bit view of HKLM\SOFTWARE lives under
// SOFTWARE\Wow6432Node, apart from the keys both views share; class keys of COM objects live under
// Classes\Wow6432Node. SYSTEM\CurrentControlSet is the stored SYSTEM\ControlSet001.
#include "registry.h"
#include "reg_text.h"
#include "winplat/bitness.h"

namespace winplat::reg {
namespace {

constexpr size_t kMaxKeyNameLength = 255;
const wstring kWow64Node = u"Wow6432Node";

// Keys of HKLM\SOFTWARE that the 32-bit and the 64-bit view share.
const std::vector<Path> &SharedSoftwareKeys() {
  static const std::vector<Path> keys = [] {
    static const char16_t *const names[] = {
        u"Microsoft\\COM3",
        u"Microsoft\\Cryptography\\Calais",
        u"Microsoft\\DFS",
        u"Microsoft\\Driver Signing",
        u"Microsoft\\EnterpriseCertificates",
        u"Microsoft\\EventSystem",
        u"Microsoft\\MSMQ",
        u"Microsoft\\Non-Driver Signing",
        u"Microsoft\\OLE",
        u"Microsoft\\RAS",
        u"Microsoft\\RPC",
        u"Microsoft\\SystemCertificates",
        u"Microsoft\\Transaction Server",
        u"Microsoft\\Windows\\CurrentVersion\\App Paths",
        u"Microsoft\\Windows\\CurrentVersion\\Control Panel\\Cursors\\Schemes",
        u"Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoplayHandlers",
        u"Microsoft\\Windows\\CurrentVersion\\Explorer\\DriveIcons",
        u"Microsoft\\Windows\\CurrentVersion\\Explorer\\KindMap",
        u"Microsoft\\Windows\\CurrentVersion\\Group Policy",
        u"Microsoft\\Windows\\CurrentVersion\\Policies",
        u"Microsoft\\Windows\\CurrentVersion\\PreviewHandlers",
        u"Microsoft\\Windows\\CurrentVersion\\Setup",
        u"Microsoft\\Windows\\CurrentVersion\\Telephony",
        u"Microsoft\\Windows NT\\CurrentVersion\\Console",
        u"Microsoft\\Windows NT\\CurrentVersion\\FontDpi",
        u"Microsoft\\Windows NT\\CurrentVersion\\FontLink",
        u"Microsoft\\Windows NT\\CurrentVersion\\FontMapper",
        u"Microsoft\\Windows NT\\CurrentVersion\\Fonts",
        u"Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes",
        u"Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options",
        u"Microsoft\\Windows NT\\CurrentVersion\\LanguagePack",
        u"Microsoft\\Windows NT\\CurrentVersion\\NetworkCards",
        u"Microsoft\\Windows NT\\CurrentVersion\\Perflib",
        u"Microsoft\\Windows NT\\CurrentVersion\\Ports",
        u"Microsoft\\Windows NT\\CurrentVersion\\Print",
        u"Microsoft\\Windows NT\\CurrentVersion\\ProfileList",
        u"Microsoft\\Windows NT\\CurrentVersion\\Time Zones",
        u"Policies",
        u"RegisteredApplications",
    };
    std::vector<Path> out;
    for (const char16_t *name : names) out.push_back(SplitPath(name));
    return out;
  }();
  return keys;
}

// Class keys that have a 32-bit copy under Classes\Wow6432Node.
bool IsRedirectedClassKey(wstring_view name) {
  for (const char16_t *key : {u"CLSID", u"DirectShow", u"Interface", u"Media Type", u"MediaFoundation"})
    if (EqualNoCase(name, key)) return true;
  return false;
}

bool StartsWith(const Path &path, const Path &prefix) {
  if (path.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (!EqualNoCase(path[i], prefix[i])) return false;
  return true;
}

void Append(Path *out, Path::const_iterator begin, Path::const_iterator end) { out->insert(out->end(), begin, end); }

// |path| below Software\Classes in the 32-bit view.
Path ClassesIn32BitView(Path path) {
  if (!path.empty() && EqualNoCase(path[0], kWow64Node)) path.erase(path.begin());
  if (!path.empty() && IsRedirectedClassKey(path[0])) path.insert(path.begin(), kWow64Node);
  return path;
}

Path MachineIn32BitView(const Path &path) {
  if (path.empty() || !EqualNoCase(path[0], u"SOFTWARE")) return path;
  Path rest(path.begin() + 1, path.end());
  if (!rest.empty() && EqualNoCase(rest[0], kWow64Node)) rest.erase(rest.begin());
  Path out = {path[0]};
  if (!rest.empty() && EqualNoCase(rest[0], u"Classes")) {
    out.push_back(rest[0]);
    Path classes = ClassesIn32BitView(Path(rest.begin() + 1, rest.end()));
    Append(&out, classes.begin(), classes.end());
    return out;
  }
  bool shared = false;
  for (const Path &key : SharedSoftwareKeys()) shared = shared || StartsWith(rest, key);
  if (!shared) out.push_back(kWow64Node);
  Append(&out, rest.begin(), rest.end());
  return out;
}

Path UserIn32BitView(const Path &path) {
  if (path.size() < 2 || !EqualNoCase(path[0], u"Software") || !EqualNoCase(path[1], u"Classes")) return path;
  Path out(path.begin(), path.begin() + 2);
  Path classes = ClassesIn32BitView(Path(path.begin() + 2, path.end()));
  Append(&out, classes.begin(), classes.end());
  return out;
}

Path InView(const HiveId &hive, Path path, bool view32) {
  if (hive.machine && path.size() >= 2 && EqualNoCase(path[0], u"SYSTEM") && EqualNoCase(path[1], u"CurrentControlSet"))
    path[1] = u"ControlSet001";
  if (!view32) return path;
  return hive.machine ? MachineIn32BitView(path) : UserIn32BitView(path);
}

}  // namespace

DWORD ParseSubKey(LPCWSTR subKey, Path *out) {
  out->clear();
  if (!subKey) return ERROR_SUCCESS;
  if (subKey[0] == u'\\') return ERROR_BAD_PATHNAME;
  *out = SplitPath(subKey);
  return ERROR_SUCCESS;
}

DWORD CheckNewKeyNames(const Path &path) {
  for (const wstring &name : path)
    if (name.size() > kMaxKeyNameLength || !regtext::IsWritableKeyName(name)) return ERROR_INVALID_PARAMETER;
  return ERROR_SUCCESS;
}

DWORD ChooseView(REGSAM sam, bool *view32) {
  if ((sam & KEY_WOW64_RES) == KEY_WOW64_RES) return ERROR_INVALID_PARAMETER;
  if (!MachineHas32BitView())
    *view32 = false;  // a 32-bit machine has one view; the flags change nothing
  else if (sam & KEY_WOW64_64KEY)
    *view32 = false;
  else if (sam & KEY_WOW64_32KEY)
    *view32 = true;
  else
    *view32 = ProcessIs32Bit();
  return ERROR_SUCCESS;
}

DWORD ResolveChild(const KeyRef &parent, const Path &sub, bool view32, KeyRef *child) {
  switch (parent.kind) {
    case KeyRef::Kind::Hive: {
      Path full = parent.path;
      Append(&full, sub.begin(), sub.end());
      *child = KeyRef{KeyRef::Kind::Hive, parent.hive, InView(parent.hive, std::move(full), view32)};
      return ERROR_SUCCESS;
    }
    case KeyRef::Kind::Users: {
      if (sub.empty()) {
        *child = parent;
        return ERROR_SUCCESS;
      }
      HiveId hive;
      if (!FindUserHive(sub[0], &hive)) return ERROR_FILE_NOT_FOUND;
      *child = KeyRef{KeyRef::Kind::Hive, hive, InView(hive, Path(sub.begin() + 1, sub.end()), view32)};
      return ERROR_SUCCESS;
    }
    case KeyRef::Kind::Classes: {
      Path full = parent.path;
      Append(&full, sub.begin(), sub.end());
      *child = KeyRef{KeyRef::Kind::Classes, {}, view32 ? ClassesIn32BitView(std::move(full)) : std::move(full)};
      return ERROR_SUCCESS;
    }
  }
  return ERROR_INVALID_HANDLE;
}

}  // namespace winplat::reg
