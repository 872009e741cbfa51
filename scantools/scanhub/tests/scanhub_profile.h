// The profile of an installed push-scan manager with the prefix TQ4K90 (or |prefix|), as the tests
// and the demo install it: C:\Windows\<prefix>.ini.
#pragma once

#include <string>

#include "windows.h"

namespace scanhubtest {

inline void WriteScanhubProfile(LPCWSTR pushTitle, const std::u16string &prefix = u"TQ4K90") {
  const std::u16string ini = u"C:\\Windows\\" + prefix + u".ini";
  WritePrivateProfileStringW(u"TWAIN", u"File Prefix", prefix.c_str(), ini.c_str());
  WritePrivateProfileStringW(u"TWAIN", u"Registry", (u"SOFTWARE\\" + prefix + u" Scanner").c_str(), ini.c_str());
  WritePrivateProfileStringW(u"TWAIN", u"Setting Folder", (u"\\" + prefix + u"\\").c_str(), ini.c_str());
  WritePrivateProfileStringW(u"TWAIN", u"Setting Path", (u"\\" + prefix + u"\\Scan\\").c_str(), ini.c_str());
  WritePrivateProfileStringW(u"English", u"Push UI Title", pushTitle, ini.c_str());
}

}  // namespace scanhubtest
