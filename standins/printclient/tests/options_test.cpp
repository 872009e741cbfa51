// The command line: options as DEVMODE values, page lists, and what is refused.
#include <gtest/gtest.h>

#include <vector>

#include "options.h"
#include "windows.h"

namespace printclient {
namespace {

// Feeds literal command lines to ParseOptions and page lists to SelectPages, and compares the
// fields or the full error text; an empty string means success. Parse puts a program name in
// front, since the real arguments start at index 1. Each command line fills a fresh PrintOptions,
// so fields it leaves out show their defaults. Pages count from 1 in a list and from 0 in the
// result.
std::string Parse(std::vector<const char *> args, PrintOptions *o) {
  args.insert(args.begin(), "printclient");
  return ParseOptions(int(args.size()), const_cast<char **>(args.data()), o);
}

TEST(Options, SettingsBecomeDevmodeValues) {
  PrintOptions o;
  ASSERT_EQ("", Parse({"--printer", "Laser 1", "--paper", "A5", "--orientation", "landscape", "--copies", "3",
                       "--collate", "no", "--duplex", "long", "--pages", "2-3", "--output", "C:\\out.prn", "--title",
                       "Report", "a.pdf", "b.png"},
                      &o));
  EXPECT_EQ("Laser 1", o.printer);
  EXPECT_EQ(DMPAPER_A5, o.paper);
  EXPECT_EQ(DMORIENT_LANDSCAPE, o.orientation);
  EXPECT_EQ(3, o.copies);
  EXPECT_EQ(DMCOLLATE_FALSE, o.collate);
  // The long edge is DMDUP_VERTICAL and the short edge DMDUP_HORIZONTAL.
  EXPECT_EQ(DMDUP_VERTICAL, o.duplex);
  // The list stays text here, because checking it takes the document's page count.
  EXPECT_EQ("2-3", o.pages);
  EXPECT_EQ("C:\\out.prn", o.output);
  EXPECT_EQ("Report", o.title);
  EXPECT_EQ(std::vector<std::string>({"a.pdf", "b.png"}), o.files);

  PrintOptions d;
  ASSERT_EQ("", Parse({"--paper", "70", "--duplex", "short", "--collate", "yes", "--scale", "200", "--fit", "actual", "--",
                       "--odd-name.pdf"},
                      &d));
  EXPECT_EQ(200, d.scale);
  EXPECT_EQ(int(Fit::Actual), d.fit);
  EXPECT_EQ(-1, o.fit) << "not given: each document's own";
  // A number is taken as the DMPAPER value itself, so papers without a name can be chosen.
  EXPECT_EQ(70, d.paper);
  EXPECT_EQ(DMDUP_HORIZONTAL, d.duplex);
  EXPECT_EQ(DMCOLLATE_TRUE, d.collate);
  EXPECT_EQ(0, d.copies) << "not given: the printer's default stays";
  EXPECT_EQ(0, d.orientation);
  // After "--" an argument is a file even if it starts with dashes.
  EXPECT_EQ(std::vector<std::string>({"--odd-name.pdf"}), d.files);
}

// The copies cases stand just outside both limits, 0 and 1000, and 3x shows that a number with
// trailing text is refused rather than read as 3.
TEST(Options, BadCommandLinesSayWhatIsWrong) {
  static const struct {
    std::vector<const char *> args;
    const char *error;
  } cases[] = {
      {{}, "no file to print"},
      {{"--printer", "P"}, "no file to print"},
      {{"--copies"}, "--copies needs a value"},
      {{"--copies", "0", "a.pdf"}, "copies must be 1 to 999, not 0"},
      {{"--copies", "3x", "a.pdf"}, "copies must be 1 to 999, not 3x"},
      {{"--copies", "1000", "a.pdf"}, "copies must be 1 to 999, not 1000"},
      {{"--paper", "tabloid-ish", "a.pdf"}, "unknown paper tabloid-ish"},
      {{"--paper", "-9", "a.pdf"}, "unknown paper -9"},
      {{"--orientation", "sideways", "a.pdf"}, "unknown orientation sideways"},
      {{"--duplex", "both", "a.pdf"}, "duplex must be none, long or short, not both"},
      {{"--collate", "maybe", "a.pdf"}, "collate must be yes or no, not maybe"},
      {{"--colour", "yes", "a.pdf"}, "unknown option --colour"},
      {{"--scale", "0", "a.pdf"}, "scale must be 1 to 1000, not 0"},
      {{"--fit", "page", "a.pdf"}, "fit must be shrink, fill or actual, not page"},
  };
  for (const auto &c : cases) {
    PrintOptions o;
    EXPECT_EQ(c.error, Parse(c.args, &o));
  }
}

// Items are kept in the order written and repeats stay: "1-2,5,3-" of 5 pages gives 0, 1, then 4,
// then 2, 3, 4, with the last page twice. An open range runs to the last page. An empty list
// selects all pages, but an empty item between commas is an error.
TEST(Options, PageLists) {
  static const struct {
    const char *spec;
    int count;
    std::vector<int> pages;
    const char *error;
  } cases[] = {
      {"", 3, {0, 1, 2}, ""},
      {"2", 3, {1}, ""},
      {"1-2,5,3-", 5, {0, 1, 4, 2, 3, 4}, ""},
      {"3-3", 3, {2}, ""},
      {"4", 3, {}, "page 4 is past the end (3 pages)"},
      {"2-9", 3, {}, "page 9 is past the end (3 pages)"},
      {"4-", 3, {}, "page 4 is past the end (3 pages)"},
      {"3-1", 3, {}, "bad page range \"3-1\""},
      {"0", 3, {}, "bad page range \"0\""},
      {"1,,2", 3, {}, "bad page range \"\""},
      {"a-b", 3, {}, "bad page range \"a-b\""},
      {"1-2-3", 3, {}, "bad page range \"1-2-3\""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.spec);
    std::vector<int> pages;
    EXPECT_EQ(c.error, SelectPages(c.spec, c.count, &pages));
    // What a refused list leaves in the vector is not checked, so callers shouldn't use it after
    // an error.
    if (!*c.error) {
      EXPECT_EQ(c.pages, pages);
    }
  }
}

}  // namespace
}  // namespace printclient
