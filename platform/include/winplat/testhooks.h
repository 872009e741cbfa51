// Platform-internal hooks with which tests make memory allocation and memory status fail.
#pragma once

#include <cstdint>

#include "../windef.h"

namespace winplat {

// From now on the |nth| allocation request (1 = the next one) and every later one fails with
// ERROR_NOT_ENOUGH_MEMORY. Requests are GlobalAlloc, LocalAlloc, HeapAlloc and the ReAlloc calls
// that need new memory. 0 turns the hook off.
void FailAllocationsFrom(uint64_t nth);
// Requests for more than |bytes| fail with ERROR_NOT_ENOUGH_MEMORY; 0 turns the limit off.
void FailAllocationsAbove(SIZE_T bytes);
// GlobalMemoryStatusEx fails with |error| (ERROR_SUCCESS turns the hook off).
void FailMemoryStatus(DWORD error);

}  // namespace winplat
