// The print client's command line.
#pragma once

#include <string>
#include <vector>

#include "layout.h"

namespace printclient {

enum ExitCode {
  kExitOk = 0,
  kExitUsage = 1,
  kExitBadDocument = 2,
  kExitUnknownPrinter = 3,
  kExitJobFailed = 4,
};

struct PrintOptions {
  std::string printer;  // empty: the machine's default printer
  // Set in the DEVMODE only when given (0: keep the printer's default).
  int paper = 0;        // DMPAPER_*
  int orientation = 0;  // DMORIENT_*
  int copies = 0;
  int collate = -1;     // DMCOLLATE_FALSE/TRUE
  int duplex = 0;       // DMDUP_*
  int scale = 0;        // percent
  int fit = -1;         // a Fit for every page; -1: the document's own (PDF shrink, images fill)
  std::string pages;    // "1-3,5"; empty: every page
  std::string output;   // Windows path the job is written to instead of the port
  std::string title;    // document name in the queue; the first file's name by default
  std::vector<std::string> files;
};

// Empty on success, else what is wrong with the command line.
[[nodiscard]] std::string ParseOptions(int argc, char **argv, PrintOptions *out);
const char *Usage();

// Pages "1-3,5,7-" of a document of |count| pages as 0-based indices in the order given; empty
// |spec| is every page. Empty on success, else what is wrong.
[[nodiscard]] std::string SelectPages(const std::string &spec, int count, std::vector<int> *pages);

}  // namespace printclient
