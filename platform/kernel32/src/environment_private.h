// The process's Windows environment block, shared by the environment calls of this folder.
#pragma once

#include <optional>
#include <vector>

#include "winplat/text.h"

namespace winplat::environment {

struct Variable {
  wstring name;
  wstring value;
};

// Thread-safe access to the block, made at first use.
std::optional<wstring> Get(wstring_view name);
// |value| nullopt deletes the variable.
void Set(wstring_view name, const std::optional<wstring> &value);
std::vector<Variable> Snapshot();

// The block a process started from the machine root gets.
std::vector<Variable> DefaultVariables();

}  // namespace winplat::environment
