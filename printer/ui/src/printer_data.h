// The driver's values in a printer's data: each item a size value and a data value.
#pragma once

#include <memory>

#include "windows.h"

namespace driverui {

enum PrinterDataItem { kItemVersion = 0, kItemDevice = 1, kItemDefaultDevmode = 2, kItemCustomPaper = 3 };

// The version record of item 0.
struct PrinterDataRecord {
  WORD version;
  WORD size;
  BYTE reserved[4];
};
static_assert(sizeof(PrinterDataRecord) == 8);
constexpr WORD kPrinterDataVersion = 0x600;

BOOL SetPrinterDataItem(HANDLE printer, const void *data, DWORD size, int index);
// The item's bytes (null when missing or unreadable); |size| gets their count.
std::unique_ptr<BYTE[]> GetPrinterDataItem(HANDLE printer, DWORD *size, int index);
// Brings item 0 to the current version record.
BOOL UpgradePrinterData(HANDLE printer);

}  // namespace driverui
