// Layout of a module's compiled resource table, written by winrc and read by the resource functions.
#pragma once

#include <cstdint>

namespace winplat {

// Every module with resources exports its table under this name, in this ELF section, so the
// table can be found in a loaded module (the symbol) and in a module file (the section).
constexpr const char *kResourceTableSymbol = "winplat_resources";
constexpr const char *kResourceTableSection = ".winrsrc";
constexpr char kResourceTableMagic[8] = {'W', 'I', 'N', 'R', 'S', 'R', 'C', '1'};

// A type or name field holds an ordinal (at most 0xFFFF) or, with this bit set, the offset in
// the table of a NUL-terminated UTF-16 name (upper case, as the resource compiler stores names).
constexpr uint32_t kResourceNameIsString = 0x80000000u;

// Little-endian throughout. The header is followed by the entries, then the names, then the
// data blocks (each at an offset that is a multiple of 8).
struct ResourceTableHeader {
  char magic[8];
  uint32_t totalSize;   // bytes of the whole table
  uint32_t entryCount;
};

// Entries are sorted as a PE resource directory: by type, then name, then language; at the type
// and name levels string names come first (ordered by UTF-16 code unit), then ordinals ascending.
struct ResourceTableEntry {
  uint32_t type;
  uint32_t name;
  uint32_t language;  // LANGID
  uint32_t dataOffset;
  uint32_t dataSize;
};

static_assert(sizeof(ResourceTableHeader) == 16);
static_assert(sizeof(ResourceTableEntry) == 20);

}  // namespace winplat
