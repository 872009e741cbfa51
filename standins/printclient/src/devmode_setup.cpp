// The job's DEVMODE: the printer's default, the command line's fields, the driver's merge.
#include <cstdio>

#include "print_session.h"
#include "winspool.h"

namespace printclient {

// Builds the DEVMODE a job prints with and converts text between UTF-8 and wide strings. Both
// converters call the system twice, first to measure and then to fill. PrepareDevmode asks the
// driver for its size, then its defaults, lays the given options over them and lets the driver
// merge the result into the caller's buffer.
WString Widen(const std::string &utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), int(utf8.size()), nullptr, 0);
  WString out(size_t(n > 0 ? n : 0), WCHAR(0));
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), int(utf8.size()), out.data(), n);
  return out;
}

// Null text or a failed conversion gives an empty string. The length -1 makes the count include
// the terminator, which the final resize cuts off.
std::string Narrow(const WCHAR *text) {
  if (!text) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 1), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

int PrepareDevmode(HANDLE printer, const WString &name, const PrintOptions &o, std::vector<BYTE> *devmode,
                   std::string *error) {
  LPWSTR device = const_cast<LPWSTR>(name.c_str());
  const LONG size = DocumentPropertiesW(nullptr, printer, device, nullptr, nullptr, 0);
  // A negative size is an error. The lower limit makes sure the structure reaches past dmFields,
  // which is written below.
  if (size < LONG(offsetof(DEVMODEW, dmFields) + sizeof(DWORD))) {
    *error = "the printer's driver gives no DEVMODE (error " + std::to_string(GetLastError()) + ")";
    return kExitJobFailed;
  }
  // Never smaller than the public structure, and larger when the driver appends private data of
  // its own.
  std::vector<BYTE> defaults(size_t(size) < sizeof(DEVMODEW) ? sizeof(DEVMODEW) : size_t(size));
  auto *in = reinterpret_cast<DEVMODEW *>(defaults.data());
  if (DocumentPropertiesW(nullptr, printer, device, in, nullptr, DM_OUT_BUFFER) != IDOK) {
    *error = "the printer's default DEVMODE cannot be read (error " + std::to_string(GetLastError()) + ")";
    return kExitJobFailed;
  }
  // Zero means the option was not given. A value counts for the driver only with its dmFields bit,
  // so both are set together.
  if (o.paper) in->dmPaperSize = short(o.paper), in->dmFields |= DM_PAPERSIZE;
  // Clears the flags for a custom size or named form, which could otherwise compete with the paper
  // number.
  if (o.paper) in->dmFields &= ~DWORD(DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME);
  if (o.orientation) in->dmOrientation = short(o.orientation), in->dmFields |= DM_ORIENTATION;
  if (o.copies) in->dmCopies = short(o.copies), in->dmFields |= DM_COPIES;
  // Collate uses a negative value for "not given", since 0 is a real setting.
  if (o.collate >= 0) in->dmCollate = short(o.collate), in->dmFields |= DM_COLLATE;
  if (o.duplex) in->dmDuplex = short(o.duplex), in->dmFields |= DM_DUPLEX;
  if (o.scale) in->dmScale = short(o.scale), in->dmFields |= DM_SCALE;
  devmode->assign(defaults.size(), 0);
  auto *out = reinterpret_cast<DEVMODEW *>(devmode->data());
  if (DocumentPropertiesW(nullptr, printer, device, out, in, DM_IN_BUFFER | DM_OUT_BUFFER) != IDOK) {
    *error = "the driver refuses the job's settings (error " + std::to_string(GetLastError()) + ")";
    return kExitJobFailed;
  }
  return kExitOk;
}

std::string DescribeDevmode(const DEVMODEW &dm) {
  char line[160];
  std::snprintf(line, sizeof line, "devmode paper %d orientation %d copies %d collate %d duplex %d scale %d",
                dm.dmPaperSize, dm.dmOrientation, dm.dmCopies, dm.dmCollate, dm.dmDuplex, dm.dmScale);
  return line;
}

}  // namespace printclient
