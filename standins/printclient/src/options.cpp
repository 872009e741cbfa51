// Command-line options: names of papers, orientations and duplex modes as DEVMODE values.
#include "options.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "windows.h"

namespace printclient {

namespace {

// Turns the command line into PrintOptions and a page list into page indices. ParseOptions walks
// the arguments, resolving words through the Named tables with Lookup and numbers with Number, and
// writes only the options that were given, so the defaults in PrintOptions still mean "not set".
// SelectPages runs later, once the page count of the document is known. Both return an empty
// string on success and the message for the user otherwise.
struct Named {
  const char *name;
  int value;
};

const Named kPapers[] = {{"letter", DMPAPER_LETTER}, {"legal", DMPAPER_LEGAL}, {"executive", DMPAPER_EXECUTIVE},
                         {"a4", DMPAPER_A4},         {"a5", DMPAPER_A5},       {"b5", DMPAPER_B5},
                         {"a6", DMPAPER_A6}};
const Named kOrientations[] = {{"portrait", DMORIENT_PORTRAIT}, {"landscape", DMORIENT_LANDSCAPE}};
const Named kDuplex[] = {{"none", DMDUP_SIMPLEX}, {"long", DMDUP_VERTICAL}, {"short", DMDUP_HORIZONTAL}};
// Stored as int because PrintOptions::fit needs -1 for "not given", which Fit has no value for.
const Named kFits[] = {{"shrink", int(Fit::Shrink)}, {"fill", int(Fit::Fill)}, {"actual", int(Fit::Actual)}};
const Named kYesNo[] = {{"yes", DMCOLLATE_TRUE}, {"no", DMCOLLATE_FALSE}, {"on", DMCOLLATE_TRUE}, {"off", DMCOLLATE_FALSE}};

// A whole decimal number in [lo, hi], else -1.
long Number(const char *text, long lo, long hi) {
  if (!*text) return -1;
  char *end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old error would make a
  // good number fail.
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  // -1 can mean failure because the callers here pass a lower bound of 1. Trailing characters, as
  // in "12x", leave *end nonzero and are refused.
  return *end || errno || v < lo || v > hi ? -1 : v;
}

// N comes from the array itself, so the tables need no end marker. On a miss *out is left as it
// was, which keeps the option's default.
template <size_t N>
bool Lookup(const Named (&table)[N], const char *text, int *out) {
  for (const Named &n : table)
    if (!strcasecmp(n.name, text)) return *out = n.value, true;
  return false;
}

}  // namespace

const char *Usage() {
  return "usage: printclient [options] FILE...\n"
         "  FILE: a PDF file or image files (PNG, BMP, TIFF), printed in order\n"
         "  --printer NAME       printer of the machine root (default: the default printer)\n"
         "  --paper NAME|CODE    letter, legal, executive, a4, a5, b5, a6 or a DMPAPER code\n"
         "  --orientation portrait|landscape\n"
         "  --copies N           copies made by the driver (1-999)\n"
         "  --collate yes|no\n"
         "  --duplex none|long|short\n"
         "  --scale PERCENT      page scale made by the driver (1-1000; the driver keeps its own limits)\n"
         "  --fit shrink|fill|actual  pages shrunk into the printable area when too large (PDF),\n"
         "                       made as large as it allows (images), or kept at size and cropped\n"
         "  --pages LIST         e.g. 1-3,5,8-\n"
         "  --output PATH        write the job to this Windows path instead of the printer's port\n"
         "  --title TEXT         document name in the print queue\n"
         "exit codes: 0 printed, 1 usage, 2 bad document, 3 unknown printer, 4 job failed\n";
}

std::string ParseOptions(int argc, char **argv, PrintOptions *o) {
  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    // The first argument without "--" ends the options: in "a.pdf --copies 2" all three words
    // become files. A bare "--" is skipped itself and lets file names begin with dashes.
    if (std::strncmp(arg, "--", 2) || !std::strcmp(arg, "--")) {
      for (int j = i + (std::strcmp(arg, "--") ? 0 : 1); j < argc; ++j) o->files.push_back(argv[j]);
      break;
    }
    // Each option takes exactly one value, and the next argument is used even when it begins with
    // "--".
    if (i + 1 >= argc) return std::string(arg) + " needs a value";
    const char *value = argv[++i];
    const std::string name = arg + 2;
    long n = 0;
    if (name == "printer") {
      o->printer = value;
    } else if (name == "paper") {
      // A known name sets o->paper and leaves n at 0, so the line after this one does nothing. For
      // "9" Lookup misses and n becomes the code 9.
      if (!Lookup(kPapers, value, &o->paper) && (n = Number(value, 1, 32767)) < 0) return std::string("unknown paper ") + value;
      if (n > 0) o->paper = int(n);
    } else if (name == "orientation") {
      if (!Lookup(kOrientations, value, &o->orientation)) return std::string("unknown orientation ") + value;
    } else if (name == "copies") {
      if ((n = Number(value, 1, 999)) < 0) return std::string("copies must be 1 to 999, not ") + value;
      o->copies = int(n);
    } else if (name == "collate") {
      if (!Lookup(kYesNo, value, &o->collate)) return std::string("collate must be yes or no, not ") + value;
    } else if (name == "duplex") {
      if (!Lookup(kDuplex, value, &o->duplex)) return std::string("duplex must be none, long or short, not ") + value;
    } else if (name == "scale") {
      if ((n = Number(value, 1, 1000)) < 0) return std::string("scale must be 1 to 1000, not ") + value;
      o->scale = int(n);
    } else if (name == "fit") {
      if (!Lookup(kFits, value, &o->fit)) return std::string("fit must be shrink, fill or actual, not ") + value;
    } else if (name == "pages") {
      o->pages = value;
    } else if (name == "output") {
      o->output = value;
    } else if (name == "title") {
      o->title = value;
    } else {
      return "unknown option " + std::string(arg);
    }
  }
  if (o->files.empty()) return "no file to print";
  return {};
}

std::string SelectPages(const std::string &spec, int count, std::vector<int> *pages) {
  pages->clear();
  if (spec.empty()) {
    for (int i = 0; i < count; ++i) pages->push_back(i);
    return {};
  }
  size_t at = 0;
  // The <= gives a trailing comma one more, empty item, so "1," is refused as a bad range. With 10
  // pages "1-3,8-" yields 0, 1, 2, 7, 8, 9.
  while (at <= spec.size()) {
    size_t comma = spec.find(',', at);
    if (comma == std::string::npos) comma = spec.size();
    const std::string item = spec.substr(at, comma - at);
    const size_t dash = item.find('-');
    long first = Number(item.substr(0, dash).c_str(), 1, 1000000);
    // No dash means a single page, a dash at the end runs to the last page, otherwise the number
    // after the dash counts. A leading dash leaves first without digits, so "-3" fails below.
    long last = dash == std::string::npos ? first : dash + 1 == item.size() ? count : Number(item.substr(dash + 1).c_str(), 1, 1000000);
    // Tested before the range check, so that "12-" in a 10-page document, where last is 10, is
    // reported as past the end and not as a bad range.
    if (first > count)
      return "page " + std::to_string(first) + " is past the end (" + std::to_string(count) + " pages)";
    if (first < 0 || last < 0 || last < first) return "bad page range \"" + item + "\"";
    if (last > count)
      return "page " + std::to_string(last) + " is past the end (" + std::to_string(count) + " pages)";
    // Order and repeats are kept: "3,1,1" gives 2, 0, 0.
    for (long p = first; p <= last; ++p) pages->push_back(int(p - 1));
    at = comma + 1;
  }
  return {};
}

}  // namespace printclient
