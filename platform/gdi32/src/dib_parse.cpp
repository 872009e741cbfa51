// DIB headers from outside data: BITMAPCOREHEADER, BITMAPINFOHEADER and its V4/V5 forms, colour
// tables, bit-field masks, BMP files; every size checked against the bytes given.
#include <algorithm>
#include <climits>
#include <cstring>

#include "winplat/raster.h"

namespace winplat::gdi {
namespace {

constexpr uint64_t kMaxPixelBytes = uint64_t{1} << 30;

uint32_t Read32(const uint8_t *p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
uint16_t Read16(const uint8_t *p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

bool ValidMasks(const uint32_t masks[3], int bitsPerPixel) {
  uint32_t limit = bitsPerPixel == 16 ? 0xFFFFu : 0xFFFFFFFFu;
  uint32_t seen = 0;
  for (int i = 0; i < 3; ++i) {
    uint32_t m = masks[i];
    if (!m || (m & ~limit) || (m & seen)) return false;
    uint32_t shifted = m >> __builtin_ctz(m);
    if (shifted & (shifted + 1)) return false;  // not one run of bits
    seen |= m;
  }
  return true;
}

// Header, masks and colour table of a DIB in |data| (|size| bytes available).
DibError ParseHeader(const uint8_t *data, size_t size, UINT usage, DibInfo *out) {
  if (size < 4) return DibError::kTruncated;
  DibInfo info;
  uint32_t headerSize = Read32(data);
  uint32_t planes, bitCount, compression = BI_RGB, clrUsed = 0;
  int64_t width, height;
  bool core = headerSize == sizeof(BITMAPCOREHEADER);
  if (core) {
    if (size < sizeof(BITMAPCOREHEADER)) return DibError::kTruncated;
    width = Read16(data + 4);
    height = Read16(data + 6);
    planes = Read16(data + 8);
    bitCount = Read16(data + 10);
  } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124) {
    if (size < headerSize) return DibError::kTruncated;
    width = static_cast<int32_t>(Read32(data + 4));
    height = static_cast<int32_t>(Read32(data + 8));
    planes = Read16(data + 12);
    bitCount = Read16(data + 14);
    compression = Read32(data + 16);
    info.xPelsPerMeter = static_cast<int32_t>(Read32(data + 24));
    info.yPelsPerMeter = static_cast<int32_t>(Read32(data + 28));
    clrUsed = Read32(data + 32);
  } else {
    return DibError::kBadHeader;
  }
  if (compression == BI_RLE4 || compression == BI_RLE8 || compression == BI_JPEG || compression == BI_PNG)
    return DibError::kUnsupported;
  if (compression != BI_RGB && compression != BI_BITFIELDS) return DibError::kUnsupported;
  if (planes != 1 || !IsSurfaceFormat(static_cast<int>(bitCount))) return DibError::kBadHeader;
  if (width <= 0 || height == 0 || height == INT32_MIN) return DibError::kBadHeader;
  info.topDown = height < 0;
  if (height < 0) height = -height;
  info.width = static_cast<int>(width);
  info.height = static_cast<int>(height);
  info.bitsPerPixel = static_cast<int>(bitCount);
  info.compression = compression;

  uint64_t stride = ((static_cast<uint64_t>(width) * bitCount + 31) / 32) * 4;
  uint64_t pixelBytes;
  if (__builtin_mul_overflow(stride, static_cast<uint64_t>(height), &pixelBytes) || pixelBytes > kMaxPixelBytes)
    return DibError::kTooLarge;
  info.stride = static_cast<int>(stride);
  info.bitsSize = static_cast<size_t>(pixelBytes);

  uint64_t offset = headerSize;
  if (compression == BI_BITFIELDS) {
    if (bitCount != 16 && bitCount != 32) return DibError::kBadBitfields;
    const uint8_t *maskBytes = data + 40;
    if (headerSize == 40) {
      if (size < 40 + 12) return DibError::kTruncated;
      offset += 12;
    }
    for (int i = 0; i < 3; ++i) info.masks[i] = Read32(maskBytes + 4 * i);
    if (!ValidMasks(info.masks, static_cast<int>(bitCount))) return DibError::kBadBitfields;
  } else if (bitCount == 16) {
    info.masks[0] = 0x7C00;
    info.masks[1] = 0x03E0;
    info.masks[2] = 0x001F;
  } else if (bitCount == 32) {
    info.masks[0] = 0xFF0000;
    info.masks[1] = 0x00FF00;
    info.masks[2] = 0x0000FF;
  }

  uint64_t tableEntries = clrUsed;
  if (bitCount <= 8 && (tableEntries == 0 || core)) tableEntries = uint64_t{1} << bitCount;
  uint64_t entryBytes = core ? 3 : (usage == DIB_PAL_COLORS ? 2 : 4);
  uint64_t tableBytes = tableEntries * entryBytes;
  if (tableEntries > (uint64_t{1} << 32) || offset + tableBytes > size) return DibError::kTruncated;
  if (bitCount <= 8) {
    if (usage == DIB_PAL_COLORS) return DibError::kUnsupported;
    uint64_t used = std::min<uint64_t>(tableEntries, uint64_t{1} << bitCount);
    info.colors.resize(static_cast<size_t>(used));
    for (uint64_t i = 0; i < used; ++i) {
      const uint8_t *e = data + offset + i * entryBytes;
      info.colors[static_cast<size_t>(i)] = RGBQUAD{e[0], e[1], e[2], 0};
    }
  }
  offset += tableBytes;
  info.bitsOffset = static_cast<size_t>(offset);
  *out = std::move(info);
  return DibError::kOk;
}

}  // namespace

DibError ParseDib(const void *data, size_t size, DibInfo *out) {
  if (!data || !out) return DibError::kTruncated;
  const auto *bytes = static_cast<const uint8_t *>(data);
  DibInfo info;
  DibError error = ParseHeader(bytes, size, DIB_RGB_COLORS, &info);
  if (error != DibError::kOk) return error;
  if (info.bitsOffset > size || size - info.bitsOffset < info.bitsSize) return DibError::kTruncated;
  info.bits = bytes + info.bitsOffset;
  *out = std::move(info);
  return DibError::kOk;
}

DibError ParseBmpFile(const void *data, size_t size, DibInfo *out) {
  if (!data || !out) return DibError::kTruncated;
  const auto *bytes = static_cast<const uint8_t *>(data);
  if (size < sizeof(BITMAPFILEHEADER)) return DibError::kTruncated;
  if (bytes[0] != 'B' || bytes[1] != 'M') return DibError::kBadHeader;
  uint32_t offBits = Read32(bytes + 10);
  DibInfo info;
  DibError error = ParseHeader(bytes + 14, size - 14, DIB_RGB_COLORS, &info);
  if (error != DibError::kOk) return error;
  uint64_t pixels = offBits ? offBits : 14 + info.bitsOffset;
  if (pixels < 14 + uint64_t{Read32(bytes + 14)}) return DibError::kBadHeader;
  if (pixels > size || size - pixels < info.bitsSize) return DibError::kTruncated;
  info.bits = bytes + pixels;
  info.bitsOffset = static_cast<size_t>(pixels - 14);
  *out = std::move(info);
  return DibError::kOk;
}

DibError ParseBitmapInfo(const BITMAPINFO *bitmapInfo, UINT usage, const void *bits, DibInfo *out) {
  if (!bitmapInfo || !out) return DibError::kTruncated;
  DibInfo info;
  DibError error = ParseHeader(reinterpret_cast<const uint8_t *>(bitmapInfo), SIZE_MAX / 2, usage, &info);
  if (error != DibError::kOk) return error;
  info.bits = static_cast<const uint8_t *>(bits);
  *out = std::move(info);
  return DibError::kOk;
}

std::shared_ptr<Surface> SurfaceFromDib(const DibInfo &dib) {
  if (!dib.bits) return nullptr;
  auto surface = std::make_shared<Surface>();
  surface->palette = dib.colors;
  if (dib.bitsPerPixel <= 8 && surface->palette.empty()) surface->palette = DefaultPalette(dib.bitsPerPixel);
  if (dib.bitsPerPixel == 16 || dib.bitsPerPixel == 32) {
    surface->redMask = dib.masks[0];
    surface->greenMask = dib.masks[1];
    surface->blueMask = dib.masks[2];
  }
  if (!AllocateSurface(surface.get(), dib.width, dib.height, dib.bitsPerPixel)) return nullptr;
  for (int y = 0; y < dib.height; ++y) {
    int stored = dib.topDown ? y : dib.height - 1 - y;
    std::memcpy(surface->Row(y), dib.bits + static_cast<size_t>(stored) * dib.stride, static_cast<size_t>(dib.stride));
  }
  return surface;
}

}  // namespace winplat::gdi
