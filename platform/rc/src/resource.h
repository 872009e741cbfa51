// Compiled resources: type/name identifiers, the resource list and a little-endian byte builder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics.h"

namespace winrc {

// A resource type or name: an ordinal or an upper-case UTF-16 string.
struct ResId {
  bool isString = false;
  uint16_t ordinal = 0;
  std::u16string name;

  static ResId Ordinal(uint16_t n) { return ResId{false, n, {}}; }
  static ResId Name(std::u16string s);  // upper-cases ASCII letters as the resource compiler does
  bool operator==(const ResId &o) const { return isString == o.isString && ordinal == o.ordinal && name == o.name; }
  // PE directory order: strings first (by code unit), then ordinals ascending.
  bool operator<(const ResId &o) const;
  std::string Describe() const;
};

enum : uint16_t {
  kRtCursor = 1,
  kRtBitmap = 2,
  kRtIcon = 3,
  kRtMenu = 4,
  kRtDialog = 5,
  kRtString = 6,
  kRtRcdata = 10,
  kRtGroupCursor = 12,
  kRtGroupIcon = 14,
  kRtVersion = 16,
  kRtHtml = 23,
  kRtManifest = 24,
  kRtDlgInit = 240,  // the framework's initial control data of a dialog
};

struct Resource {
  ResId type;
  ResId name;
  uint16_t language = 0;
  std::vector<uint8_t> data;
  SourceLocation where;
};

class ByteWriter {
 public:
  void U8(uint32_t v) { bytes_.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v);
    U16(v >> 16);
  }
  void Bytes(const std::string &s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
  void Bytes(const std::vector<uint8_t> &b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  // UTF-16LE units, then a NUL unless |terminate| is false.
  void Text(const std::u16string &s, bool terminate = true) {
    for (char16_t c : s) U16(c);
    if (terminate) U16(0);
  }
  // A name-or-ordinal field of dialog templates: 0xFFFF + ordinal, or a NUL-terminated string.
  void NameOrOrdinal(const ResId &id) {
    if (id.isString) {
      Text(id.name);
    } else {
      U16(0xFFFF);
      U16(id.ordinal);
    }
  }
  void Align(size_t n) {
    while (bytes_.size() % n) U8(0);
  }
  void SetU16(size_t offset, uint32_t v) {
    bytes_[offset] = static_cast<uint8_t>(v);
    bytes_[offset + 1] = static_cast<uint8_t>(v >> 8);
  }
  size_t size() const { return bytes_.size(); }
  std::vector<uint8_t> &bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace winrc
