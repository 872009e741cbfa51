// Cost of the spooler calls a printer driver makes per page: WritePrinter of small stream items
// and of large data blocks, and the cancel check the driver engine makes on every hook.
#include <benchmark/benchmark.h>

#include <fstream>
#include <vector>

#include "windows.h"
#include "winplat/spool.h"
#include "wintest/test_root.h"

namespace {

// A printer on a file port with a driver whose files are placeholders.
HANDLE MakePrinter(const wintest::TestRoot &root) {
  std::ofstream(root.HostPath("Windows/render.dll")) << "x";
  DRIVER_INFO_2W driver{3, const_cast<LPWSTR>(u"Bench Driver"), nullptr, const_cast<LPWSTR>(u"C:\\Windows\\render.dll"),
                        const_cast<LPWSTR>(u"C:\\Windows\\render.dll"), const_cast<LPWSTR>(u"C:\\Windows\\render.dll")};
  AddPrinterDriverW(nullptr, 2, reinterpret_cast<BYTE *>(&driver));
  PRINTER_INFO_2W info{};
  info.pPrinterName = const_cast<LPWSTR>(u"Bench Printer");
  info.pPortName = const_cast<LPWSTR>(u"FILE:");
  info.pDriverName = const_cast<LPWSTR>(u"Bench Driver");
  info.pPrintProcessor = const_cast<LPWSTR>(u"WinPrint");
  HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE *>(&info));
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"Bench"), const_cast<LPWSTR>(u"C:\\Windows\\Temp\\bench.prn"), nullptr};
  StartDocPrinterW(printer, 1, reinterpret_cast<BYTE *>(&doc));
  return printer;
}

void BM_WritePrinter(benchmark::State &state) {
  wintest::TestRoot root;
  HANDLE printer = MakePrinter(root);
  std::vector<BYTE> block(static_cast<size_t>(state.range(0)), 0x55);
  for (auto _ : state) {
    DWORD written = 0;
    benchmark::DoNotOptimize(WritePrinter(printer, block.data(), static_cast<DWORD>(block.size()), &written));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  AbortPrinter(printer);
  ClosePrinter(printer);
}
BENCHMARK(BM_WritePrinter)->Arg(12)->Arg(64 * 1024);

void BM_CancelCheck(benchmark::State &state) {
  wintest::TestRoot root;
  HANDLE printer = MakePrinter(root);
  auto cancel = winplat::spool::CurrentJobCancelState(printer);
  for (auto _ : state) benchmark::DoNotOptimize(cancel->Cancelled());
  AbortPrinter(printer);
  ClosePrinter(printer);
}
BENCHMARK(BM_CancelCheck);

}  // namespace
