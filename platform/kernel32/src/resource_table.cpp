// Resource tables: where a module's table is, its validation, and resource lookup by type, name
// and language.
#include "resource_table.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "host_elf_section.h"
#include "winplat/module.h"
#include "winplat/root.h"

namespace winplat::resources {
namespace {

uint16_t Unit(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A name field must point at a NUL-terminated UTF-16 string inside the table.
bool ValidField(uint32_t field, size_t namesStart, size_t size, const uint8_t *base) {
  if (!(field & kResourceNameIsString)) return field <= 0xFFFF;
  size_t at = field & ~kResourceNameIsString;
  if (at < namesStart || at % 2) return false;
  for (; at + 2 <= size; at += 2)
    if (Unit(base + at) == 0) return true;
  return false;
}

}  // namespace

bool Table::Open(const uint8_t *base, size_t available, Table *out) {
  ResourceTableHeader header;
  if (!base || available < sizeof header) return false;
  std::memcpy(&header, base, sizeof header);
  if (std::memcmp(header.magic, kResourceTableMagic, sizeof header.magic) != 0) return false;
  if (header.totalSize < sizeof header || header.totalSize > available) return false;
  size_t size = header.totalSize;
  if (header.entryCount > (size - sizeof header) / sizeof(ResourceTableEntry)) return false;
  size_t namesStart = sizeof header + header.entryCount * sizeof(ResourceTableEntry);
  Table t;
  t.base_ = base;
  t.size_ = size;
  t.count_ = header.entryCount;
  for (size_t i = 0; i < t.count_; ++i) {
    ResourceTableEntry e = t.Entry(i);
    if (!ValidField(e.type, namesStart, size, base) || !ValidField(e.name, namesStart, size, base)) return false;
    if (e.language > 0xFFFF || e.dataOffset % 4 || e.dataOffset < namesStart ||
        static_cast<uint64_t>(e.dataOffset) + e.dataSize > size)
      return false;
  }
  *out = t;
  return true;
}

ResourceTableEntry Table::Entry(size_t index) const {
  ResourceTableEntry e;
  std::memcpy(&e, base_ + sizeof(ResourceTableHeader) + index * sizeof e, sizeof e);
  return e;
}

wstring Table::Name(uint32_t field) const {
  wstring s;
  for (size_t at = field & ~kResourceNameIsString; Unit(base_ + at); at += 2) s += static_cast<WCHAR>(Unit(base_ + at));
  return s;
}

DWORD FileTable(const std::string &hostPath, Table *out) {
  // Buffers stay alive for the process: resource handles point into them.
  static std::mutex lock;
  static std::map<std::string, std::pair<std::string, const std::vector<uint8_t> *>> byPath;
  static std::vector<std::unique_ptr<std::vector<uint8_t>>> buffers;

  std::string identity = host::FileIdentity(hostPath);
  if (identity.empty()) return ERROR_FILE_NOT_FOUND;
  std::lock_guard<std::mutex> guard(lock);
  auto it = byPath.find(hostPath);
  if (it == byPath.end() || it->second.first != identity) {
    auto bytes = std::make_unique<std::vector<uint8_t>>();
    host::ElfSectionResult r = host::ReadElfSection(hostPath, kResourceTableSection, bytes.get());
    if (r == host::ElfSectionResult::NoFile) return ERROR_FILE_NOT_FOUND;
    if (r != host::ElfSectionResult::Ok) return ERROR_RESOURCE_DATA_NOT_FOUND;
    byPath[hostPath] = {identity, bytes.get()};
    buffers.push_back(std::move(bytes));
    it = byPath.find(hostPath);
  }
  const std::vector<uint8_t> &bytes = *it->second.second;
  return Table::Open(bytes.data(), bytes.size(), out) ? ERROR_SUCCESS : ERROR_RESOURCE_DATA_NOT_FOUND;
}

DWORD ModuleTable(HMODULE module, Table *out) {
  // LoadLibraryEx data-file and image-resource handles have a low bit set; their resources are
  // read from the file.
  if (reinterpret_cast<uintptr_t>(module) & 3) {
    std::string path = ModuleHostPath(module);
    if (path.empty()) return ERROR_RESOURCE_DATA_NOT_FOUND;
    DWORD error = FileTable(path, out);
    return error == ERROR_SUCCESS ? error : ERROR_RESOURCE_DATA_NOT_FOUND;
  }
  auto *base = static_cast<const uint8_t *>(ModuleSymbol(module, kResourceTableSymbol));
  if (!base) return ERROR_RESOURCE_DATA_NOT_FOUND;
  // A loaded table is the module's own read-only data; its header gives its size.
  ResourceTableHeader header;
  std::memcpy(&header, base, sizeof header);
  return Table::Open(base, header.totalSize, out) ? ERROR_SUCCESS : ERROR_RESOURCE_DATA_NOT_FOUND;
}

Key MakeKey(LPCWSTR nameOrOrdinal) {
  Key key;
  if (IS_INTRESOURCE(nameOrOrdinal)) {
    key.ordinal = static_cast<WORD>(reinterpret_cast<uintptr_t>(nameOrOrdinal));
    return key;
  }
  wstring_view s(nameOrOrdinal, WideLength(nameOrOrdinal));
  if (s.size() > 1 && s[0] == u'#') {
    uint32_t v = 0;
    size_t i = 1;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9' && v <= 0xFFFF) v = v * 10 + (s[i++] - u'0');
    if (i == s.size() && v <= 0xFFFF) {
      key.ordinal = static_cast<WORD>(v);
      return key;
    }
  }
  key.isString = true;
  key.name = wstring(s);
  return key;
}

namespace {

bool Matches(const Table &table, uint32_t field, const Key &key) {
  bool isString = field & kResourceNameIsString;
  if (isString != key.isString) return false;
  return isString ? EqualNoCase(table.Name(field), key.name) : field == key.ordinal;
}

WORD UiLanguage() {
  std::string value = RootSetting("UILanguage", "0409");
  WORD lang = static_cast<WORD>(std::strtoul(value.c_str(), nullptr, 16));
  return lang ? lang : 0x0409;
}

// Picks among the languages of one resource, as the Windows loader does: a neutral request
// takes the user's UI language, then its neutral sublanguage or another sublanguage of it,
// the neutral resource, the default languages, US English, any English and finally the first
// one; a specific request takes that language, its neutral sublanguage or the neutral
// resource only (a SUBLANG_NEUTRAL request: any sublanguage of it).
bool ChooseLanguage(const std::vector<WORD> &available, WORD wanted, size_t *choice) {
  auto exact = [&](WORD lang) {
    for (size_t i = 0; i < available.size(); ++i)
      if (available[i] == lang) {
        *choice = i;
        return true;
      }
    return false;
  };
  auto primary = [&](WORD p) {
    for (size_t i = 0; i < available.size(); ++i)
      if (PRIMARYLANGID(available[i]) == p) {
        *choice = i;
        return true;
      }
    return false;
  };
  const WORD neutral = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
  if (PRIMARYLANGID(wanted) != LANG_NEUTRAL) {
    if (exact(wanted) || exact(MAKELANGID(PRIMARYLANGID(wanted), SUBLANG_NEUTRAL))) return true;
    if (SUBLANGID(wanted) == SUBLANG_NEUTRAL && primary(PRIMARYLANGID(wanted))) return true;
    return exact(neutral);
  }
  if (available.size() == 1) {
    *choice = 0;
    return true;
  }
  WORD ui = UiLanguage();
  if (exact(ui) || exact(MAKELANGID(PRIMARYLANGID(ui), SUBLANG_NEUTRAL)) || primary(PRIMARYLANGID(ui))) return true;
  if (exact(neutral) || exact(LANG_USER_DEFAULT) || exact(LANG_SYSTEM_DEFAULT) ||
      exact(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)) || primary(LANG_ENGLISH))
    return true;
  *choice = 0;
  return !available.empty();
}

}  // namespace

DWORD Find(const Table &table, const Key &type, const Key &name, WORD language, size_t *index) {
  bool typeFound = false;
  std::vector<size_t> candidates;
  std::vector<WORD> languages;
  for (size_t i = 0; i < table.count(); ++i) {
    ResourceTableEntry e = table.Entry(i);
    if (!Matches(table, e.type, type)) continue;
    typeFound = true;
    if (!Matches(table, e.name, name)) continue;
    candidates.push_back(i);
    languages.push_back(static_cast<WORD>(e.language));
  }
  if (!typeFound) return ERROR_RESOURCE_TYPE_NOT_FOUND;
  if (candidates.empty()) return ERROR_RESOURCE_NAME_NOT_FOUND;
  size_t choice = 0;
  if (!ChooseLanguage(languages, language, &choice)) return ERROR_RESOURCE_LANG_NOT_FOUND;
  *index = candidates[choice];
  return ERROR_SUCCESS;
}

}  // namespace winplat::resources
