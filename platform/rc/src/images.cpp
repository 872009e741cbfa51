// BITMAP, ICON and CURSOR statements: .bmp files lose their file header; .ico and .cur files
// become one resource per image plus the group directory that lists them.
#include <cstring>

#include "parser.h"

namespace winrc {
namespace {

uint32_t Le16(const std::string &b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}
uint32_t Le32(const std::string &b, size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }

bool IsPng(const std::string &image) { return image.size() >= 8 && image.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0; }

// A device-independent bitmap starts with a BITMAPINFOHEADER (or one of its larger versions).
bool IsDibHeader(const std::string &image) {
  if (image.size() < 40) return false;
  uint32_t size = Le32(image, 0);
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

}  // namespace

void Parser::Bitmap(const ResId &name, const SourceLocation &where) {
  SkipMemoryFlags();
  const Token &file = Next("a file name");
  std::string bytes = ReadResourceFile(file);
  // BITMAPFILEHEADER (14 bytes, "BM") then BITMAPCOREHEADER (12) or BITMAPINFOHEADER and up.
  bool ok = bytes.size() >= 14 + 12 && bytes.compare(0, 2, "BM") == 0;
  if (ok) {
    uint32_t header = Le32(bytes, 14);
    ok = (header == 12 || IsDibHeader(bytes.substr(14))) && Le32(bytes, 10) <= bytes.size() &&
         bytes.size() >= 14 + header;
  }
  if (!ok) FailAt(file.where, "'" + DecodeNarrow(file) + "' is not a bitmap file");
  AddResource(ResId::Ordinal(kRtBitmap), name, language_, std::vector<uint8_t>(bytes.begin() + 14, bytes.end()), where);
}

void Parser::IconOrCursor(const ResId &name, const SourceLocation &where, bool cursor) {
  SkipMemoryFlags();
  const Token &file = Next("a file name");
  std::string bytes = ReadResourceFile(file);
  std::string shown = "'" + DecodeNarrow(file) + "'";
  const char *what = cursor ? "cursor" : "icon";
  // ICONDIR: reserved 0, type (1 icon, 2 cursor), count; then 16-byte entries.
  if (bytes.size() < 6 || Le16(bytes, 0) != 0 || Le16(bytes, 2) != (cursor ? 2u : 1u))
    FailAt(file.where, shown + " is not an " + std::string(what) + " file");
  uint32_t count = Le16(bytes, 4);
  if (count == 0 || bytes.size() < 6 + 16 * static_cast<size_t>(count))
    FailAt(file.where, shown + " has no complete image directory");

  ByteWriter group;
  group.U16(0);
  group.U16(cursor ? 2 : 1);
  group.U16(count);
  for (uint32_t i = 0; i < count; ++i) {
    size_t e = 6 + 16 * static_cast<size_t>(i);
    uint32_t width = static_cast<uint8_t>(bytes[e]), height = static_cast<uint8_t>(bytes[e + 1]);
    uint32_t colors = static_cast<uint8_t>(bytes[e + 2]);
    uint32_t planesOrHotX = Le16(bytes, e + 4), bitsOrHotY = Le16(bytes, e + 6);
    uint32_t size = Le32(bytes, e + 8), offset = Le32(bytes, e + 12);
    if (static_cast<uint64_t>(offset) + size > bytes.size())
      FailAt(file.where, "image " + std::to_string(i + 1) + " of " + shown + " lies outside the file");
    std::string image = bytes.substr(offset, size);
    bool dib = IsDibHeader(image);
    if (!dib && !IsPng(image))
      FailAt(file.where, "image " + std::to_string(i + 1) + " of " + shown + " is neither a bitmap nor a PNG");
    if (nextImageId_ > 0xFFFF) FailAt(where, "too many icon and cursor images");
    uint16_t id = static_cast<uint16_t>(nextImageId_++);
    // Planes and bit count come from the image's own header when it has one.
    uint32_t planes = dib ? Le16(image, 12) : 1;
    uint32_t bits = dib ? Le16(image, 14) : (cursor || bitsOrHotY == 0 ? 32 : bitsOrHotY);
    if (!cursor && !dib && planesOrHotX) planes = planesOrHotX;

    ByteWriter data;
    if (cursor) {
      data.U16(planesOrHotX);  // hotspot
      data.U16(bitsOrHotY);
    }
    data.Bytes(image);
    AddResource(ResId::Ordinal(cursor ? kRtCursor : kRtIcon), ResId::Ordinal(id), language_, std::move(data.bytes()),
                where);

    if (cursor) {
      // CURSORDIR: width and height (twice the image height: the XOR and AND masks).
      group.U16(dib ? Le32(image, 4) : (width ? width : 256));
      group.U16(dib ? Le32(image, 8) : 2 * (height ? height : 256));
      group.U16(planes);
      group.U16(bits);
      group.U32(size + 4);
    } else {
      group.U8(width);
      group.U8(height);
      group.U8(colors);
      group.U8(0);
      group.U16(planes);
      group.U16(bits);
      group.U32(size);
    }
    group.U16(id);
  }
  AddResource(ResId::Ordinal(cursor ? kRtGroupCursor : kRtGroupIcon), name, language_, std::move(group.bytes()), where);
}

}  // namespace winrc
