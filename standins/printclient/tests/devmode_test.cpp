// The job's DEVMODE: the command line's fields go through the driver's merge; the rest stays the
// printer's default.
#include <filesystem>

#include "print_fixture.h"

namespace printclient {
namespace {

// Calls PrepareDevmode twice on one file printer, first with empty options for a baseline and then
// with five fields set, and compares the two results field by field.
class JobDevmode : public PrinterRoot {};

TEST_F(JobDevmode, OptionsAreMergedByTheDriver) {
  InstallFilePrinter("Laser", "laser.prn");
  HANDLE h = Open("Laser");
  ASSERT_TRUE(h);
  std::vector<BYTE> defaults, job;
  std::string error;
  ASSERT_EQ(kExitOk, PrepareDevmode(h, Widen("Laser"), PrintOptions{}, &defaults, &error)) << error;
  PrintOptions o;
  o.paper = DMPAPER_A5;
  o.orientation = DMORIENT_LANDSCAPE;
  o.copies = 3;
  o.collate = DMCOLLATE_TRUE;
  o.duplex = DMDUP_VERTICAL;
  ASSERT_EQ(kExitOk, PrepareDevmode(h, Widen("Laser"), o, &job, &error)) << error;
  ClosePrinter(h);
  // The options only change values inside the structure, so the buffer keeps its size and the
  // driver's private part after it keeps its length.
  ASSERT_EQ(defaults.size(), job.size());
  const auto &d = *reinterpret_cast<const DEVMODEW *>(defaults.data());
  const auto &j = *reinterpret_cast<const DEVMODEW *>(job.data());
  EXPECT_EQ(Widen(kDriverName), WString(j.dmDeviceName));
  EXPECT_EQ(DMPAPER_A5, j.dmPaperSize);
  EXPECT_EQ(DMORIENT_LANDSCAPE, j.dmOrientation);
  EXPECT_EQ(3, j.dmCopies);
  EXPECT_EQ(DMCOLLATE_TRUE, j.dmCollate);
  EXPECT_EQ(DMDUP_VERTICAL, j.dmDuplex);
  EXPECT_EQ(d.dmDriverExtra, j.dmDriverExtra);
  EXPECT_EQ(d.dmPrintQuality, j.dmPrintQuality) << "fields not given keep the default";
  // Guards the check for 3 copies: if the default were 3 already, that check would pass without a
  // merge.
  EXPECT_NE(d.dmCopies, j.dmCopies);
  // Scale was not among the options, so the 100 comes from the defaults.
  EXPECT_EQ("devmode paper 11 orientation 2 copies 3 collate 1 duplex 2 scale 100", DescribeDevmode(j));
}

}  // namespace
}  // namespace printclient
