// Printing a document the way an application does: the printer's DEVMODE with the options merged
// by the driver, a printer DC, one StretchDIBits per page at the place the DC's geometry gives.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "documents.h"
#include "options.h"
#include "windows.h"

namespace printclient {

using WString = std::basic_string<WCHAR>;
WString Widen(const std::string &utf8);
std::string Narrow(const WCHAR *text);

// The printer's default DEVMODE with the options' fields set, merged by the driver
// (DM_IN_BUFFER | DM_OUT_BUFFER). Copies and collation are the driver's to make: the client
// prints each page once. Returns kExitOk or the exit code, with the reason in |error|.
[[nodiscard]] int PrepareDevmode(HANDLE printer, const WString &name, const PrintOptions &options,
                                 std::vector<BYTE> *devmode, std::string *error);

// One "devmode ..." line: what the driver made of the fields the client sets.
std::string DescribeDevmode(const DEVMODEW &dm);

// What GetDeviceCaps says of the page.
DeviceGeometry ReadGeometry(HDC dc);

// Prints |doc| (the pages |options| selects) and writes one progress line per page to |progress|.
[[nodiscard]] int PrintDocument(const PrintOptions &options, Document *doc, FILE *progress, std::string *error);

// The whole program: options, document, printing. Errors go to |errors|.
int PrintClientMain(int argc, char **argv, FILE *progress, FILE *errors);

}  // namespace printclient
