// Memory blocks shared by the process heap and the Global/Local calls of this folder.
#pragma once

#include "windef.h"

namespace winplat::memory {

// Raw storage of one block. |capacity| is what was allocated; a block shrinks in place and grows
// in place up to it.
struct Storage {
  void *data = nullptr;
  SIZE_T size = 0;
  SIZE_T capacity = 0;
  bool hostMapped = false;  // a large block mapped from the host on its own, not from malloc
};

// New storage of |bytes| (zero-filled when asked). ERROR_SUCCESS or ERROR_NOT_ENOUGH_MEMORY
// (also when a test hook says so).
DWORD Allocate(SIZE_T bytes, bool zero, Storage *out);
// Resizes in place, or moves when |mayMove|; the growth is zero-filled when asked.
DWORD Resize(Storage *storage, SIZE_T bytes, bool zero, bool mayMove);
void Release(Storage *storage);

// Blocks of the process heap (HeapAlloc and fixed Global/Local blocks), keyed by address.
// Each returns ERROR_SUCCESS or the error of the failed call.
DWORD HeapBlockAlloc(SIZE_T bytes, bool zero, void **out);
DWORD HeapBlockFree(void *block);
bool HeapBlockSize(const void *block, SIZE_T *size);
DWORD HeapBlockResize(void *block, SIZE_T bytes, bool zero, bool mayMove, void **out);
// Takes the block out of the heap's table (it becomes the storage of a moveable handle).
bool HeapBlockDetach(void *block, Storage *out);

}  // namespace winplat::memory
