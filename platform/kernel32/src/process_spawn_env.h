// Host environment variables by which CreateProcessW hands a child its Windows start-up facts.
#pragma once

namespace winplat {

constexpr const char *kEnvSession = "WINSESSION";
constexpr const char *kEnvUser = "WINUSER";
// The rest are honoured only by the process whose pid WINPLAT_PID names.
constexpr const char *kEnvPid = "WINPLAT_PID";
constexpr const char *kEnvCommandLine = "WINPLAT_CMDLINE";
constexpr const char *kEnvDirectory = "WINPLAT_CWD";
constexpr const char *kEnvImage = "WINPLAT_IMAGE";
constexpr const char *kEnvStartupInfo = "WINPLAT_STARTUP";  // "<dwFlags> <wShowWindow>"
constexpr const char *kEnvPrefix = "WINPLAT_";

}  // namespace winplat
