// Resource tables of modules: locating a module's table, validating it, looking resources up.
#pragma once

#include <string>

#include "windef.h"
#include "winerror.h"
#include "winnt.h"
#include "winplat/resource_table.h"
#include "winplat/text.h"

namespace winplat::resources {

// A table whose entries, names and data all lie inside it (checked once by Open).
class Table {
 public:
  static bool Open(const uint8_t *base, size_t available, Table *out);
  size_t count() const { return count_; }
  ResourceTableEntry Entry(size_t index) const;
  const uint8_t *Data(const ResourceTableEntry &e) const { return base_ + e.dataOffset; }
  // The text of a string type or name field.
  wstring Name(uint32_t field) const;

 private:
  const uint8_t *base_ = nullptr;
  size_t size_ = 0;
  size_t count_ = 0;
};

// ERROR_SUCCESS with the table of |module| (NULL: the program; a data-file handle: its file),
// or ERROR_RESOURCE_DATA_NOT_FOUND.
DWORD ModuleTable(HMODULE module, Table *out);
// The table in the module file at |hostPath|, read without loading the module and kept for the
// process's life. ERROR_FILE_NOT_FOUND or ERROR_RESOURCE_DATA_NOT_FOUND when there is none.
DWORD FileTable(const std::string &hostPath, Table *out);

// A type or name asked for: MAKEINTRESOURCE ordinal, "#123" or a name (compared without case).
struct Key {
  bool isString = false;
  WORD ordinal = 0;
  wstring name;
};
Key MakeKey(LPCWSTR nameOrOrdinal);

// ERROR_SUCCESS and the index of the entry for |language| (chosen as FindResourceExW does),
// or ERROR_RESOURCE_TYPE_NOT_FOUND, ERROR_RESOURCE_NAME_NOT_FOUND, ERROR_RESOURCE_LANG_NOT_FOUND.
DWORD Find(const Table &table, const Key &type, const Key &name, WORD language, size_t *index);

}  // namespace winplat::resources
