// File mapping objects as the mapping and view calls of this folder share them.
#pragma once

#include <cstdint>
#include <memory>

#include "winplat/handles.h"
#include "winplat/io.h"

namespace winplat {

// The mapped bytes: a file or an anonymous memory file, kept alive by handles and views.
struct Section {
  ~Section();
  int fd = -1;         // our own descriptor of the file
  uint64_t size = 0;   // the mapping's maximum size
  DWORD protect = 0;   // PAGE_READONLY, PAGE_READWRITE or PAGE_WRITECOPY
  ShareToken share;    // keeps the mapped file from being deleted
};

// What a file-mapping handle refers to, with the access the handle was opened for.
struct MappingHandle : KernelObject {
  MappingHandle() : KernelObject(ObjectKind::FileMapping) {}
  std::shared_ptr<Section> section;
  DWORD access = 0;
};

std::shared_ptr<MappingHandle> LookupMapping(HANDLE handle);

}  // namespace winplat
