// Private pieces of ShellExecute: what opens a target, and the command that does it.
#pragma once

#include <optional>

#include "shellapi.h"
#include "winplat/text.h"

namespace shellexec {

using winplat::wstring;
using winplat::wstring_view;

// What ShellExecute was asked to open.
struct Target {
  wstring path;  // full Windows path, or the URL as given
  bool url = false;
  bool folder = false;
  bool program = false;  // an .exe or .com file
};

// The command the registry's classes give |target| for |verb| (empty: the class's default verb,
// else "open"), taken from |className| when given; nullopt when there is none.
std::optional<wstring> AssociatedCommand(const Target &target, const wstring &verb, const wstring *className);

// |command| with %1 and %L replaced by the target, %* by the parameters, %2..%9 by single
// parameters and %% by a percent sign.
wstring SubstituteCommand(wstring_view command, const wstring &target, const wstring &parameters);

}  // namespace shellexec
