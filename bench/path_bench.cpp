// Cost of mapping Windows paths into the machine root.
#include <benchmark/benchmark.h>

#include "winplat/path.h"
#include "wintest/test_root.h"

static void BM_MapExistingPath(benchmark::State &state) {
  wintest::TestRoot root;
  winplat::MappedPath m;
  for (auto _ : state) {
    benchmark::DoNotOptimize(winplat::MapWindowsPath(u"c:\\windows\\SYSTEM32\\drivers\\x.sys", &m));
  }
}
BENCHMARK(BM_MapExistingPath);
