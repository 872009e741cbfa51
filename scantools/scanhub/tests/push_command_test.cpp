// Push commands into job records, and the start modes of the command line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "page_writers.h"
#include "push_command.h"

namespace {

// Checks how a push command becomes a scan job, and how the command line selects a start mode or
// supplies such a command. The decoder tests pass raw bytes to DecodePushCommand and compare both
// outputs, the job and the choice. The start mode tests build an argument list with Args and run
// ParseScanhubCommandLine; one of them feeds the parsed bytes on to the decoder, joining the two
// halves. The platform flag is passed as an argument throughout, and it decides whether a command
// has 7 or 8 bytes.
struct DecodeCase {
  const char *name;
  std::vector<BYTE> command;
  BOOL platformC;
  bool accepted;
  // Edges are in 1/1200 inch. Rejected rows leave these fields out; they become zero and are not
  // compared.
  int resolution, color, right, bottom, saveType, source, multiPage;
};

// After the 0x56 marker come resolution, colour, paper, save type, source and multi-page, then a
// scan mode on the zvr8N20 line. Resolution bytes 0 to 3 mean 75, 150, 300 and 600 dpi. On the
// zvr8N20 line the scan mode overrides the source and multi-page bytes: 0 gives source 8 and a
// single page, 1 gives source 4 and multi-page PDF, and 9 falls back to source 0 and a single
// page.
TEST(PushCommandTest, DecodesEachField) {
  const DecodeCase cases[] = {
      {"A4 300 gray TIFF flatbed", {0x56, 2, 1, 0, 0, 0, 0}, FALSE, true, 300, 1, 9921, 14031, SAVE_TYPE_TIFF, 0, 0},
      {"75 dpi black-and-white JPEG", {0x56, 0, 0, 5, 1, 0, 0}, FALSE, true, 75, 0, 10200, 13200, SAVE_TYPE_JPEG, 0, 0},
      {"feeder is multi-page", {0x56, 1, 2, 1, 2, 1, 0}, FALSE, true, 150, 2, 6992, 9921, SAVE_TYPE_PDF, 1, 1},
      {"flatbed multi-page", {0x56, 3, 2, 10, 2, 0, 1}, FALSE, true, 600, 2, 4961, 6992, SAVE_TYPE_PDF, 0, 1},
      {"paper 11 scans the full bed", {0x56, 2, 1, 11, 0, 0, 0}, FALSE, true, 300, 1, 10205, 14031, 0, 0, 0},
      {"paper 255 scans the full bed", {0x56, 2, 1, 255, 0, 0, 0}, FALSE, true, 300, 1, 10205, 14031, 0, 0, 0},
      {"save type 3 saves PDF", {0x56, 2, 1, 0, 3, 0, 0}, FALSE, true, 300, 1, 9921, 14031, SAVE_TYPE_PDF, 0, 0},
      {"source 2 scans the flatbed", {0x56, 2, 1, 0, 0, 2, 0}, FALSE, true, 300, 1, 9921, 14031, 0, 0, 0},
      {"multi-page byte 2 is single", {0x56, 2, 1, 0, 0, 0, 2}, FALSE, true, 300, 1, 9921, 14031, 0, 0, 0},
      {"zvr8N20 single scan", {0x56, 2, 1, 0, 0, 1, 1, 0}, TRUE, true, 300, 1, 9921, 14031, SAVE_TYPE_TIFF, 8, 0},
      {"zvr8N20 multi scan forces PDF", {0x56, 2, 1, 7, 0, 0, 0, 1}, TRUE, true, 300, 1, 10200, 16800,
       SAVE_TYPE_PDF, 4, 1},
      {"zvr8N20 other scan mode", {0x56, 2, 1, 0, 1, 1, 1, 9}, TRUE, true, 300, 1, 9921, 14031, SAVE_TYPE_JPEG, 0, 0},
      {"bad marker", {0x57, 2, 1, 0, 0, 0, 0}, FALSE, false},
      {"resolution 4", {0x56, 4, 1, 0, 0, 0, 0}, FALSE, false},
      {"colour 3", {0x56, 2, 3, 0, 0, 0, 0}, FALSE, false},
      {"8 bytes off the zvr8N20 line", {0x56, 2, 1, 0, 0, 0, 0, 0}, FALSE, false},
      {"7 bytes on the zvr8N20 line", {0x56, 2, 1, 0, 0, 0, 0}, TRUE, false},
      {"short", {0x56, 2, 1}, FALSE, false},
  };
  for (const DecodeCase &c : cases) {
    SCOPED_TRACE(c.name);
    ScanJobParam job = {};
    PushJobChoice choice = {};
    // Comparing with FALSE turns the BOOL into a bool, so any nonzero result counts as accepted.
    ASSERT_EQ(c.accepted, DecodePushCommand(c.command.data(), c.command.size(), c.platformC, &job, &choice) != FALSE);
    if (!c.accepted) continue;
    EXPECT_EQ(c.resolution, job.xResolution);
    EXPECT_EQ(c.resolution, job.yResolution);
    EXPECT_EQ(c.resolution, choice.resolution);
    EXPECT_EQ(c.color, job.colorMode);
    EXPECT_EQ(0, job.left);
    EXPECT_EQ(0, job.top);
    EXPECT_EQ(c.right, job.right);
    EXPECT_EQ(c.bottom, job.bottom);
    EXPECT_EQ(c.saveType, choice.saveType);
    EXPECT_EQ(c.source, job.source);
    EXPECT_EQ(c.multiPage, job.multiPage);
    EXPECT_EQ(c.multiPage, choice.multiPage);
    EXPECT_EQ(127, job.threshold);
    // Multiplying first matters, as 300 / 1200 alone would be 0 in integers. A4 width at 300 dpi
    // is 9921 * 300 / 1200 = 2480, with the fraction dropped.
    EXPECT_EQ(c.right * c.resolution / 1200, choice.pageWidth);
    EXPECT_EQ(c.bottom * c.resolution / 1200, choice.pageHeight);
  }
}

// Uses fixed pixel counts instead of the table's formula: paper 7 is 10200 by 16800 units, and 600
// / 1200 halves both.
TEST(PushCommandTest, LegalAt600DpiPageSize) {
  const BYTE command[] = {0x56, 3, 2, 7, 2, 0, 0};
  ScanJobParam job = {};
  PushJobChoice choice = {};
  ASSERT_TRUE(DecodePushCommand(command, sizeof command, FALSE, &job, &choice));
  EXPECT_EQ(5100, choice.pageWidth);
  EXPECT_EQ(8400, choice.pageHeight);
}

// Owns the argument strings and offers them as a writable argv. The pointers lead into storage, so
// storage must not change after construction, and a copied Args would still point into the
// original. There is no null entry after the last argument; argc() gives the end.
struct Args {
  std::vector<std::u16string> storage;
  std::vector<LPWSTR> argv;
  explicit Args(std::vector<std::u16string> a) : storage(std::move(a)) {
    // The reference is essential: a pointer into a loop copy would dangle after each pass.
    for (auto &s : storage) argv.push_back(s.data());
  }
  int argc() const { return static_cast<int>(argv.size()); }
};

// An unknown switch or a wrong argument count falls back to SCANHUB_SETTINGS. A push with the
// right count but too few digits or too long a path gives SCANHUB_REFUSED instead.
TEST(StartModesTest, CommandLines) {
  // These sit on both sides of the limit: with its terminating null, the first needs MAX_PATH + 1
  // characters and the second exactly MAX_PATH.
  const std::u16string longPath(MAX_PATH, u'x'), longestPath(MAX_PATH - 1, u'x');
  struct Case {
    const char *name;
    std::vector<std::u16string> args;
    BOOL platformC;
    ScanhubStartMode mode;
  } cases[] = {
      {"nothing", {u"Scanhub.exe"}, FALSE, SCANHUB_SETTINGS},
      {"restart", {u"Scanhub.exe", u"/RESTART"}, FALSE, SCANHUB_SETTINGS},
      {"register", {u"Scanhub.exe", u"-ins"}, FALSE, SCANHUB_REGISTER},
      {"unregister", {u"Scanhub.exe", u"-UNI"}, FALSE, SCANHUB_UNREGISTER},
      {"register with more", {u"Scanhub.exe", u"-INSX"}, FALSE, SCANHUB_SETTINGS},
      {"still image", {u"Scanhub.exe", u"/StiDevice:{6BDD1FC6}\\0000", u"/StiEvent:{X}"}, FALSE, SCANHUB_STI_LAUNCH},
      {"still image, any tail", {u"Scanhub.exe", u"/stideviceWHATEVER"}, FALSE, SCANHUB_STI_LAUNCH},
      {"still image cut short", {u"Scanhub.exe", u"/STIDEVIC"}, FALSE, SCANHUB_SETTINGS},
      {"push, lower case", {u"Scanhub.exe", u"-push_param", u"\\\\?\\usb#vid", u"210000"}, FALSE, SCANHUB_PUSH_PARAM},
      {"push, one argument short", {u"Scanhub.exe", u"-PUSH_PARAM", u"dev"}, FALSE, SCANHUB_SETTINGS},
      {"push, one too many", {u"Scanhub.exe", u"-PUSH_PARAM", u"dev", u"210000", u"x"}, FALSE, SCANHUB_SETTINGS},
      {"push, short digits", {u"Scanhub.exe", u"-PUSH_PARAM", u"dev", u"21000"}, FALSE, SCANHUB_REFUSED},
      {"push, short digits on zvr8N20", {u"Scanhub.exe", u"-PUSH_PARAM", u"dev", u"210000"}, TRUE, SCANHUB_REFUSED},
      {"push, empty digits", {u"Scanhub.exe", u"-PUSH_PARAM", u"dev", u""}, FALSE, SCANHUB_REFUSED},
      {"push, path too long", {u"Scanhub.exe", u"-PUSH_PARAM", longPath, u"210000"}, FALSE, SCANHUB_REFUSED},
      {"push, longest path", {u"Scanhub.exe", u"-PUSH_PARAM", longestPath, u"210000"}, FALSE, SCANHUB_PUSH_PARAM},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Args args(c.args);
    ScanhubStart start;
    EXPECT_EQ(c.mode, ParseScanhubCommandLine(args.argc(), args.argv.data(), c.platformC, &start));
  }
}

TEST(StartModesTest, PushParamDigitsBecomeTheCommand) {
  // One character per byte from byte 1: '0' + value, so values above 9 follow '9'.
  Args args({u"Scanhub.exe", u"-PUSH_PARAM", u"\\\\.\\usbscan0", u"32;121"});
  ScanhubStart start;
  ASSERT_EQ(SCANHUB_PUSH_PARAM, ParseScanhubCommandLine(args.argc(), args.argv.data(), FALSE, &start));
  EXPECT_EQ(std::u16string(u"\\\\.\\usbscan0"), std::u16string(start.devicePath));
  ASSERT_EQ(7u, start.commandLength);
  // The parser supplies the marker 0x56 itself. The semicolon is 0x3B, and 0x3B - 0x30 gives 11.
  const BYTE want[] = {0x56, 3, 2, 11, 1, 2, 1};
  EXPECT_EQ(0, std::memcmp(want, start.command, 7));
  // Extra digits beyond the command are not read; the zvr8N20 line takes seven.
  Args c({u"Scanhub.exe", u"-PUSH_PARAM", u"dev", u"21000019"});
  // Reuses start from the first parse, so the length and bytes must be overwritten.
  ASSERT_EQ(SCANHUB_PUSH_PARAM, ParseScanhubCommandLine(c.argc(), c.argv.data(), TRUE, &start));
  ASSERT_EQ(8u, start.commandLength);
  // The seventh digit, 1, lands in byte 7 as the scan mode; the 9 after it is ignored.
  EXPECT_EQ(1, start.command[7]);
  ScanJobParam job = {};
  PushJobChoice choice = {};
  EXPECT_TRUE(DecodePushCommand(start.command, start.commandLength, TRUE, &job, &choice));
  // The save type digit was 0, which alone means TIFF; the multi scan mode turns it into PDF.
  EXPECT_EQ(SAVE_TYPE_PDF, choice.saveType);
  EXPECT_EQ(4, job.source);
}

// The length must match exactly for the device line. Longer data is refused, not cut down, as 64
// bytes shows.
TEST(StartModesTest, EventDataLength) {
  EXPECT_TRUE(EventDataLengthOk(7, FALSE));
  EXPECT_FALSE(EventDataLengthOk(8, FALSE));
  EXPECT_TRUE(EventDataLengthOk(8, TRUE));
  EXPECT_FALSE(EventDataLengthOk(7, TRUE));
  EXPECT_FALSE(EventDataLengthOk(64, FALSE));
}

}  // namespace
