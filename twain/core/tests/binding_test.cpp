// The driver's status codes as results, the error texts, the resolution table, and the wrappers
// without a driver; the image-effect wrappers without their library and the margin mask.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ds_fixture.h"
#include "lld.h"
#include "pixtune.h"

namespace {

TEST(LldTablesTest, StatusesBecomeResults) {
  static const struct {
    int status, result;
  } cases[] = {
      {-3, -1}, {-1, -1}, {0, 0},    {1, -1},    {2, 200}, {3, -21}, {4, -4},  {5, 0},   {6, -7},   {7, -73},
      {8, -72}, {9, -12}, {10, -1},  {11, -1},   {12, -210}, {13, -74}, {14, -9}, {15, -75}, {16, 1}, {17, -1},
  };
  for (const auto &c : cases) EXPECT_EQ(c.result, LldResultMap(c.status)) << "status " << c.status;
}

TEST(LldTablesTest, ErrorTextsByOperationAndResult) {
  static const struct {
    int op, result;
    UINT id;
  } cases[] = {
      {0, -21, 1104}, {0, -1, 1101},  {0, -73, 1101}, {1, -73, 1139}, {1, -72, 1143}, {1, -21, 1104},
      {1, -7, 1140},  {1, -1, 1103},  {6, -210, 1101}, {6, -100, 1105}, {6, -72, 1143}, {6, -21, 1104},
      {6, -7, 1140},  {6, -4, 1101},  {6, -9, 1103},  {2, -21, 1103}, {13, -4, 1103},
  };
  for (const auto &c : cases) EXPECT_EQ(c.id, GetLLDErrorTextId(c.op, c.result)) << c.op << "/" << c.result;
}

TEST(LldTablesTest, ResolutionTable) {
  const int expect[] = {75, 150, 300, 600, 1200, 300};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(expect[i], GetResolutionDpi(i));
  SetHostResolutionSlot(200);
  EXPECT_EQ(200, GetResolutionDpi(6));
  EXPECT_EQ(0, GetResolutionDpi(7));
  EXPECT_EQ(0, GetResolutionDpi(-1));
}

class UnboundTest : public dstest::DsTest {};

TEST_F(UnboundTest, EveryCallFailsWithoutTheDriver) {
  CLLDVastel lld;
  EXPECT_EQ(0, lld.Init());  // no driver in the data source's folder
  EXPECT_FALSE(lld.IsLoaded());
  EXPECT_NE(std::string::npos, Debug().find("C:\\Windows\\twain_64\\R7T30\\zvr7lld.dll"));
  int a = 0, b = 0;
  char row[16];
  EXPECT_EQ(-1, lld.DevMon_Open("\\\\.\\Usbscan"));
  EXPECT_EQ(-1, lld.DevMon_Close());
  EXPECT_EQ(-1, lld.DevMon_StartScan());
  EXPECT_EQ(-1, lld.DevMon_ReadScanData(row, 16, &a));
  EXPECT_EQ(-1, lld.DevMon_GetScanParameter(&a, &b));
  EXPECT_EQ(-1, lld.DevMon_GetCurScanLineNum(&a, &b));
  EXPECT_EQ(-1, lld.DevMon_CancelScan());
  EXPECT_EQ(-1, lld.DevMon_GetADFStatus());
  EXPECT_EQ(-1, lld.DevMon_CheckConnect(1, nullptr));
  EXPECT_EQ(-1, lld.DevMon_BroadcastMFP(&a, nullptr, 0));
  EXPECT_EQ(0, lld.DevMon_CheckNetDevice("10.0.0.1", "public"));
  EXPECT_EQ(0, lld.DevMon_Nop13());
  EXPECT_EQ(0, lld.DevMon_Nop14());
}

TEST_F(UnboundTest, AModulePathTooLongToTakeWholeLoadsNothing) {
  WCHAR folder[MAX_PATH];
  ASSERT_TRUE(GetDsModuleFolder(folder));
  EXPECT_EQ(std::basic_string<WCHAR>(TEXT("C:\\Windows\\twain_64\\R7T30\\")), folder);
  std::basic_string<WCHAR> path = TEXT("C:\\");
  path += std::basic_string<WCHAR>(260, 'a');
  SetDsModulePath(path.c_str());
  EXPECT_FALSE(GetDsModuleFolder(folder));
  CLLDVastel lld;
  EXPECT_EQ(0, lld.Init());
  EXPECT_EQ(nullptr, Pixtune_Load());
}

class PixtuneAbsentTest : public dstest::DsTest {};

TEST_F(PixtuneAbsentTest, EveryWrapperAnswersNotLoaded) {
  HMODULE lib = Pixtune_Load();
  EXPECT_EQ(nullptr, lib);
  EXPECT_NE(std::string::npos, Debug().find("load Pixtune.dll fail!"));
  BYTE data[12] = {};
  PixtuneImage image = MakePixtuneImage(4, 1, 24);
  const int32_t four[4] = {};
  BYTE table[256], histogram[kHistogramBytes];
  EXPECT_EQ(4, Pixtune_ChangeToGrayPreview(lib, image, data));
  EXPECT_EQ(4, Pixtune_ThresholdPreview(lib, image, data, 128));
  EXPECT_EQ(4, Pixtune_ChangeGamma(lib, image, data, 1.0f));
  EXPECT_EQ(4, Pixtune_Descreen(lib, image, data));
  EXPECT_EQ(4, Pixtune_CorrectFading(lib, image, data, 1));
  EXPECT_EQ(4, Pixtune_ColorCurveAdjust(lib, image, data, four));
  EXPECT_EQ(4, Pixtune_ChangeBrightContrast(lib, image, data, four, four));
  EXPECT_EQ(4, Pixtune_CurveBrightContrast(lib, 0, 0, table));
  EXPECT_EQ(4, Pixtune_GetHistogramData(lib, histogram, image, data));
  EXPECT_EQ(4, Pixtune_RotationImg(lib, 90, image, data, image, data));
  for (int mode : {0, 1, 2}) {
    ScanSetting s = DefaultScanSetting();
    s.colourMode = mode;
    EXPECT_EQ(4, ApplyPreviewEffects(lib, image, data, s));
  }
  Pixtune_SetGrayPreviewFlag(lib, 1);
  Pixtune_Free(lib);
}

// Rows of a 4-pixel-wide 8-bit band painted white, one character per byte.
std::vector<std::string> Masked(int rows, const SelectionMargins &m, int first, int pageHeight, int width = 4) {
  std::vector<BYTE> band(static_cast<size_t>(rows) * width, 0);
  EXPECT_EQ(0, MaskOutsideSelection(nullptr, MakePixtuneImage(width, rows, 8), band.data(), m, first, pageHeight));
  std::vector<std::string> out;
  for (int r = 0; r < rows; ++r) {
    std::string row;
    for (int x = 0; x < width; ++x) row += band[r * width + x] == 255 ? '#' : '.';
    out.push_back(row);
  }
  return out;
}

TEST(MaskTest, PaintsWhatLiesOutsideTheSelection) {
  using Rows = std::vector<std::string>;
  // Wholly inside the top margin.
  EXPECT_EQ(Rows({"####", "####"}), Masked(2, {0, 0, 5, 0}, 2, 100));
  // Straddling the top margin, with left and right margins.
  EXPECT_EQ(Rows({"####", "#..#", "#..#"}), Masked(3, {1, 1, 5, 0}, 4, 100));
  // Past the page's bottom margin.
  EXPECT_EQ(Rows({"....", "####", "####"}), Masked(3, {0, 0, 0, 2}, 7, 10));
  // Margins wider than the band are held to it.
  EXPECT_EQ(Rows({"####"}), Masked(1, {9, 0, 0, 0}, 0, 10));
  EXPECT_EQ(Rows({"####"}), Masked(1, {0, 1 << 30, 0, 0}, 0, 10));
  EXPECT_EQ(Rows({"...."}), Masked(1, {-5, -5, -5, -5}, 0, 10));
  EXPECT_EQ(1, MaskOutsideSelection(nullptr, MakePixtuneImage(4, 1, 8), nullptr, {1, 1, 1, 1}, 0, 10));
}

}  // namespace
