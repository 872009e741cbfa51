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

// The language name of a system LANGID.
LPCWSTR LanguageNameForLangId(LANGID lang);
// The language to use: the "Language" value of HKLM "Software\<driver name>", else the system's.
const LanguageInfo &CurrentLanguage();
// The driver name the settings key is named after (process-wide).
void SetDriverName(LPCWSTR name);

// This module, set when it loads; null in a program that links the code directly.
void SetDriverModule(HMODULE module);
HMODULE DriverModule();

// A module in this module's folder, loaded for its resources; null when missing.
HMODULE LoadModuleBeside(LPCWSTR fileName);
// The language module beside this one, loaded for its resources; null when missing.
HMODULE LoadLanguageModule();
// The bitmap module: "TQ4K90Artpak.dll" beside this one, or the language module itself when the
// language reads right to left. Null when missing.
HMODULE LoadBitmapModule(HMODULE languageModule);

// The process's own load of the language module, made by the first sheet that needs it and kept
// until the process lets this module go; null when it cannot be loaded.
HMODULE SharedLanguageModule();
// The activation context of the shared language module's manifest (resource 2), created on first
// need; INVALID_HANDLE_VALUE when there is none.
HANDLE LanguageActCtx();
// At process detach: the activation context and the shared language module go.
void ReleaseSharedLanguage();

// String |id| of the language module beside this one into |buffer|; false (buffer emptied) when
// the module or the string is missing.
bool LoadLanguageString(UINT id, WCHAR *buffer, int cch);

}  // namespace driverui
