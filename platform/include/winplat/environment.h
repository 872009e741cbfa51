// Platform-internal hand-over of a process's Windows environment block to its child processes.
#pragma once

#include <string>
#include <string_view>

#include "../windef.h"
#include "text.h"

namespace winplat {

// A process's Windows environment is its own block, not the host's. At first use it is taken from
// the host variable WIN_ENVIRONMENT when present (CreateProcessW puts the child's block there),
// else made from the machine root (user folders, Program Files, PATH ...), with every host
// variable WINENV_<name>=<value> added as <name> (a way for tests to start a program with
// variables of their own).
constexpr const char *kEnvironmentHostVar = "WIN_ENVIRONMENT";
constexpr const char *kEnvironmentHostPrefix = "WINENV_";

// The value of WIN_ENVIRONMENT that gives a child |block|: "name=value" strings each ended by a
// NUL and the block by another NUL, UTF-16 when |unicode| else in the ANSI code page (as
// CreateProcessW's lpEnvironment with or without CREATE_UNICODE_ENVIRONMENT). nullptr: the
// calling process's own block.
std::string EncodeEnvironmentBlock(const void *block, bool unicode);
// The block (as GetEnvironmentStringsW lays it out) of an encoded value; false when malformed.
bool DecodeEnvironmentBlock(std::string_view encoded, wstring *block);

}  // namespace winplat
