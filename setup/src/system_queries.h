// The system queries of the installer's services: its own folders, 64-bit Windows and the
// installer's language name of the Windows user interface.
#pragma once

#include "setup_text.h"

// The running program's folder without a trailing backslash; empty when its name cannot be read.
WideString RunningProgramFolder();
// The system folder (GetSystemDirectoryW); empty when it cannot be read.
WideString SystemFolder();
// True when GetNativeSystemInfo (looked up in kernel32.dll) reports an AMD64 or IA64 processor.
bool Is64BitWindows();
// The language name of GetUserDefaultUILanguage ("English" for every LANGID not in the table).
void GetUiLanguageName(WCHAR (&out)[128]);
// The same for a given LANGID.
LPCWSTR LanguageNameOfLangId(LANGID langId);
