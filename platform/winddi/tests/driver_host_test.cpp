// A printer graphics DLL loaded and driven in GDI's order: hook table, PDEV on a private DEVMODE
// copy, the device surface and its hooks, punted drawing and the job's abort flag.
#include <gtest/gtest.h>

#include <filesystem>

#include "windows.h"
#include "winddi.h"
#include "winplat/ddi.h"
#include "wintest/test_root.h"

namespace {

namespace ddi = winplat::ddi;
namespace fs = std::filesystem;

class DriverHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::path target = root_.HostPath("Windows/System32/spool/drivers/x64/3/fixddi.dll");
    fs::create_directories(target.parent_path());
    fs::copy_file(wintest::BuildPath("modules/fixddi.dll"), target, fs::copy_options::overwrite_existing);
    module_ = LoadLibraryW(kPath);
    ASSERT_NE(module_, nullptr);
    log_ = reinterpret_cast<const char *(*)()>(GetProcAddress(module_, "FixtureLog"));
    clear_ = reinterpret_cast<void (*)()>(GetProcAddress(module_, "FixtureClearLog"));
    pixel_ = reinterpret_cast<int (*)(DHPDEV, int, int)>(GetProcAddress(module_, "FixturePixel"));
    ASSERT_TRUE(log_ && clear_ && pixel_);
    clear_();
  }
  void TearDown() override { FreeLibrary(module_); }

  static constexpr const char16_t *kPath = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\fixddi.dll";
  wintest::TestRoot root_;
  HMODULE module_ = nullptr;
  const char *(*log_)() = nullptr;
  void (*clear_)() = nullptr;
  int (*pixel_)(DHPDEV, int, int) = nullptr;
};

TEST_F(DriverHostTest, EnablesAPdevAndDrawsThroughItsHooks) {
  DWORD error = 0;
  auto driver = ddi::Driver::Load(kPath, &error);
  ASSERT_NE(driver, nullptr) << error;
  EXPECT_EQ(driver->Version(), static_cast<ULONG>(DDI_DRIVER_VERSION_NT4));
  EXPECT_NE(driver->Hook(INDEX_DrvBitBlt), nullptr);
  EXPECT_EQ(driver->Hook(INDEX_DrvTextOut), nullptr);

  bool aborted = false;
  ddi::Pdev::Options options;
  options.devmode = {1, 2, 3, 4};
  options.deviceName = u"Fixture";
  options.aborted = [&] { return aborted; };
  auto pdev = ddi::Pdev::Enable(driver, options, &error);
  ASSERT_NE(pdev, nullptr) << error;
  EXPECT_STREQ(log_(), "EnableDriver EnablePDEV CompletePDEV EnableSurface ");
  EXPECT_EQ(pdev->devmode()[0], 0x5A);  // the driver's own copy was corrected
  EXPECT_EQ(options.devmode[0], 1);
  EXPECT_EQ(pdev->gdiInfo().ulHorzRes, 64u);
  EXPECT_EQ(pdev->gdiInfo().ulHTOutputFormat, static_cast<ULONG>(HT_FORMAT_8BPP));
  EXPECT_EQ(pdev->devInfo().iDitherFormat, static_cast<ULONG>(BMF_8BPP));

  ddi::SurfaceInfo info;
  ASSERT_TRUE(ddi::QuerySurface(pdev->surface(), &info));
  EXPECT_EQ(info.type, static_cast<ULONG>(STYPE_DEVICE));
  EXPECT_EQ(info.hooks, static_cast<FLONG>(HOOK_BITBLT));
  SURFOBJ *so = pdev->surfobj();
  EXPECT_EQ(so->dhpdev, pdev->dhpdev());

  // A solid brush realised for the device's gray palette, drawn by the hook on the driver's page.
  winplat::gdi::BrushSpec spec;
  spec.color = RGB(0x30, 0x30, 0x30);
  BRUSHOBJ *pbo = ddi::CreateBrush(spec, winplat::gdi::DrawColors{}, so);
  ASSERT_NE(pbo, nullptr);
  EXPECT_EQ(pbo->iSolidColor, 0x30u);
  // Colours reach the gray halftone device as their luminance.
  EXPECT_EQ(ddi::DeviceColor(pdev->hdev(), RGB(255, 0, 0)), 76u);
  winplat::gdi::BrushSpec blue;
  blue.color = RGB(0, 0, 255);
  BRUSHOBJ *pboBlue = ddi::CreateBrush(blue, winplat::gdi::DrawColors{}, so);
  EXPECT_EQ(pboBlue->iSolidColor, 29u);
  ddi::DeleteBrush(pboBlue);
  auto bitblt = pdev->Hook<PFN_DrvBitBlt>(INDEX_DrvBitBlt);
  RECTL r{1, 1, 3, 2};
  ASSERT_TRUE(bitblt(so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, pbo, nullptr, 0xF0F0));
  EXPECT_EQ(pixel_(pdev->dhpdev(), 1, 1), 0x30);
  EXPECT_EQ(pixel_(pdev->dhpdev(), 3, 1), 255);
  auto escape = pdev->Hook<PFN_DrvEscape>(INDEX_DrvEscape);
  DWORD query = SETCOPYCOUNT;
  EXPECT_EQ(escape(so, QUERYESCSUPPORT, 4, &query, 0, nullptr), 1u);

  // Once the job is aborted the hooks fail.
  EXPECT_FALSE(EngCheckAbort(so));
  aborted = true;
  EXPECT_TRUE(EngCheckAbort(so));
  EXPECT_FALSE(bitblt(so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, pbo, nullptr, 0xF0F0));
  ddi::DeleteBrush(pbo);

  clear_();
  pdev.reset();
  EXPECT_STREQ(log_(), "DisableSurface DisablePDEV ");
  driver.reset();
  EXPECT_STREQ(log_(), "DisableSurface DisablePDEV DisableDriver ");
}

TEST_F(DriverHostTest, LoadFailures) {
  DWORD error = 0;
  EXPECT_EQ(ddi::Driver::Load(u"C:\\Windows\\System32\\missing.dll", &error), nullptr);
  EXPECT_NE(error, 0u);
  EXPECT_EQ(ddi::Pdev::Enable(nullptr, {}, &error), nullptr);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_BAD_DRIVER));
}

}  // namespace

namespace {

TEST_F(DriverHostTest, PagesRenderOnceOrPerBand) {
  DWORD error = 0;
  auto driver = ddi::Driver::Load(kPath, &error);
  ASSERT_NE(driver, nullptr) << error;
  static const struct {
    const char *name;
    BYTE mode;
    const char *log;
    std::vector<LONG> origins;
  } cases[] = {
      {"whole page", 'P', "SendPage ", {0}},
      {"bands", 'B', "StartBanding NextBand(16) NextBand(-1) ", {0, 16}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ddi::Pdev::Options options;
    options.devmode = {0, c.mode, 0};
    auto pdev = ddi::Pdev::Enable(driver, options, &error);
    ASSERT_NE(pdev, nullptr) << error;
    clear_();
    std::vector<LONG> origins;
    ASSERT_TRUE(pdev->RenderPage({[&](const ddi::Pdev::Band &band) {
      origins.push_back(band.origin.y);
      EXPECT_EQ(band.clip.right, 64);
      return true;
    }}));
    EXPECT_STREQ(log_(), c.log);
    EXPECT_EQ(origins, c.origins);
    // A failing operation fails the page.
    EXPECT_FALSE(pdev->RenderPage({[](const ddi::Pdev::Band &) { return false; }}));
  }
}

}  // namespace

namespace {

TEST_F(DriverHostTest, ResetHandsTheJobToANewPdev) {
  DWORD error = 0;
  auto driver = ddi::Driver::Load(kPath, &error);
  ASSERT_NE(driver, nullptr) << error;
  ddi::Pdev::Options options;
  options.devmode = {0, 'P', 0};
  auto old = ddi::Pdev::Enable(driver, options, &error);
  ASSERT_NE(old, nullptr);
  clear_();
  auto fresh = ddi::Pdev::Reset(*old, options, &error);
  ASSERT_NE(fresh, nullptr) << error;
  EXPECT_STREQ(log_(), "EnablePDEV CompletePDEV EnableSurface ResetPDEV ");
  clear_();
  old.reset();
  EXPECT_STREQ(log_(), "DisableSurface DisablePDEV ");

  // A refused reset leaves no new PDEV behind and the old one working.
  clear_();
  options.devmode = {0, 'P', 'F'};
  SetLastError(0xdeadbeef);
  EXPECT_EQ(ddi::Pdev::Reset(*fresh, options, &error), nullptr);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_BAD_DRIVER));
  EXPECT_STREQ(log_(), "EnablePDEV CompletePDEV EnableSurface ResetPDEV DisableSurface DisablePDEV ");
  EXPECT_TRUE(fresh->RenderPage({}));
}

}  // namespace
