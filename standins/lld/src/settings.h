// The simulated scanner's settings, read from the configuration file in the machine root.
// The keys are listed with kConfigFileName in simscan.h.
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
  int pushMs = 0;  // a push multi scan's next sheet on its way to the scanner
  bool log = true;
  bool keepRows = true;  // a page's drawn rows serve the next page of the same source and area
  bool busy = false, coverOpen = false, feederEmpty = false;
  Spot jam, shortRead, eof, stall, disconnect;
  bool injects = false;  // fault.crash or a fault.status.* is set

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
