// The driver's values in a printer's data, and their upgrade from older drivers.
#include "printer_data.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "winspool.h"

namespace driverui {
namespace {

struct ItemNames {
  std::u16string size, data;
};

ItemNames NamesOf(int index) {
  switch (index) {
    case kItemVersion: return {u"PrinterDataSize", u"PrinterData"};
    case kItemDevice: return {u"DeviceDataSize", u"DeviceData"};
    case kItemDefaultDevmode: {
      WCHAR user[64] = {};
      DWORD len = 64;
      if (!GetUserNameW(user, &len)) user[0] = 0;
      user[31] = 0;  // each user's pair is named after at most 31 characters of the name
      return {std::u16string(u"PrivateDevmodeDataSize") + user, std::u16string(u"PrivateDevmodeData") + user};
    }
    case kItemCustomPaper: return {u"CustomPaperSize", u"CustomPaperData"};
    default: return {};
  }
}

}  // namespace

BOOL SetPrinterDataItem(HANDLE printer, const void *data, DWORD size, int index) {
  ItemNames names = NamesOf(index);
  if (names.size.empty() || !data) return FALSE;
  if (SetPrinterDataW(printer, const_cast<LPWSTR>(names.size.c_str()), REG_DWORD, reinterpret_cast<BYTE *>(&size),
                      sizeof size) != ERROR_SUCCESS)
    return FALSE;
  return SetPrinterDataW(printer, const_cast<LPWSTR>(names.data.c_str()), REG_BINARY,
                         static_cast<BYTE *>(const_cast<void *>(data)), size) == ERROR_SUCCESS;
}

std::unique_ptr<BYTE[]> GetPrinterDataItem(HANDLE printer, DWORD *size, int index) {
  ItemNames names = NamesOf(index);
  if (names.size.empty()) return nullptr;
  DWORD stored = 0, type = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(names.size.c_str()), &type, reinterpret_cast<BYTE *>(&stored),
                      sizeof stored, &needed) != ERROR_SUCCESS ||
      stored == 0)
    return nullptr;
  // The size value only says what was meant: the data value's real length bounds what is read,
  // and a data value longer than its size value is not the item.
  DWORD length = 0;
  BYTE probe = 0;
  LSTATUS status = GetPrinterDataW(printer, const_cast<LPWSTR>(names.data.c_str()), &type, &probe, 0, &length);
  if ((status != ERROR_SUCCESS && status != ERROR_MORE_DATA) || length == 0 || length > stored) return nullptr;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[length]());
  if (!buffer) return nullptr;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(names.data.c_str()), &type, buffer.get(), length, &needed) !=
      ERROR_SUCCESS)
    return nullptr;
  if (size) *size = std::min(length, needed);
  return buffer;
}

BOOL UpgradePrinterData(HANDLE printer) {
  PrinterDataRecord record{kPrinterDataVersion, sizeof(PrinterDataRecord), {}};
  DWORD size = 0;
  if (auto old = GetPrinterDataItem(printer, &size, kItemVersion)) {
    PrinterDataRecord stored{};
    memcpy(&stored, old.get(), std::min<DWORD>(size, sizeof stored));
    if (size >= sizeof(WORD) && stored.version >= kPrinterDataVersion) {
      record = stored;
    } else {
      record = PrinterDataRecord{};
      DWORD keep = std::min<DWORD>({sizeof record, size, size >= 4 ? DWORD(stored.size) : 0});
      memcpy(&record, old.get(), keep);
      record.version = kPrinterDataVersion;
      record.size = sizeof record;
    }
  }
  SetPrinterDataItem(printer, &record, sizeof record, kItemVersion);
  return TRUE;
}

}  // namespace driverui
