// The profile of an installed push-scan manager with the prefix TQ4K90, as the tests and the demo
// install it: C:\Windows\TQ4K90.ini.
#pragma once

#include "windows.h"

namespace scanhubtest {

inline void WriteScanhubProfile(LPCWSTR pushTitle) {
  const WCHAR ini[] = u"C:\\Windows\\TQ4K90.ini";
  WritePrivateProfileStringW(u"TWAIN", u"File Prefix", u"TQ4K90", ini);
  WritePrivateProfileStringW(u"TWAIN", u"Registry", u"SOFTWARE\\TQ4K90 Scanner", ini);
  WritePrivateProfileStringW(u"TWAIN", u"Setting Folder", u"\\TQ4K90\\", ini);
  WritePrivateProfileStringW(u"TWAIN", u"Setting Path", u"\\TQ4K90\\Scan\\", ini);
  WritePrivateProfileStringW(u"English", u"Push UI Title", pushTitle, ini);
}

}  // namespace scanhubtest
