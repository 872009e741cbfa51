// The printer-driver engine: surfaces, palettes, clips, paths, brushes and drawing on engine bitmaps.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "windows.h"
#include "winddi.h"
#include "winplat/ddi.h"
#include "wintest/test_root.h"

namespace {

namespace ddi = winplat::ddi;

// The documented 64-bit layouts.
static_assert(sizeof(DRVENABLEDATA) == 16);
static_assert(sizeof(DRVFN) == 16);
static_assert(offsetof(SURFOBJ, sizlBitmap) == 32 && offsetof(SURFOBJ, pvScan0) == 56 &&
              offsetof(SURFOBJ, lDelta) == 64 && offsetof(SURFOBJ, iType) == 76 && sizeof(SURFOBJ) == 80);
static_assert(offsetof(DEVINFO, cFonts) == 280 && offsetof(DEVINFO, cxDither) == 288 &&
              offsetof(DEVINFO, hpalDefault) == 296 && sizeof(DEVINFO) == 312);
static_assert(offsetof(GDIINFO, ptlPhysOffset) == 88 && offsetof(GDIINFO, ciDevice) == 108);
static_assert(sizeof(CLIPOBJ) == 24 && offsetof(CLIPOBJ, iDComplexity) == 20);
static_assert(sizeof(BRUSHOBJ) == 24 && sizeof(PATHOBJ) == 8 && sizeof(PERBANDINFO) == 20);
static_assert(sizeof(FONTOBJ) == 64 && sizeof(STROBJ) == 48 && sizeof(GLYPHPOS) == 24);
static_assert(sizeof(LINEATTRS) == 40 && sizeof(XLATEOBJ) == 24);

std::vector<ULONG> GrayEntries() {
  std::vector<ULONG> e(256);
  for (ULONG i = 0; i < 256; ++i) e[i] = 0x010101u * i;
  return e;
}

// An engine device with the gray palette of an 8-bit printer and an optional hook table.
struct Device {
  explicit Device(std::function<PFN(ULONG)> hook = nullptr, std::function<bool()> aborted = nullptr) {
    auto entries = GrayEntries();
    palette = EngCreatePalette(PAL_INDEXED, 256, entries.data(), 0, 0, 0);
    ddi::DeviceInfo info;
    info.hook = std::move(hook);
    info.palette = palette;
    info.aborted = std::move(aborted);
    hdev = ddi::CreateDevice(std::move(info));
  }
  ~Device() {
    ddi::DeleteDevice(hdev);
    EngDeletePalette(palette);
  }
  HPALETTE palette = nullptr;
  HDEV hdev = nullptr;
};

// A locked engine bitmap associated with |device|.
struct Bitmap {
  Bitmap(HDEV hdev, LONG cx, LONG cy, ULONG format = BMF_8BPP, FLONG fl = BMF_TOPDOWN) {
    hbm = EngCreateBitmap(SIZEL{cx, cy}, 0, format, fl, nullptr);
    EXPECT_NE(hbm, nullptr);
    if (hdev) {
      EXPECT_TRUE(EngAssociateSurface(reinterpret_cast<HSURF>(hbm), hdev, 0));
    }
    so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  }
  ~Bitmap() {
    EngUnlockSurface(so);
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
  }
  BYTE At(int x, int y) const { return static_cast<BYTE *>(so->pvScan0)[y * so->lDelta + x]; }
  void Fill(BYTE v) {
    for (LONG y = 0; y < so->sizlBitmap.cy; ++y)
      memset(static_cast<BYTE *>(so->pvScan0) + y * so->lDelta, v, static_cast<size_t>(so->sizlBitmap.cx));
  }
  HBITMAP hbm = nullptr;
  SURFOBJ *so = nullptr;
};

BRUSHOBJ SolidBrush(ULONG value) { return BRUSHOBJ{value, nullptr, 0}; }

TEST(EngineSurface, CreateBitmapFormatsAndErrors) {
  wintest::TestRoot root;
  static const struct {
    const char *name;
    ULONG format;
    FLONG fl;
    LONG cx, cy, width;
    LONG stride;  // 0: creation fails
  } cases[] = {
      {"1bpp top-down", BMF_1BPP, BMF_TOPDOWN, 33, 4, 0, 8},
      {"8bpp bottom-up", BMF_8BPP, 0, 10, 3, 0, -12},
      {"8bpp own stride", BMF_8BPP, BMF_TOPDOWN, 10, 3, 10, 10},
      {"24bpp", BMF_24BPP, BMF_TOPDOWN, 5, 2, 0, 16},
      {"32bpp bottom-up", BMF_32BPP, 0, 3, 2, 0, -12},
      {"bad format", 0, 0, 4, 4, 0, 0},
      {"zero width", BMF_8BPP, 0, 0, 4, 0, 0},
      {"stride too small", BMF_24BPP, 0, 4, 4, 11, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0xdeadbeef);
    HBITMAP hbm = EngCreateBitmap(SIZEL{c.cx, c.cy}, c.width, c.format, c.fl, nullptr);
    if (c.stride == 0) {
      EXPECT_EQ(hbm, nullptr);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
      continue;
    }
    ASSERT_NE(hbm, nullptr);
    SURFOBJ *so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->lDelta, c.stride);
    EXPECT_EQ(so->iType, STYPE_BITMAP);
    EXPECT_EQ(so->cjBits, static_cast<ULONG>((c.stride < 0 ? -c.stride : c.stride) * c.cy));
    BYTE *first = static_cast<BYTE *>(so->pvBits);
    EXPECT_EQ(static_cast<BYTE *>(so->pvScan0), c.stride > 0 ? first : first + (c.cy - 1) * -c.stride);
    EngUnlockSurface(so);
    EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(hbm)));
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(EngDeleteSurface(reinterpret_cast<HSURF>(hbm)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
}

TEST(EngineSurface, DeviceSurfaceHooksAndBanding) {
  wintest::TestRoot root;
  Device device;
  int pdev = 0;
  HSURF hs = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(&pdev), SIZEL{100, 50}, BMF_8BPP);
  ASSERT_NE(hs, nullptr);
  ddi::SetDevicePdev(device.hdev, reinterpret_cast<DHPDEV>(&pdev));
  const FLONG hooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_PLGBLT | HOOK_TEXTOUT | HOOK_PAINT | HOOK_STROKEPATH |
                      HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_LINETO | HOOK_COPYBITS | HOOK_TRANSPARENTBLT |
                      HOOK_ALPHABLEND | HOOK_GRADIENTFILL;
  EXPECT_EQ(hooks, 0x385FFu);
  EXPECT_TRUE(EngMarkBandingSurface(hs));
  EXPECT_TRUE(EngAssociateSurface(hs, device.hdev, hooks));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(EngAssociateSurface(hs, device.hdev, 0x80000000));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ddi::SurfaceInfo info;
  ASSERT_TRUE(ddi::QuerySurface(hs, &info));
  EXPECT_EQ(info.type, static_cast<ULONG>(STYPE_DEVICE));
  EXPECT_EQ(info.hooks, hooks);
  EXPECT_TRUE(info.banding);
  SURFOBJ *so = EngLockSurface(hs);
  ASSERT_NE(so, nullptr);
  EXPECT_EQ(so->dhsurf, reinterpret_cast<DHSURF>(&pdev));
  EXPECT_EQ(so->dhpdev, reinterpret_cast<DHPDEV>(&pdev));
  EXPECT_EQ(so->pvBits, nullptr);
  // Nothing draws on a device-managed surface but its driver.
  BRUSHOBJ black = SolidBrush(0);
  RECTL r{0, 0, 10, 10};
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(EngBitBlt(so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, &black, nullptr, 0xF0F0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EngUnlockSurface(so);
  EXPECT_TRUE(EngDeleteSurface(hs));
}

TEST(EnginePalette, CreateQueryDelete) {
  wintest::TestRoot root;
  auto entries = GrayEntries();
  HPALETTE pal = EngCreatePalette(PAL_INDEXED, 256, entries.data(), 0, 0, 0);
  ASSERT_NE(pal, nullptr);
  ULONG mode = 0, out[4] = {};
  EXPECT_EQ(EngQueryPalette(pal, &mode, 4, out), 4u);
  EXPECT_EQ(mode, static_cast<ULONG>(PAL_INDEXED));
  EXPECT_EQ(out[3], 0x030303u);
  HPALETTE bits = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xFF0000, 0xFF00, 0xFF);
  EXPECT_NE(bits, nullptr);
  static const struct {
    const char *name;
    ULONG mode, count;
    bool colors;
    FLONG r, g, b;
  } bad[] = {{"indexed without colours", PAL_INDEXED, 4, false, 0, 0, 0},
             {"indexed of none", PAL_INDEXED, 0, true, 0, 0, 0},
             {"overlapping masks", PAL_BITFIELDS, 0, false, 0xFF00, 0xFF00, 0xFF},
             {"unknown mode", 0x40, 0, false, 0, 0, 0}};
  for (const auto &c : bad) {
    SCOPED_TRACE(c.name);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(EngCreatePalette(c.mode, c.count, c.colors ? entries.data() : nullptr, c.r, c.g, c.b), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_TRUE(EngDeletePalette(pal));
  EXPECT_TRUE(EngDeletePalette(bits));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(EngDeletePalette(pal));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(EngineClip, EnumeratesRectanglesInBatchesAndDirections) {
  wintest::TestRoot root;
  winplat::gdi::Region region =
      winplat::gdi::Region(RECT{0, 0, 10, 10}).Combine(winplat::gdi::Region(RECT{20, 0, 30, 10}), RGN_OR)
          .Combine(winplat::gdi::Region(RECT{0, 20, 5, 25}), RGN_OR);
  CLIPOBJ *pco = ddi::CreateRegionClip(region);
  ASSERT_NE(pco, nullptr);
  EXPECT_EQ(pco->iDComplexity, DC_COMPLEX);
  EXPECT_EQ(pco->rclBounds.right, 30);
  EXPECT_EQ(pco->rclBounds.bottom, 25);
  EXPECT_EQ(CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0), 3u);
  EXPECT_EQ(CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 2), 0xFFFFFFFFu);
  struct {
    ULONG c;
    RECTL arcl[2];
  } batch;
  EXPECT_TRUE(CLIPOBJ_bEnum(pco, sizeof(batch), reinterpret_cast<ULONG *>(&batch)));
  ASSERT_EQ(batch.c, 2u);
  EXPECT_EQ(batch.arcl[0].left, 0);
  EXPECT_EQ(batch.arcl[1].left, 20);
  EXPECT_FALSE(CLIPOBJ_bEnum(pco, sizeof(batch), reinterpret_cast<ULONG *>(&batch)));
  ASSERT_EQ(batch.c, 1u);
  EXPECT_EQ(batch.arcl[0].top, 20);
  // Bottom-up, right to left: the lowest band first, its rightmost rectangle first.
  CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_LEFTUP, 0);
  EXPECT_TRUE(CLIPOBJ_bEnum(pco, sizeof(batch), reinterpret_cast<ULONG *>(&batch)));
  EXPECT_EQ(batch.arcl[0].top, 20);
  EXPECT_EQ(batch.arcl[1].left, 20);
  EngDeleteClip(pco);

  // A driver's own clip: DC_RECT means its bounds.
  CLIPOBJ *own = EngCreateClip();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->iDComplexity, DC_TRIVIAL);
  own->iDComplexity = DC_RECT;
  own->rclBounds = RECTL{1, 2, 3, 4};
  EXPECT_EQ(CLIPOBJ_cEnumStart(own, FALSE, CT_RECTANGLES, CD_ANY, 0), 1u);
  EXPECT_FALSE(CLIPOBJ_bEnum(own, sizeof(batch), reinterpret_cast<ULONG *>(&batch)));
  EXPECT_EQ(batch.c, 1u);
  EXPECT_EQ(batch.arcl[0].bottom, 4);
  EngDeleteClip(own);
}

TEST(EngineDraw, BitBltPatCopyClippedAndSourceCopyTranslated) {
  wintest::TestRoot root;
  Device device;
  Bitmap page(device.hdev, 16, 8);
  page.Fill(255);
  BRUSHOBJ gray = SolidBrush(0x40);
  RECTL r{2, 1, 12, 6};
  CLIPOBJ *clip = EngCreateClip();
  clip->iDComplexity = DC_RECT;
  clip->rclBounds = RECTL{4, 0, 16, 8};
  ASSERT_TRUE(EngBitBlt(page.so, nullptr, nullptr, clip, nullptr, &r, nullptr, nullptr, &gray, nullptr, 0xF0F0));
  EngDeleteClip(clip);
  EXPECT_EQ(page.At(3, 2), 255);  // clipped off
  EXPECT_EQ(page.At(4, 1), 0x40);
  EXPECT_EQ(page.At(11, 5), 0x40);
  EXPECT_EQ(page.At(12, 5), 255);  // right edge excluded
  EXPECT_EQ(page.At(11, 6), 255);

  // A 1-bit bitmap of the gray device keeps black and white.
  Bitmap mono(device.hdev, 8, 1, BMF_1BPP);
  BRUSHOBJ white = SolidBrush(1);
  RECTL two{0, 0, 2, 1};
  ASSERT_TRUE(EngBitBlt(mono.so, nullptr, nullptr, nullptr, nullptr, &two, nullptr, nullptr, &white, nullptr, 0xF0F0));
  EXPECT_EQ(static_cast<BYTE *>(mono.so->pvScan0)[0], 0xC0);
  RECTL monoOut{0, 7, 8, 8};
  POINTL monoAt{0, 0};
  ASSERT_TRUE(EngCopyBits(page.so, mono.so, nullptr, nullptr, &monoOut, &monoAt));
  EXPECT_EQ(page.At(0, 7), 255);
  EXPECT_EQ(page.At(2, 7), 0);

  // Source copy through a translation table (index i -> 255 - i).
  Bitmap source(device.hdev, 4, 4);
  source.Fill(10);
  std::vector<ULONG> table(256);
  for (ULONG i = 0; i < 256; ++i) table[i] = 255 - i;
  XLATEOBJ xlo{0, XO_TABLE, PAL_INDEXED, PAL_INDEXED, 256, table.data()};
  RECTL d{0, 0, 4, 4};
  POINTL s{0, 0};
  ASSERT_TRUE(EngCopyBits(page.so, source.so, nullptr, &xlo, &d, &s));
  EXPECT_EQ(page.At(0, 0), 245);
  EXPECT_EQ(page.At(3, 3), 245);
  EXPECT_EQ(XLATEOBJ_iXlate(&xlo, 3), 252u);
  // Destination inversion.
  RECTL one{0, 0, 1, 1};
  ASSERT_TRUE(EngBitBlt(page.so, nullptr, nullptr, nullptr, nullptr, &one, nullptr, nullptr, nullptr, nullptr, 0x5555));
  EXPECT_EQ(page.At(0, 0), 10);
}

// GDI's translations name both palettes: a 32-bit colour drawn on a driver's own 8-bit bitmap,
// which knows no device, lands on the gray the translation's destination palette gives it.
TEST(EngineDraw, TranslationsCarryTheirPalettes) {
  wintest::TestRoot root;
  std::vector<RGBQUAD> grays(256), two{{0, 0, 0, 0}, {255, 255, 255, 0}};
  for (int i = 0; i < 256; ++i) grays[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  XLATEOBJ *mono = ddi::CreateXlate(two, grays);
  ASSERT_NE(mono, nullptr);
  EXPECT_EQ(mono->flXlate, static_cast<FLONG>(XO_TABLE));
  EXPECT_EQ(XLATEOBJ_iXlate(mono, 1), 255u);
  EXPECT_EQ(XLATEOBJ_cGetPalette(mono, XO_SRCPALETTE, 0, nullptr), 2u);
  std::vector<ULONG> entries(256);
  EXPECT_EQ(XLATEOBJ_cGetPalette(mono, XO_DESTPALETTE, 256, entries.data()), 256u);
  EXPECT_EQ(entries[0x80], 0x808080u);
  ddi::DeleteXlate(mono);
  XLATEOBJ foreign{0, XO_TRIVIAL, 0, 0, 0, nullptr};
  SetLastError(0xdeadbeef);
  EXPECT_EQ(XLATEOBJ_cGetPalette(&foreign, XO_DESTPALETTE, 256, entries.data()), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));

  Bitmap page(nullptr, 4, 1);
  page.Fill(255);
  Bitmap colour(nullptr, 4, 1, BMF_32BPP);
  for (int x = 0; x < 4; ++x) static_cast<ULONG *>(colour.so->pvScan0)[x] = 0x606060;
  XLATEOBJ *direct = ddi::CreateXlate({}, grays);
  RECTL d{0, 0, 4, 1};
  POINTL s{0, 0};
  ASSERT_TRUE(EngCopyBits(page.so, colour.so, nullptr, direct, &d, &s));
  EXPECT_EQ(page.At(2, 0), 0x60);
  ddi::DeleteXlate(direct);
}

TEST(EngineDraw, SolidFillsOnEveryFormat) {
  wintest::TestRoot root;
  static const struct {
    const char *name;
    ULONG format;
    ULONG value;
    std::vector<BYTE> expect;  // the first pixel's bytes
  } cases[] = {{"1bpp", BMF_1BPP, 1, {0xC0}},
               {"8bpp", BMF_8BPP, 0x7F, {0x7F, 0x7F}},
               {"24bpp", BMF_24BPP, 0x123456, {0x56, 0x34, 0x12, 0x56}},
               {"32bpp", BMF_32BPP, 0x00ABCDEF, {0xEF, 0xCD, 0xAB, 0x00}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap bm(nullptr, 8, 2, c.format);
    BRUSHOBJ bo = SolidBrush(c.value);
    RECTL r{0, 0, 2, 1};
    ASSERT_TRUE(EngBitBlt(bm.so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, &bo, nullptr, 0xF0F0));
    const BYTE *row = static_cast<BYTE *>(bm.so->pvScan0);
    for (size_t i = 0; i < c.expect.size(); ++i) EXPECT_EQ(row[i], c.expect[i]) << i;
    EXPECT_EQ(static_cast<BYTE *>(bm.so->pvScan0)[bm.so->lDelta], 0);  // the next row untouched
  }
}

TEST(EngineDraw, LinesPathsAndPaint) {
  wintest::TestRoot root;
  Device device;
  Bitmap page(device.hdev, 20, 20);
  page.Fill(255);
  BRUSHOBJ black = SolidBrush(0);
  ASSERT_TRUE(EngLineTo(page.so, nullptr, &black, 2, 3, 8, 3, nullptr, R2_COPYPEN));
  EXPECT_EQ(page.At(2, 3), 0);
  EXPECT_EQ(page.At(7, 3), 0);
  EXPECT_EQ(page.At(8, 3), 255);  // the last point is not drawn
  ASSERT_TRUE(EngLineTo(page.so, nullptr, &black, 2, 3, 4, 3, nullptr, R2_NOT));
  EXPECT_EQ(page.At(2, 3), 255);

  PATHOBJ *path = EngCreatePath();
  ASSERT_NE(path, nullptr);
  POINTFIX pts[3] = {{LTOFX(15), LTOFX(10)}, {LTOFX(15), LTOFX(15)}, {LTOFX(10), LTOFX(15)}};
  ASSERT_TRUE(PATHOBJ_bMoveTo(path, POINTFIX{LTOFX(10), LTOFX(10)}));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path, pts, 3));
  ASSERT_TRUE(PATHOBJ_bCloseFigure(path));
  RECTFX bounds;
  PATHOBJ_vGetBounds(path, &bounds);
  EXPECT_EQ(bounds.xLeft, LTOFX(10));
  EXPECT_EQ(bounds.yBottom, LTOFX(15));
  PATHOBJ_vEnumStart(path);
  PATHDATA pd;
  EXPECT_FALSE(PATHOBJ_bEnum(path, &pd));
  EXPECT_EQ(pd.count, 4u);
  EXPECT_EQ(pd.flags & (PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE),
            static_cast<FLONG>(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE));
  BRUSHOBJ gray = SolidBrush(0x80);
  ASSERT_TRUE(EngFillPath(page.so, path, nullptr, &gray, nullptr, R2_COPYPEN, FP_ALTERNATEMODE));
  EXPECT_EQ(page.At(10, 10), 0x80);
  EXPECT_EQ(page.At(14, 14), 0x80);
  EXPECT_EQ(page.At(15, 14), 255);
  LINEATTRS la{};
  ASSERT_TRUE(EngStrokePath(page.so, path, nullptr, nullptr, &black, nullptr, &la, R2_COPYPEN));
  EXPECT_EQ(page.At(15, 15), 0);
  EXPECT_EQ(page.At(15, 12), 0);
  EngDeletePath(path);

  // A geometric stroke 4 pixels wide with butt caps: rows 8..11 across columns 2..9.
  PATHOBJ *wide = EngCreatePath();
  POINTFIX to{LTOFX(10), LTOFX(10)};
  ASSERT_TRUE(PATHOBJ_bMoveTo(wide, POINTFIX{LTOFX(2), LTOFX(10)}));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(wide, &to, 1));
  LINEATTRS geometric{};
  geometric.fl = LA_GEOMETRIC;
  geometric.iEndCap = ENDCAP_BUTT;
  geometric.iJoin = JOIN_BEVEL;
  geometric.elWidth.e = 4.0f;
  page.Fill(255);
  ASSERT_TRUE(EngStrokePath(page.so, wide, nullptr, nullptr, &black, nullptr, &geometric, R2_COPYPEN));
  EXPECT_EQ(page.At(2, 8), 0);
  EXPECT_EQ(page.At(9, 11), 0);
  EXPECT_EQ(page.At(5, 7), 255);
  EXPECT_EQ(page.At(5, 12), 255);
  EXPECT_EQ(page.At(1, 10), 255);
  EXPECT_EQ(page.At(10, 10), 255);
  geometric.iEndCap = ENDCAP_SQUARE;
  ASSERT_TRUE(EngStrokePath(page.so, wide, nullptr, nullptr, &black, nullptr, &geometric, R2_COPYPEN));
  EXPECT_EQ(page.At(0, 10), 0);
  EXPECT_EQ(page.At(11, 10), 0);
  EXPECT_EQ(page.At(12, 10), 255);
  EngDeletePath(wide);
  page.Fill(255);

  CLIPOBJ *area = ddi::CreateRegionClip(winplat::gdi::Region(RECT{0, 18, 20, 20}));
  ASSERT_TRUE(EngPaint(page.so, area, &gray, nullptr, R2_COPYPEN | (R2_COPYPEN << 8)));
  EngDeleteClip(area);
  EXPECT_EQ(page.At(0, 18), 0x80);
  EXPECT_EQ(page.At(19, 19), 0x80);
  EXPECT_EQ(page.At(0, 17), 255);

  RECTL erase{0, 0, 20, 1};
  ASSERT_TRUE(EngEraseSurface(page.so, &erase, 0x11));
  EXPECT_EQ(page.At(19, 0), 0x11);
  XFORML xf{};
  EXPECT_EQ(XFORMOBJ_iGetXform(nullptr, &xf), static_cast<ULONG>(GX_IDENTITY));
  EXPECT_EQ(xf.eM11, 1.0f);
}

// A pattern brush realised through the device's DrvRealizeBrush.
int g_realized = 0;
BOOL APIENTRY FixtureRealizeBrush(BRUSHOBJ *pbo, SURFOBJ *psoTarget, SURFOBJ *psoPattern, SURFOBJ *psoMask,
                                  XLATEOBJ *pxlo, ULONG iHatch) {
  ++g_realized;
  if (!psoPattern || psoMask || psoPattern->sizlBitmap.cx != 8) return FALSE;
  auto *rb = static_cast<BYTE *>(BRUSHOBJ_pvAllocRbrush(pbo, 8));
  if (!rb) return FALSE;
  for (int y = 0; y < 8; ++y) rb[y] = static_cast<BYTE *>(psoPattern->pvScan0)[y * psoPattern->lDelta];
  return TRUE;
}

TEST(EngineBrush, RealizedOnceThroughTheDriver) {
  wintest::TestRoot root;
  g_realized = 0;
  Device device([](ULONG index) -> PFN {
    return index == INDEX_DrvRealizeBrush ? reinterpret_cast<PFN>(&FixtureRealizeBrush) : nullptr;
  });
  Bitmap page(device.hdev, 8, 8);
  auto pattern = std::make_shared<winplat::gdi::Surface>();
  ASSERT_TRUE(winplat::gdi::AllocateSurface(pattern.get(), 8, 8, 8));
  pattern->palette = winplat::gdi::GrayPalette(256);
  for (int y = 0; y < 8; ++y) pattern->Row(y)[0] = static_cast<uint8_t>(y * 16);
  winplat::gdi::BrushSpec spec;
  spec.style = winplat::gdi::BrushSpec::Style::kPattern;
  spec.pattern = pattern;
  BRUSHOBJ *pbo = ddi::CreateBrush(spec, winplat::gdi::DrawColors{}, page.so);
  ASSERT_NE(pbo, nullptr);
  EXPECT_EQ(pbo->iSolidColor, 0xFFFFFFFFu);
  auto *rb = static_cast<BYTE *>(BRUSHOBJ_pvGetRbrush(pbo));
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb[3], 48);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(pbo), rb);
  EXPECT_EQ(g_realized, 1);
  // The engine draws the pattern itself when the driver punts.
  RECTL r{0, 0, 8, 8};
  ASSERT_TRUE(EngBitBlt(page.so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, pbo, nullptr, 0xF0F0));
  EXPECT_EQ(page.At(0, 5), 80);
  ddi::DeleteBrush(pbo);
}

TEST(EngineMisc, CheckAbortFollowsTheJob) {
  wintest::TestRoot root;
  bool aborted = false;
  Device device(nullptr, [&] { return aborted; });
  Bitmap page(device.hdev, 4, 4);
  EXPECT_FALSE(EngCheckAbort(page.so));
  aborted = true;
  EXPECT_TRUE(EngCheckAbort(page.so));
  EXPECT_FALSE(EngCheckAbort(nullptr));
  Bitmap loose(nullptr, 4, 4);
  EXPECT_FALSE(EngCheckAbort(loose.so));

  // A spooler job's cancel word takes over from the query while the job is set.
  struct Job : winplat::spool::JobCancelState {
    explicit Job(uint32_t *word) : JobCancelState(word) {}
  };
  uint32_t word = 0;
  ddi::SetDeviceJob(device.hdev, std::make_shared<Job>(&word));
  EXPECT_FALSE(EngCheckAbort(page.so));
  word = 1;
  EXPECT_TRUE(EngCheckAbort(page.so));
  ddi::SetDeviceJob(device.hdev, nullptr);
  aborted = false;
  EXPECT_FALSE(EngCheckAbort(page.so));

  void *p = EngAllocMem(FL_ZERO_MEMORY, 64, 0x74736574);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(static_cast<BYTE *>(p)[63], 0);
  EngFreeMem(p);
  HSEMAPHORE sem = EngCreateSemaphore();
  ASSERT_NE(sem, nullptr);
  EngAcquireSemaphore(sem);
  EngAcquireSemaphore(sem);  // re-entrant for its owner
  EngReleaseSemaphore(sem);
  EngReleaseSemaphore(sem);
  EngDeleteSemaphore(sem);
  EngSetLastError(ERROR_BAD_DRIVER_LEVEL);
  EXPECT_EQ(EngGetLastError(), static_cast<ULONG>(ERROR_BAD_DRIVER_LEVEL));
}

}  // namespace

namespace {

TEST(EngineDraw, StretchTransparentAlphaGradientAndMask) {
  wintest::TestRoot root;
  Device device;
  Bitmap page(device.hdev, 16, 16);
  page.Fill(255);
  Bitmap src(device.hdev, 2, 2);
  src.Fill(0);
  static_cast<BYTE *>(src.so->pvScan0)[1] = 100;  // (1,0)

  // 2 x 2 stretched to 8 x 8: each source pixel a 4 x 4 block; a reversed source mirrors.
  RECTL d{0, 0, 8, 8}, s{0, 0, 2, 2};
  ASSERT_TRUE(EngStretchBlt(page.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, COLORONCOLOR));
  EXPECT_EQ(page.At(3, 3), 0);
  EXPECT_EQ(page.At(4, 0), 100);
  EXPECT_EQ(page.At(7, 3), 100);
  EXPECT_EQ(page.At(8, 0), 255);
  RECTL mirrored{2, 0, 0, 2};
  RECTL d2{8, 8, 10, 10};
  ASSERT_TRUE(EngStretchBlt(page.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &d2, &mirrored, nullptr, COLORONCOLOR));
  EXPECT_EQ(page.At(8, 8), 100);
  EXPECT_EQ(page.At(9, 8), 0);

  // Transparent: the source's 0 pixels leave the page alone.
  page.Fill(255);
  RECTL t{0, 0, 2, 2};
  ASSERT_TRUE(EngTransparentBlt(page.so, src.so, nullptr, nullptr, &t, &s, 0, 0));
  EXPECT_EQ(page.At(0, 0), 255);
  EXPECT_EQ(page.At(1, 0), 100);

  // Constant alpha of one half over white.
  page.Fill(255);
  BLENDOBJ blend{{AC_SRC_OVER, 0, 128, 0}};
  RECTL a{0, 0, 2, 2};
  ASSERT_TRUE(EngAlphaBlend(page.so, src.so, nullptr, nullptr, &a, &s, &blend));
  EXPECT_NEAR(page.At(0, 0), 127, 1);

  // Horizontal gradient from black to white over 4 pixels: centres at 1/8, 3/8 ...
  page.Fill(255);
  TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {4, 1, 0xFF00, 0xFF00, 0xFF00, 0}};
  GRADIENT_RECT gr{0, 1};
  RECTL ext{0, 0, 4, 1};
  ASSERT_TRUE(EngGradientFill(page.so, nullptr, nullptr, v, 2, &gr, 1, &ext, nullptr, GRADIENT_FILL_RECT_H));
  EXPECT_LT(page.At(0, 0), page.At(1, 0));
  EXPECT_LT(page.At(2, 0), page.At(3, 0));
  EXPECT_EQ(page.At(4, 0), 255);
  GRADIENT_RECT outOfRange{0, 5};
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(EngGradientFill(page.so, nullptr, nullptr, v, 2, &outOfRange, 1, &ext, nullptr, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // ROP4 with a mask: pattern copy where the mask is 1, destination kept where it is 0.
  page.Fill(255);
  Bitmap mask(nullptr, 8, 1, BMF_1BPP);
  static_cast<BYTE *>(mask.so->pvScan0)[0] = 0xA0;  // pixels 0 and 2
  BRUSHOBJ black = SolidBrush(0);
  RECTL m{0, 0, 4, 1};
  POINTL origin{0, 0};
  ASSERT_TRUE(EngBitBlt(page.so, nullptr, mask.so, nullptr, nullptr, &m, nullptr, &origin, &black, nullptr, 0xAAF0));
  EXPECT_EQ(page.At(0, 0), 0);
  EXPECT_EQ(page.At(1, 0), 255);
  EXPECT_EQ(page.At(2, 0), 0);
  EXPECT_EQ(page.At(3, 0), 255);
}

TEST(EngineDraw, TextOutGlyphBitsAndOpaqueBox) {
  wintest::TestRoot root;
  Device device;
  Bitmap page(device.hdev, 16, 8);
  page.Fill(255);
  // One 3 x 2 glyph: row 0 "X.X", row 1 ".X."
  struct {
    POINTL origin;
    SIZEL size;
    BYTE rows[2];
  } bits{{0, -2}, {3, 2}, {0xA0, 0x40}};
  GLYPHDEF def;
  def.pgb = reinterpret_cast<GLYPHBITS *>(&bits);
  GLYPHPOS pos{1, &def, {4, 5}};
  STROBJ str{1, SO_HORIZONTAL, 0, {0, 0, 0, 0}, &pos, nullptr};
  BRUSHOBJ black = SolidBrush(0), gray = SolidBrush(0xC0);
  RECTL opaque{0, 0, 16, 2};
  ASSERT_TRUE(EngTextOut(page.so, &str, nullptr, nullptr, nullptr, &opaque, &black, &gray, nullptr, R2_COPYPEN));
  EXPECT_EQ(page.At(15, 1), 0xC0);
  EXPECT_EQ(page.At(4, 3), 0);
  EXPECT_EQ(page.At(5, 3), 255);
  EXPECT_EQ(page.At(6, 3), 0);
  EXPECT_EQ(page.At(5, 4), 0);
  EXPECT_EQ(page.At(4, 4), 255);
}

}  // namespace

namespace {

TEST(EngineRules, HalftoneGrayAndStretchSource) {
  static const struct {
    COLORREF color;
    BYTE gray;
  } grays[] = {{RGB(0, 0, 0), 0},       {RGB(255, 255, 255), 255}, {RGB(255, 0, 0), 76},
               {RGB(0, 255, 0), 150},   {RGB(0, 0, 255), 29},      {RGB(128, 128, 128), 128},
               {RGB(255, 255, 0), 226}, {RGB(1, 1, 1), 1}};
  for (const auto &c : grays) {
    SCOPED_TRACE(c.color);
    EXPECT_EQ(ddi::HalftoneGray(c.color), c.gray);
  }
  // The rule is the one EngStretchBlt draws with, enlarging and reducing.
  wintest::TestRoot root;
  Device device;
  static const struct {
    LONG from, to;
  } sizes[] = {{3, 7}, {7, 3}, {5, 5}, {2, 9}};
  for (const auto &c : sizes) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    Bitmap src(device.hdev, c.from, 1), dst(device.hdev, c.to, 1);
    for (LONG x = 0; x < c.from; ++x) static_cast<BYTE *>(src.so->pvScan0)[x] = static_cast<BYTE>(10 * x);
    RECTL d{0, 0, c.to, 1}, s{0, 0, c.from, 1};
    ASSERT_TRUE(EngStretchBlt(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, COLORONCOLOR));
    for (LONG x = 0; x < c.to; ++x) EXPECT_EQ(dst.At(x, 0), 10 * ddi::StretchSource(x, c.to, c.from)) << x;
  }
}

}  // namespace
