// Language resource module of the driver: its file name per language, and strings loaded from it.
#pragma once

#include "windows.h"

namespace driverui {

struct LanguageInfo {
  LPCWSTR dllName;  // "TQ4K90enus.dll"
  LPCWSTR helpFile;  // "\3\TQ4K90enus.chm"
  bool rightToLeft;
  bool decimalComma;
};
// The language module for a language name as the installer writes it (compared exactly).
const LanguageInfo &LanguageForName(LPCWSTR name);

// This module, set when it loads; null in a program that links the code directly.
void SetDriverModule(HMODULE module);
HMODULE DriverModule();

// String |id| of the language module beside this one into |buffer|; false (buffer emptied) when
// the module or the string is missing.
bool LoadLanguageString(UINT id, WCHAR *buffer, int cch);

}  // namespace driverui
