// Host figures the system-information calls of this folder start from.
#pragma once

#include <cstdint>

namespace winplat::host {

struct MemoryFigures {
  uint64_t totalPhys = 0;
  uint64_t availPhys = 0;
  uint64_t totalSwap = 0;
  uint64_t freeSwap = 0;
};
MemoryFigures HostMemory();
// Resident bytes of this process.
uint64_t ProcessResidentBytes();
unsigned ProcessorCount();

}  // namespace winplat::host
