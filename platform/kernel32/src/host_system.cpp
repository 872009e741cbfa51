// Host memory and processor figures (Linux /proc and sysconf).
#include "host_system.h"

#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace winplat::host {

MemoryFigures HostMemory() {
  MemoryFigures m;
  struct sysinfo si;
  if (sysinfo(&si) == 0) {
    m.totalPhys = uint64_t(si.totalram) * si.mem_unit;
    m.availPhys = uint64_t(si.freeram) * si.mem_unit;
    m.totalSwap = uint64_t(si.totalswap) * si.mem_unit;
    m.freeSwap = uint64_t(si.freeswap) * si.mem_unit;
  }
  // MemAvailable counts reclaimable caches, as Windows' available memory does.
  if (FILE *f = std::fopen("/proc/meminfo", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      unsigned long long kb = 0;
      if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) m.availPhys = kb * 1024;
    }
    std::fclose(f);
  }
  return m;
}

uint64_t ProcessResidentBytes() {
  unsigned long long pages = 0, resident = 0;
  if (FILE *f = std::fopen("/proc/self/statm", "re")) {
    if (std::fscanf(f, "%llu %llu", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  long page = sysconf(_SC_PAGESIZE);
  return resident * static_cast<uint64_t>(page > 0 ? page : 4096);
}

unsigned ProcessorCount() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned>(n) : 1;
}

}  // namespace winplat::host
