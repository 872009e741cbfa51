// Typed reads of the machine root's settings used by the system-information calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace winplat {

// A numeric setting (decimal, or hexadecimal when |base| is 16; "0x" allowed); nothing when it is
// unset or not a number.
std::optional<uint64_t> RootSettingNumber(const std::string &key, int base = 10);

// The free space the root's "DiskFreeBytes" setting reports is the space files may grow into:
// growing a file by |bytes| takes them from the setting, or, when fewer are left, takes nothing
// and answers false. Without the setting the host's disk decides (true).
bool TakeDiskSpace(uint64_t bytes);

// The machine's processors: the root's ProcessorCount, else the host's.
unsigned MachineProcessorCount();

// True when this process stands for a 32-bit build (WIN_PROCESS_BITS=32 in its environment).
bool ProcessIs32Bit();
// True when the machine is 64-bit (root setting Architecture "x64").
bool MachineIs64Bit();

}  // namespace winplat
