// The product's registry records: the ProductKey of each model and the uninstall entry.
#pragma once

#include "setup_text.h"

// Settings of the product.
extern const WCHAR kProductWebSite[];         // URLInfoAbout
extern const WCHAR kPublisherEnglish[];       // Publisher
extern const WCHAR kPublisherChinese[];       // Publisher on a Simplified Chinese Windows
extern const WCHAR kProductDisplayVersion[];  // DisplayVersion

// HKEY_LOCAL_MACHINE\Software\<model>: "Language", "Suffix", "IP", "IP TIME", "Printer",
// "Scanner", "Scantool", "Type" and the subkeys Printer, Scanner and Scantool; on 64-bit Windows
// "Language" and "Suffix" under SOFTWARE\Wow6432Node\<model> too. "IP" and "IP TIME" are stored
// without a terminating NUL (the byte count is twice the number of characters), the others with
// it. 0 when every value was written, 3 at the first step that failed (what came before stays).
int WriteProductKey(LPCWSTR model, LPCWSTR language, LPCWSTR suffix, LPCWSTR ip, LPCWSTR ipTime);
// HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\<model>. 0 or 3 as above.
int WriteUninstallEntry(LPCWSTR model);
// The uninstaller's path as the uninstall entry names it (no quotes, no arguments).
WideString UninstallerPath();
