// The push-scan manager's paths (own folder, profile INI, libraries, settings file, save folder)
// and its language.
#pragma once

#include "windows.h"

// Set when the profile's [TWAIN] "File Prefix" is "zvr8N20": push commands are 8 bytes long.
extern BOOL g_bIsPlatformC;

// The module path the helpers start from; the process's own module unless set (tests, or a
// program that knows better).
void SetScanhubModulePath(LPCWSTR modulePath);

// All paths hold MAX_PATH characters; each returns FALSE (and an empty path) when the path does
// not fit.
BOOL GetOwnFolder(LPWSTR out);
BOOL GetIniFilePath(LPWSTR out);
// A [TWAIN] value of the profile INI (empty default, at most MAX_PATH characters).
DWORD GetProfileText(LPCWSTR key, LPWSTR out, DWORD cch);
BOOL GetResourceDllPath(LPWSTR out);
BOOL GetLLDPath(LPWSTR out);
BOOL GetBtnlinkDllPath(LPWSTR out);
BOOL GetHelpFilePath(LPWSTR out);
// Creates the two settings folders under the application-data folder as needed; FALSE when the
// application-data folder is unknown.
BOOL GetScanhubSettingsPath(LPWSTR out);
BOOL GetDefaultSaveFolder(LPWSTR out);

// The language code of the library and help file ("zhcn", "enus", ...); remembers the index.
LPCWSTR GetLanguageCode();
// The profile section of the remembered language ("English", "Danish", ...).
LPCWSTR GetLanguageName();
int GetLanguageIndex();
const char *GetProducerName();
