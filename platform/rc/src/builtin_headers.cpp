// The Windows header names a resource script may include, and the platform headers that stand
// for them: the compiler reads their #define lines, so a script sees the same constants as code.
#include <cctype>
#include <string>
#include <vector>

#include "preprocessor.h"

#ifndef WINRC_SYSTEM_INCLUDE
#error "WINRC_SYSTEM_INCLUDE names the platform's include folder"
#endif

namespace winrc {

std::string DefaultSystemIncludeDir() { return WINRC_SYSTEM_INCLUDE; }

bool FindSystemHeader(const std::string &name, std::vector<std::string> *files) {
  std::string base = name.substr(name.find_last_of("/\\") + 1);
  for (char &c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Entry {
    const char *name;
    std::vector<std::string> files;
  };
  // afxres.rc and its siblings carry the framework's own standard resources, which the
  // framework here provides itself; including them adds nothing.
  static const Entry kHeaders[] = {
      {"windows.h", {"windows.h", "commctrl.h", "prsht.h"}},
      {"winres.h", {"windows.h", "commctrl.h", "prsht.h"}},
      {"winresrc.h", {"windows.h", "commctrl.h", "prsht.h"}},
      {"afxres.h", {"windows.h", "commctrl.h", "prsht.h", "afxres.h"}},
      {"winuser.h", {"windows.h"}},
      {"winuser.rh", {"windows.h"}},
      {"winbase.h", {"windows.h"}},
      {"windef.h", {"windows.h"}},
      {"wingdi.h", {"windows.h"}},
      {"winnt.h", {"windows.h"}},
      {"winnt.rh", {"windows.h"}},
      {"winver.h", {"windows.h"}},
      {"verrsrc.h", {"windows.h"}},
      {"commctrl.h", {"commctrl.h"}},
      {"commctrl.rh", {"commctrl.h"}},
      {"prsht.h", {"prsht.h"}},
      {"dlgs.h", {}},
      {"richedit.h", {}},
      {"afxres.rc", {}},
      {"afxprint.rc", {}},
      {"afxolecl.rc", {}},
      {"afxolesv.rc", {}},
      {"afxctl.rc", {}},
      {"afxdb.rc", {}},
  };
  for (const Entry &e : kHeaders)
    if (base == e.name) {
      *files = e.files;
      return true;
    }
  return false;
}

}  // namespace winrc
