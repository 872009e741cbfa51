// The simulated scanner's settings, read from the configuration file in the machine root.
//
// Keys (defaults in brackets):
//   usb [1]                 a scanner is connected by USB ("\\.\Usbscan" opens, CheckConnect(1) answers 0)
//   net.hosts []            host names or addresses (blank or comma separated) of network scanners
//   net.broadcast [net.hosts]  the names a broadcast search finds
//   flatbed [chart:color]   what lies on the glass: chart:white|gray|text|color, or file:<Windows path of a PNG>
//   feeder.sheets [0]       sheets in the feeder
//   feeder.front [chart:text], feeder.front.<n>   front of every sheet / of sheet n (1-based)
//   feeder.back [chart:gray], feeder.back.<n>     back of every sheet / of sheet n
//   image.dpi [300]         resolution of the PNG pictures
//   device.max_pixels [0]   the widest line the device delivers (0: as wide as asked)
//   timing.scan_ms [0]      time the device takes to scan a page (status 15, line counting up)
//   timing.transfer_ms [0]  time the driver then takes to receive it (status 15, line 0)
//   timing.turn_ms [50]     time the user takes to turn the stack in manual duplex
//   log [1]                 append the calls to the call log in the machine root
// Faults; <page> counts the pages of a job from 1, fronts and backs alike, <line> from 0:
//   fault.busy = 1          open answers 3 (the device is in use by another host)
//   fault.coveropen = 1     start answers 8
//   fault.feederempty = 1   the feeder reports no paper whatever it holds
//   fault.jam = <page>[:<line>]         paper jam: that read and the rest of the job answer 6
//   fault.shortread = <page>:<line>     that read delivers half the bytes (status 0) and the page ends
//   fault.eof = <page>:<line>           the page's data ends before that line (status 5, nothing read)
//   fault.stall = <page>:<line>         that read blocks until the job is cancelled, aborted or closed
//   fault.disconnect = <page>:<line>    the connection is lost: 12 for that read and the rest of the job
//   fault.crash = <Export>[@<n>]        ScanDrv_<Export> crashes (a null-pointer write) at every call,
//                                       or at its n-th call since the configuration last changed
//   fault.status.<Export> = <s>[@<n>]   ScanDrv_<Export> answers s without doing anything, at every
//                                       call or at its n-th call
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "simscan/simscan.h"

namespace lld {

struct Spot {
  bool set = false;
  int page = 0, line = 0;
  bool At(int p, int l) const { return set && p == page && l == line; }
};

struct Settings {
  simscan::Config config;
  bool usb = true;
  std::vector<std::string> hosts, broadcast;
  std::string flatbed = "chart:color";
  int sheets = 0;
  int imageDpi = 300;
  int maxPixels = 0;
  int scanMs = 0, transferMs = 0, turnMs = 50;
  bool log = true;
  bool busy = false, coverOpen = false, feederEmpty = false;
  Spot jam, shortRead, eof, stall, disconnect;

  std::string Front(int sheet) const;
  std::string Back(int sheet) const;
  bool KnowsHost(const std::string &host) const;
};

// The settings as the file now says (read again when it changed; defaults without a file). With
// |fresh| false, the settings last read, without looking at the file (for the per-row calls).
std::shared_ptr<const Settings> CurrentSettings(bool fresh = true);

// The page a source text names, with its picture loaded; false (and a debug line) when the text
// is malformed or the picture cannot be read.
bool LoadPageSource(const Settings &settings, const std::string &text, int label, simscan::PageSource *out);

// Appends one line to the call log.
void LogCall(const Settings &settings, const std::string &line);

// An injected answer of the export |name| (without "ScanDrv_") for this call, or a crash.
// Counts the export's calls.
std::optional<int> InjectedFault(const Settings &settings, const char *name);

}  // namespace lld
