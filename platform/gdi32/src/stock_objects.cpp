// Stock objects: brushes, pens, the default palette, the memory DCs' 1 x 1 bitmap, stock fonts.
#include <array>

#include "gdi_private.h"

namespace winplat::gdi {
// The text code defines the real one; this stands in while it is absent.
__attribute__((weak)) HFONT CreateStockFont(int stockIndex) { return nullptr; }
}  // namespace winplat::gdi

namespace gdi32 {
namespace {

constexpr int kStockCount = DC_PEN + 1;

std::mutex g_stockLock;
std::array<HGDIOBJ, kStockCount> g_stock{};
HBITMAP g_stockBitmap;

bool IsFontIndex(int index) {
  return (index >= OEM_FIXED_FONT && index <= DEVICE_DEFAULT_FONT) || index == SYSTEM_FIXED_FONT ||
         index == DEFAULT_GUI_FONT;
}

HGDIOBJ Insert(std::shared_ptr<GdiObject> object) {
  object->stock = true;
  return winplat::gdi::InsertGdiObject(std::move(object));
}

HGDIOBJ MakeBrush(UINT style, COLORREF color, bool dcBrush = false) {
  auto brush = std::make_shared<BrushObject>();
  brush->style = style;
  brush->color = color;
  brush->dcBrush = dcBrush;
  return Insert(brush);
}

HGDIOBJ MakePen(UINT style, COLORREF color, bool dcPen = false) {
  auto pen = std::make_shared<PenObject>();
  pen->style = style;
  pen->width = 0;
  pen->color = color;
  pen->dcPen = dcPen;
  return Insert(pen);
}

HGDIOBJ MakeDefaultPalette() {
  // The twenty static colours of the system palette.
  static const BYTE kColors[20][3] = {
      {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
      {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
      {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
      {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
  auto palette = std::make_shared<PaletteObject>();
  for (const auto &c : kColors) palette->entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
  return Insert(palette);
}

HGDIOBJ MakeNonFont(int index) {
  switch (index) {
    case WHITE_BRUSH: return MakeBrush(BS_SOLID, RGB(255, 255, 255));
    case LTGRAY_BRUSH: return MakeBrush(BS_SOLID, RGB(192, 192, 192));
    case GRAY_BRUSH: return MakeBrush(BS_SOLID, RGB(128, 128, 128));
    case DKGRAY_BRUSH: return MakeBrush(BS_SOLID, RGB(64, 64, 64));
    case BLACK_BRUSH: return MakeBrush(BS_SOLID, RGB(0, 0, 0));
    case NULL_BRUSH: return MakeBrush(BS_NULL, 0);
    case WHITE_PEN: return MakePen(PS_SOLID, RGB(255, 255, 255));
    case BLACK_PEN: return MakePen(PS_SOLID, RGB(0, 0, 0));
    case NULL_PEN: return MakePen(PS_NULL, 0);
    case DEFAULT_PALETTE: return MakeDefaultPalette();
    case DC_BRUSH: return MakeBrush(BS_SOLID, RGB(255, 255, 255), true);
    case DC_PEN: return MakePen(PS_SOLID, 0, true);
  }
  return nullptr;
}

}  // namespace

HGDIOBJ StockObject(int index) {
  if (index < 0 || index >= kStockCount) return nullptr;
  {
    std::lock_guard<std::mutex> lock(g_stockLock);
    if (g_stock[static_cast<size_t>(index)]) return g_stock[static_cast<size_t>(index)];
    if (!IsFontIndex(index)) return g_stock[static_cast<size_t>(index)] = MakeNonFont(index);
  }
  // Fonts come from the text code, called without our locks held. Should it make a DC on the
  // way (which asks for SYSTEM_FONT), that DC starts without a font instead of recursing.
  static thread_local bool makingFont = false;
  if (makingFont) return nullptr;
  makingFont = true;
  HFONT font = winplat::gdi::CreateStockFont(index);
  makingFont = false;
  if (!font) return nullptr;
  std::lock_guard<std::mutex> lock(g_stockLock);
  if (g_stock[static_cast<size_t>(index)]) {
    DeleteObject(font);
    return g_stock[static_cast<size_t>(index)];
  }
  if (auto object = winplat::gdi::LookupGdiObject(font)) object->stock = true;
  return g_stock[static_cast<size_t>(index)] = font;
}

HBITMAP StockBitmap() {
  std::lock_guard<std::mutex> lock(g_stockLock);
  if (!g_stockBitmap) {
    auto bitmap = std::make_shared<BitmapObject>();
    bitmap->surface = std::make_shared<Surface>();
    bitmap->surface->palette = winplat::gdi::DefaultPalette(1);
    if (!winplat::gdi::AllocateSurface(bitmap->surface.get(), 1, 1, 1, 2)) return nullptr;
    g_stockBitmap = static_cast<HBITMAP>(Insert(bitmap));
  }
  return g_stockBitmap;
}

}  // namespace gdi32

HGDIOBJ WINAPI GetStockObject(int i) {
  HGDIOBJ object = gdi32::StockObject(i);
  if (!object) SetLastError(ERROR_INVALID_PARAMETER);
  return object;
}
