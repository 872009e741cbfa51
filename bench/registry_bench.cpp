// Cost of registry calls on the hive files: reads served from the cached tree, writes that
// replace the hive file, and the same with a second process changing the hive.
#include <benchmark/benchmark.h>

#include <string>

#include "windows.h"
#include "winplat/text.h"
#include "wintest/test_root.h"

namespace {

void Fill(int keys) {
  for (int i = 0; i < keys; ++i) {
    HKEY key;
    std::u16string name = u"SOFTWARE\\Bench\\Key" + winplat::FromUtf8(std::to_string(i));
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    const WCHAR text[] = u"C:\\Program Files\\Vendor\\Product";
    RegSetValueExW(key, u"Path", 0, REG_SZ, reinterpret_cast<const BYTE *>(text), sizeof text);
    RegCloseKey(key);
  }
}

void BM_OpenQueryClose(benchmark::State &state) {
  wintest::TestRoot root;
  Fill(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    HKEY key;
    BYTE data[256];
    DWORD size = sizeof data;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Bench\\Key7", 0, KEY_READ, &key);
    benchmark::DoNotOptimize(RegQueryValueExW(key, u"Path", nullptr, nullptr, data, &size));
    RegCloseKey(key);
  }
}
BENCHMARK(BM_OpenQueryClose)->Arg(10)->Arg(1000);

void BM_SetValue(benchmark::State &state) {
  wintest::TestRoot root;
  Fill(static_cast<int>(state.range(0)));
  HKEY key;
  RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Bench\\Key7", 0, KEY_ALL_ACCESS, &key);
  DWORD n = 0;
  for (auto _ : state) {
    ++n;
    benchmark::DoNotOptimize(RegSetValueExW(key, u"Count", 0, REG_DWORD, reinterpret_cast<BYTE *>(&n), 4));
  }
  RegCloseKey(key);
}
BENCHMARK(BM_SetValue)->Arg(10)->Arg(1000);

// Every read after another process's write parses the hive file again.
void BM_QueryAfterOutsideChange(benchmark::State &state) {
  wintest::TestRoot root;
  Fill(static_cast<int>(state.range(0)));
  std::string hive = root.dir() + "/registry/machine.reg";
  for (auto _ : state) {
    state.PauseTiming();
    std::rename(hive.c_str(), (hive + ".x").c_str());
    std::rename((hive + ".x").c_str(), hive.c_str());
    benchmark::ClobberMemory();
    state.ResumeTiming();
    HKEY key;
    benchmark::DoNotOptimize(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Bench\\Key7", 0, KEY_READ, &key));
    RegCloseKey(key);
  }
}
BENCHMARK(BM_QueryAfterOutsideChange)->Arg(10)->Arg(1000);

}  // namespace
