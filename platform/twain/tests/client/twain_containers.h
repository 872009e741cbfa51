// Capability containers for tests: build every container type in a GlobalAlloc handle, and read
// one back with its size checked against what its header says.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "twain.h"
#include "windows.h"

namespace twaintest {

// One item as it lies in a container: TWItemSize(type) bytes.
struct Item {
  TW_UINT16 type = TWTY_UINT16;
  std::array<TW_UINT8, sizeof(TW_STR255)> bytes{};

  static Item Int(TW_UINT16 type, int64_t value);  // the integer types and TWTY_BOOL
  static Item Fix(double value);                   // TWTY_FIX32, to the nearest 1/65536
  static Item Frame(double left, double top, double right, double bottom);
  static Item Text(TW_UINT16 type, const std::string &text);  // TWTY_STR32 ... TWTY_STR255

  int64_t AsInt() const;    // signed for the signed types
  double AsDouble() const;  // a FIX32, or an integer item's value
  TW_FRAME AsFrame() const;
  std::string AsText() const;  // up to the terminator or the end of the slot

  bool operator==(const Item &other) const;
  std::string Describe() const;  // for failure messages
};

struct Container {
  TW_UINT16 conType = TWON_ONEVALUE;  // TWON_DONTCARE16 after a read that found the data malformed
  TW_UINT16 itemType = TWTY_UINT16;
  // ONEVALUE: the one item; ARRAY and ENUMERATION: the list; RANGE: minimum, maximum, step,
  // default and current value.
  std::vector<Item> items;
  TW_UINT32 currentIndex = 0;  // ENUMERATION only
  TW_UINT32 defaultIndex = 0;

  static Container OneValue(const Item &item);
  static Container Array(TW_UINT16 itemType, std::vector<Item> items);
  static Container Enumeration(TW_UINT16 itemType, std::vector<Item> items, TW_UINT32 current, TW_UINT32 def);
  static Container Range(const Item &min, const Item &max, const Item &step, const Item &def, const Item &current);

  bool operator==(const Container &other) const;
};

// A new movable global memory block holding |c| in the TWAIN layout; null when |c| cannot be
// written (an unknown item type, a range of items wider than 4 bytes, a one-value of many).
HGLOBAL BuildContainer(const Container &c);
// Reads the container of type |conType| in |handle|; false for an unknown type, a handle that
// cannot be locked, or a block smaller than its header and NumItems need.
bool ReadContainer(TW_UINT16 conType, HGLOBAL handle, Container *out);

}  // namespace twaintest
