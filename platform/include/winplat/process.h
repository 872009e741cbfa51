// Platform-internal process helpers: Windows command-line splitting and quoting, sessions, and
// the identity of a named pipe's client.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../windef.h"
#include "text.h"

namespace winplat {

// Splits a command line as CommandLineToArgvW does: the program name ends at the first blank or
// tab unless quoted (no escapes in it); in the arguments 2n backslashes before a quote give n
// backslashes and a quote that toggles quoting, 2n+1 give n backslashes and a literal quote,
// other backslashes are literal, and "" inside quotes gives a literal quote and ends the quoting.
std::vector<wstring> SplitCommandLine(wstring_view commandLine);

// The command line that SplitCommandLine turns back into |args| (args[0] is the program name,
// quoted when it holds a blank or tab).
wstring JoinCommandLine(const std::vector<wstring> &args);

// Finds a program as CreateProcessW finds the first token of a command line: ".exe" added to a
// name without extension, a bare name searched in the caller's program folder, the current
// directory, System32, System, the Windows folder and the Windows PATH. ERROR_SUCCESS with the
// full Windows path, else ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND or ERROR_ACCESS_DENIED.
DWORD FindProgram(wstring_view name, wstring *fullPath);

// The session of the calling process (fixed at start: WINSESSION, else the root's "SessionId").
DWORD CurrentSessionId();
// The user the calling process runs as (fixed at start: WINUSER, else the root's "UserName").
wstring CurrentUserName();

// Who is at the other end of a connected server end of a named pipe.
struct PipeClientIdentity {
  DWORD processId = 0;
  uint32_t hostUid = 0;
  bool sameUser = false;  // the client runs as the server's user
  wstring userName;       // the root's UserName for the server's user, else the host account name
};
// false (with the Win32 error in |*error|) when |pipe| is not a connected server end.
bool GetNamedPipeClientIdentity(HANDLE pipe, PipeClientIdentity *out, DWORD *error = nullptr);

}  // namespace winplat
