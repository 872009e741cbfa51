// Pixel access and colour conversion for 1/4/8/16/24/32-bit surfaces.
#include <algorithm>
#include <cstring>

#include "pixel_translate.h"

namespace winplat::gdi {
namespace {

constexpr uint64_t kMaxSurfaceBytes = uint64_t{1} << 30;

int CountBits(uint32_t v) { return __builtin_popcount(v); }
int LowestBit(uint32_t v) { return v ? __builtin_ctz(v) : 0; }

// An n-bit channel value widened to 8 bits by repeating its bits (5 bits: v << 3 | v >> 2).
uint32_t Widen(uint32_t value, int bits) {
  if (bits <= 0) return 0;
  if (bits >= 8) return (value >> (bits - 8)) & 0xFF;
  uint32_t r = value << (8 - bits);
  for (int filled = bits; filled < 8; filled *= 2) r |= r >> filled;
  return r & 0xFF;
}

uint32_t Narrow(uint32_t value8, int bits) {
  if (bits <= 0) return 0;
  if (bits <= 8) return value8 >> (8 - bits);
  uint32_t max = (bits >= 32) ? 0xFFFFFFFFu : ((1u << bits) - 1);
  return static_cast<uint32_t>((uint64_t{value8} * max + 127) / 255);
}

}  // namespace

bool AllocateSurface(Surface *surface, int width, int height, int bitsPerPixel, int stride) {
  if (width <= 0 || height <= 0 || !IsSurfaceFormat(bitsPerPixel)) return false;
  uint64_t minStride = (uint64_t{static_cast<uint32_t>(width)} * bitsPerPixel + 7) / 8;
  uint64_t rowBytes = stride > 0 ? static_cast<uint64_t>(stride)
                                 : ((uint64_t{static_cast<uint32_t>(width)} * bitsPerPixel + 31) / 32) * 4;
  if (rowBytes < minStride) return false;
  uint64_t total = rowBytes * static_cast<uint64_t>(height);
  if (total > kMaxSurfaceBytes) return false;
  surface->width = width;
  surface->height = height;
  surface->bitsPerPixel = bitsPerPixel;
  surface->stride = static_cast<int>(rowBytes);
  surface->bottomUp = false;
  surface->storage.assign(static_cast<size_t>(total), 0);
  surface->bits = surface->storage.data();
  if (bitsPerPixel <= 8 && surface->palette.empty()) surface->palette = DefaultPalette(bitsPerPixel);
  return true;
}

void SurfaceMasks(const Surface &surface, uint32_t masks[3]) {
  if (surface.redMask | surface.greenMask | surface.blueMask) {
    masks[0] = surface.redMask;
    masks[1] = surface.greenMask;
    masks[2] = surface.blueMask;
  } else if (surface.bitsPerPixel == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  } else {
    masks[0] = 0xFF0000;
    masks[1] = 0x00FF00;
    masks[2] = 0x0000FF;
  }
}

std::vector<RGBQUAD> GrayPalette(int entries) {
  std::vector<RGBQUAD> palette(static_cast<size_t>(std::max(entries, 0)));
  for (int i = 0; i < entries; ++i) {
    BYTE v = static_cast<BYTE>(entries > 1 ? i * 255 / (entries - 1) : 0);
    palette[static_cast<size_t>(i)] = RGBQUAD{v, v, v, 0};
  }
  return palette;
}

std::vector<RGBQUAD> DefaultPalette(int bitsPerPixel) {
  if (bitsPerPixel == 1) return {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  if (bitsPerPixel != 4 && bitsPerPixel != 8) return {};
  // The sixteen VGA colours (B, G, R).
  static const BYTE kVga[16][3] = {{0, 0, 0},       {0, 0, 128},     {0, 128, 0},   {0, 128, 128},
                                   {128, 0, 0},     {128, 0, 128},   {128, 128, 0}, {192, 192, 192},
                                   {128, 128, 128}, {0, 0, 255},     {0, 255, 0},   {0, 255, 255},
                                   {255, 0, 0},     {255, 0, 255},   {255, 255, 0}, {255, 255, 255}};
  std::vector<RGBQUAD> palette;
  for (const auto &c : kVga) palette.push_back(RGBQUAD{c[0], c[1], c[2], 0});
  if (bitsPerPixel == 4) return palette;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        palette.push_back(RGBQUAD{static_cast<BYTE>(b * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(r * 51), 0});
  for (int i = 0; palette.size() < 256; ++i) {
    BYTE v = static_cast<BYTE>(8 + i * 10);
    palette.push_back(RGBQUAD{v, v, v, 0});
  }
  return palette;
}

ChannelLayout LayoutOf(const Surface &surface) {
  ChannelLayout layout;
  uint32_t masks[3];
  SurfaceMasks(surface, masks);
  for (int i = 0; i < 3; ++i) {
    layout.mask[i] = masks[i];
    layout.shift[i] = LowestBit(masks[i]);
    layout.bits[i] = CountBits(masks[i]);
  }
  return layout;
}

COLORREF DecodePacked(const ChannelLayout &layout, uint32_t value) {
  uint32_t c[3];
  for (int i = 0; i < 3; ++i) c[i] = Widen((value & layout.mask[i]) >> layout.shift[i], layout.bits[i]);
  return RGB(c[0], c[1], c[2]);
}

uint32_t EncodePacked(const ChannelLayout &layout, COLORREF color) {
  uint32_t c[3] = {GetRValue(color), GetGValue(color), GetBValue(color)};
  uint32_t value = 0;
  for (int i = 0; i < 3; ++i) value |= (Narrow(c[i], layout.bits[i]) << layout.shift[i]) & layout.mask[i];
  return value;
}

int NearestPaletteIndex(const std::vector<RGBQUAD> &palette, COLORREF color) {
  int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  int best = 0;
  int bestDistance = 0x7FFFFFFF;
  for (size_t i = 0; i < palette.size(); ++i) {
    int dr = palette[i].rgbRed - r, dg = palette[i].rgbGreen - g, db = palette[i].rgbBlue - b;
    int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int>(i);
      if (distance == 0) break;
    }
  }
  return best;
}

uint32_t ReadPixel(const Surface &surface, int x, int y) {
  const uint8_t *row = surface.Row(y);
  switch (surface.bitsPerPixel) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    case 8: return row[x];
    case 16: return static_cast<uint32_t>(row[2 * x] | (row[2 * x + 1] << 8));
    case 24: return static_cast<uint32_t>(row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16));
    case 32: {
      uint32_t v;
      std::memcpy(&v, row + 4 * x, 4);
      return v;
    }
  }
  return 0;
}

void WritePixel(Surface &surface, int x, int y, uint32_t value) {
  uint8_t *row = surface.Row(y);
  switch (surface.bitsPerPixel) {
    case 1: {
      uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      row[x >> 3] = static_cast<uint8_t>((value & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
      break;
    }
    case 4: {
      uint8_t &b = row[x >> 1];
      b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | (value & 0xF)) : static_cast<uint8_t>((b & 0x0F) | ((value & 0xF) << 4));
      break;
    }
    case 8: row[x] = static_cast<uint8_t>(value); break;
    case 16:
      row[2 * x] = static_cast<uint8_t>(value);
      row[2 * x + 1] = static_cast<uint8_t>(value >> 8);
      break;
    case 24:
      row[3 * x] = static_cast<uint8_t>(value);
      row[3 * x + 1] = static_cast<uint8_t>(value >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(value >> 16);
      break;
    case 32: std::memcpy(row + 4 * x, &value, 4); break;
  }
}

COLORREF PixelToColor(const Surface &surface, uint32_t value) {
  if (surface.bitsPerPixel <= 8) {
    if (value >= surface.palette.size()) return 0;
    const RGBQUAD &q = surface.palette[value];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
  if (surface.bitsPerPixel == 24) return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
  return DecodePacked(LayoutOf(surface), value);
}

uint32_t ColorToPixel(const Surface &surface, COLORREF color) {
  color &= 0x00FFFFFF;
  if (surface.bitsPerPixel <= 8) return static_cast<uint32_t>(NearestPaletteIndex(surface.palette, color));
  if (surface.bitsPerPixel == 24)
    return static_cast<uint32_t>(GetBValue(color) | (GetGValue(color) << 8) | (GetRValue(color) << 16));
  return EncodePacked(LayoutOf(surface), color);
}

void StoreWork(uint8_t *work, int workBytes, uint32_t value) {
  for (int i = 0; i < workBytes; ++i) work[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t LoadWork(const uint8_t *work, int workBytes) {
  uint32_t v = 0;
  for (int i = 0; i < workBytes; ++i) v |= static_cast<uint32_t>(work[i]) << (8 * i);
  return v;
}

void UnpackRow(const Surface &surface, int y, int x, int count, uint8_t *work) {
  const uint8_t *row = surface.Row(y);
  switch (surface.bitsPerPixel) {
    case 1:
      for (int i = 0; i < count; ++i) {
        int px = x + i;
        work[i] = ((row[px >> 3] >> (7 - (px & 7))) & 1) ? 0xFF : 0x00;
      }
      break;
    case 4:
      for (int i = 0; i < count; ++i) {
        int px = x + i;
        work[i] = (row[px >> 1] >> ((px & 1) ? 0 : 4)) & 0xF;
      }
      break;
    default: {
      int bytes = surface.bitsPerPixel / 8;
      std::memcpy(work, row + static_cast<size_t>(x) * bytes, static_cast<size_t>(count) * bytes);
    }
  }
}

void PackRow(Surface &surface, int y, int x, int count, const uint8_t *work) {
  uint8_t *row = surface.Row(y);
  switch (surface.bitsPerPixel) {
    case 1:
      for (int i = 0; i < count; ++i) {
        int px = x + i;
        uint8_t bit = static_cast<uint8_t>(0x80 >> (px & 7));
        row[px >> 3] = static_cast<uint8_t>((work[i] & 0x80) ? (row[px >> 3] | bit) : (row[px >> 3] & ~bit));
      }
      break;
    case 4:
      for (int i = 0; i < count; ++i) WritePixel(surface, x + i, y, work[i] & 0xF);
      break;
    default: {
      int bytes = surface.bitsPerPixel / 8;
      std::memcpy(row + static_cast<size_t>(x) * bytes, work, static_cast<size_t>(count) * bytes);
    }
  }
}

void PackRowMasked(Surface &surface, int y, int x, int count, const uint8_t *work, const uint8_t *mask) {
  int wb = WorkBytes(surface.bitsPerPixel);
  int i = 0;
  while (i < count) {
    if (!mask[i]) {
      ++i;
      continue;
    }
    int start = i;
    while (i < count && mask[i]) ++i;
    PackRow(surface, y, x + start, i - start, work + static_cast<size_t>(start) * wb);
  }
}

void FillWork(uint8_t *work, int count, int workBytes, uint32_t value) {
  if (workBytes == 1) {
    std::memset(work, static_cast<int>(value & 0xFF), static_cast<size_t>(count));
    return;
  }
  if (count <= 0) return;
  StoreWork(work, workBytes, value);
  // Double the filled part until the row is full.
  size_t filled = static_cast<size_t>(workBytes), total = static_cast<size_t>(count) * workBytes;
  while (filled < total) {
    size_t n = std::min(filled, total - filled);
    std::memcpy(work + filled, work, n);
    filled += n;
  }
}

std::shared_ptr<Surface> CopySurface(const Surface &source) {
  auto out = std::make_shared<Surface>();
  out->palette = source.palette;
  out->redMask = source.redMask;
  out->greenMask = source.greenMask;
  out->blueMask = source.blueMask;
  if (!AllocateSurface(out.get(), source.width, source.height, source.bitsPerPixel, source.stride)) return nullptr;
  size_t rowBytes = (static_cast<size_t>(source.width) * source.bitsPerPixel + 7) / 8;
  for (int y = 0; y < source.height; ++y) std::memcpy(out->Row(y), source.Row(y), rowBytes);
  return out;
}

std::shared_ptr<Surface> ConvertSurface(const Surface &source, int bitsPerPixel, const std::vector<RGBQUAD> &palette) {
  auto out = std::make_shared<Surface>();
  if (bitsPerPixel <= 8) out->palette = palette.empty() ? DefaultPalette(bitsPerPixel) : palette;
  if (!AllocateSurface(out.get(), source.width, source.height, bitsPerPixel)) return nullptr;
  PixelTranslator translator(source, *out, SourceColors{}, /*nearestMono=*/true);
  std::vector<uint8_t> work(static_cast<size_t>(source.width) * WorkBytes(bitsPerPixel));
  for (int y = 0; y < source.height; ++y) {
    translator.Row(y, 0, nullptr, source.width, work.data());
    PackRow(*out, y, 0, source.width, work.data());
  }
  return out;
}

}  // namespace winplat::gdi
