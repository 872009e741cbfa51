// Property-sheet pages as the library keeps them, shared by the sheet and the driver UI host.
#pragma once

#include <vector>

#include "commctrl.h"
#include "comctl_private.h"
#include "prsht.h"

struct _PSP {
  std::vector<BYTE> bytes;  // the caller's PROPSHEETPAGEW with its extra bytes, as the page sees it
  PROPSHEETPAGEW *page() { return reinterpret_cast<PROPSHEETPAGEW *>(bytes.data()); }
};

namespace comctl {
bool ValidPage(HPROPSHEETPAGE page);
}  // namespace comctl
