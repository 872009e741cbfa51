// Platform-internal mapping of Windows paths to host paths inside the machine root.
#pragma once

#include <string>

#include "../windef.h"
#include "text.h"

namespace winplat {

enum PathFlags : unsigned {
  kPathAllowWildcards = 1,  // '*' and '?' allowed in the last component (FindFirstFileW)
};

struct MappedPath {
  std::string host;  // host path; existing components spelled as on disk
  wstring full;      // normalised absolute Windows path ("C:\Users\me\a.txt")
};

// Returns ERROR_SUCCESS or the Win32 error the calling API reports:
// ERROR_PATH_NOT_FOUND (empty, too long, unknown drive), ERROR_INVALID_NAME (bad characters),
// ERROR_BAD_NETPATH (UNC), ERROR_ACCESS_DENIED (would leave the machine root).
DWORD MapWindowsPath(LPCWSTR path, MappedPath *out, unsigned flags = 0);

// Windows path for a host path inside the root; false when it lies outside.
bool HostToWindowsPath(const std::string &host, wstring *out);

// The process's current directory as a Windows path (with no trailing backslash unless a root).
wstring CurrentDirectory();
void SetCurrentDirectoryPath(const wstring &full);

}  // namespace winplat
