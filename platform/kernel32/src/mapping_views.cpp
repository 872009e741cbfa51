// Views of file mappings: MapViewOfFile(Ex), UnmapViewOfFile, FlushViewOfFile.
#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>

#include "errhandlingapi.h"
#include "host_mmap.h"
#include "mapping_private.h"
#include "memoryapi.h"

namespace winplat {
namespace {

constexpr uint64_t kAllocationGranularity = 64 * 1024;
// Shared views are mapped on the host in whole spans of this size around the asked range. The
// page cache holds a file's pages in folios of up to this size, and a write fault can map a whole
// folio only when the host mapping covers it: a small view of a large folio otherwise takes a
// fault, and the file system's dirtying of the whole folio, for every page written.
constexpr uint64_t kHostSpan = 2 * 1024 * 1024;

struct View {
  size_t length;                     // what the caller asked for, from the returned address
  void *hostBase;                    // the host mapping around it
  size_t hostLength;
  std::shared_ptr<Section> section;  // a view keeps its mapping alive after its handles close
};

std::mutex g_viewsLock;
std::map<uintptr_t, View> *g_views;

std::map<uintptr_t, View> &Views() {
  if (!g_views) g_views = new std::map<uintptr_t, View>();
  return *g_views;
}

// The view holding |address|; call with the lock held.
std::map<uintptr_t, View>::iterator FindView(const void *address) {
  auto &views = Views();
  uintptr_t a = reinterpret_cast<uintptr_t>(address);
  auto it = views.upper_bound(a);
  if (it == views.begin()) return views.end();
  --it;
  return a < it->first + it->second.length ? it : views.end();
}

LPVOID Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

}  // namespace
}  // namespace winplat

using namespace winplat;

LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                            DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) {
  return MapViewOfFileEx(hFileMappingObject, dwDesiredAccess, dwFileOffsetHigh, dwFileOffsetLow,
                         dwNumberOfBytesToMap, nullptr);
}

LPVOID WINAPI MapViewOfFileEx(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                              DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap, LPVOID lpBaseAddress) {
  auto mapping = LookupMapping(hFileMappingObject);
  if (!mapping) return Fail(ERROR_INVALID_HANDLE);
  const Section &section = *mapping->section;

  const DWORD access = dwDesiredAccess & ~static_cast<DWORD>(FILE_MAP_EXECUTE);
  const bool copyOnWrite = access == FILE_MAP_COPY;
  const bool write = !copyOnWrite && (access & FILE_MAP_WRITE);
  if (!copyOnWrite && !(access & (FILE_MAP_READ | FILE_MAP_WRITE))) return Fail(ERROR_INVALID_PARAMETER);
  if ((dwDesiredAccess & ~mapping->access) != 0) return Fail(ERROR_ACCESS_DENIED);
  if (write && section.protect != PAGE_READWRITE) return Fail(ERROR_ACCESS_DENIED);

  const uint64_t offset = (static_cast<uint64_t>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
  if (offset % kAllocationGranularity) return Fail(ERROR_MAPPED_ALIGNMENT);
  if (reinterpret_cast<uintptr_t>(lpBaseAddress) % kAllocationGranularity) return Fail(ERROR_MAPPED_ALIGNMENT);
  if (offset >= section.size) return Fail(ERROR_ACCESS_DENIED);
  const uint64_t length = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : section.size - offset;
  if (length > section.size - offset) return Fail(ERROR_ACCESS_DENIED);

  // A view at a given address or a copy-on-write view is mapped exactly as asked.
  uint64_t hostOffset = offset, hostEnd = offset + length;
  if (!lpBaseAddress && !copyOnWrite) {
    hostOffset = offset / kHostSpan * kHostSpan;
    hostEnd = std::min(section.size, (offset + length + kHostSpan - 1) / kHostSpan * kHostSpan);
  }
  const size_t hostLength = static_cast<size_t>(hostEnd - hostOffset);
  void *host = host::MapAligned(section.fd, hostOffset, hostLength, write || copyOnWrite, copyOnWrite, lpBaseAddress,
                                lpBaseAddress || copyOnWrite ? kAllocationGranularity : kHostSpan);
  if (!host) {
    if (lpBaseAddress) return Fail(ERROR_INVALID_ADDRESS);
    return Fail(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_ACCESS_DENIED);
  }
  void *view = static_cast<char *>(host) + (offset - hostOffset);
  std::lock_guard<std::mutex> lock(g_viewsLock);
  Views()[reinterpret_cast<uintptr_t>(view)] = View{static_cast<size_t>(length), host, hostLength, mapping->section};
  return view;
}

BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress) {
  std::shared_ptr<Section> section;  // released after the lock: it may be the last reference
  {
    std::lock_guard<std::mutex> lock(g_viewsLock);
    auto it = FindView(lpBaseAddress);
    if (it == Views().end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    host::UnmapRange(it->second.hostBase, it->second.hostLength);
    section = std::move(it->second.section);
    Views().erase(it);
  }
  return TRUE;
}

BOOL WINAPI FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush) {
  std::lock_guard<std::mutex> lock(g_viewsLock);
  auto it = FindView(lpBaseAddress);
  if (it == Views().end()) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  uintptr_t start = reinterpret_cast<uintptr_t>(lpBaseAddress);
  uintptr_t end = it->first + it->second.length;
  if (dwNumberOfBytesToFlush && dwNumberOfBytesToFlush < end - start) end = start + dwNumberOfBytesToFlush;
  uintptr_t pageStart = start & ~(static_cast<uintptr_t>(host::PageSize()) - 1);
  if (!host::SyncRange(reinterpret_cast<void *>(pageStart), end - pageStart)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}
