// GlobalAlloc and LocalAlloc: fixed blocks of the process heap and moveable blocks behind handles.
#include <memory>
#include <mutex>
#include <unordered_map>

#include "errhandlingapi.h"
#include "heapapi.h"
#include "memory_private.h"

namespace winplat {
namespace {

using memory::Storage;

// A moveable block. Its handle is the address of its slot plus 8: never the address of a heap
// block (those are 16-byte aligned), so a handle and a pointer cannot be mixed up.
struct alignas(16) Moveable {
  Storage mem;
  UINT lockCount = 0;
  bool discardable = false;
  bool discarded = false;  // no memory behind the handle (made with size 0 or discarded)
};

std::mutex g_lock;
std::unordered_map<HGLOBAL, std::unique_ptr<Moveable>> g_moveables;
std::unordered_map<void *, HGLOBAL> g_handleOfData;

HGLOBAL HandleOf(Moveable *m) { return reinterpret_cast<char *>(m) + 8; }

// Called with g_lock held.
Moveable *FindMoveable(HGLOBAL h) {
  auto it = g_moveables.find(h);
  return it == g_moveables.end() ? nullptr : it->second.get();
}

// The flag values of one family (GMEM_* or LMEM_*): they differ only in the discardable bit.
struct Family {
  UINT validFlags;
  UINT discardableFlag;
};
constexpr Family kGlobal{GMEM_VALID_FLAGS, GMEM_DISCARDABLE};
constexpr Family kLocal{LMEM_VALID_FLAGS, LMEM_DISCARDABLE};

constexpr UINT kLockCountMax = GMEM_LOCKCOUNT;

HGLOBAL Alloc(const Family &family, UINT flags, SIZE_T bytes) {
  if (flags & ~family.validFlags) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const bool zero = flags & GMEM_ZEROINIT;
  if (!(flags & GMEM_MOVEABLE)) {
    void *p = nullptr;
    if (DWORD err = memory::HeapBlockAlloc(bytes, zero, &p); err != ERROR_SUCCESS) {
      SetLastError(err);
      return nullptr;
    }
    return p;
  }
  auto m = std::make_unique<Moveable>();
  m->discardable = (flags & family.discardableFlag) != 0;
  if (bytes == 0) {
    m->discarded = true;
  } else if (DWORD err = memory::Allocate(bytes, zero, &m->mem); err != ERROR_SUCCESS) {
    SetLastError(err);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_lock);
  HGLOBAL h = HandleOf(m.get());
  if (m->mem.data) g_handleOfData[m->mem.data] = h;
  g_moveables[h] = std::move(m);
  return h;
}

HGLOBAL Free(HGLOBAL h) {
  if (!h) return nullptr;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_moveables.find(h);
    if (it != g_moveables.end()) {
      // Windows frees a moveable block even while it is locked.
      if (it->second->mem.data) g_handleOfData.erase(it->second->mem.data);
      memory::Release(&it->second->mem);
      g_moveables.erase(it);
      return nullptr;
    }
  }
  if (memory::HeapBlockFree(h) == ERROR_SUCCESS) return nullptr;
  SetLastError(ERROR_INVALID_HANDLE);
  return h;
}

LPVOID Lock(HGLOBAL h) {
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (Moveable *m = FindMoveable(h)) {
      if (m->discarded) {
        SetLastError(ERROR_DISCARDED);
        return nullptr;
      }
      if (m->lockCount < kLockCountMax) ++m->lockCount;
      return m->mem.data;
    }
  }
  SIZE_T size;
  if (h && memory::HeapBlockSize(h, &size)) return h;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

BOOL Unlock(HGLOBAL h) {
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (Moveable *m = FindMoveable(h)) {
      if (m->lockCount == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
      }
      if (--m->lockCount == 0) {
        SetLastError(NO_ERROR);
        return FALSE;
      }
      return TRUE;
    }
  }
  SIZE_T size;
  if (h && memory::HeapBlockSize(h, &size)) return TRUE;  // fixed blocks are never locked
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

SIZE_T Size(HGLOBAL h) {
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (Moveable *m = FindMoveable(h)) return m->discarded ? 0 : m->mem.size;
  }
  SIZE_T size;
  if (h && memory::HeapBlockSize(h, &size)) return size;
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}

HGLOBAL HandleFromPointer(LPCVOID p) {
  {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_handleOfData.find(const_cast<void *>(p));
    if (it != g_handleOfData.end()) return it->second;
    if (FindMoveable(const_cast<void *>(p))) return const_cast<void *>(p);
  }
  SIZE_T size;
  if (p && memory::HeapBlockSize(p, &size)) return const_cast<void *>(p);
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

UINT Flags(const Family &family, HGLOBAL h) {
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (Moveable *m = FindMoveable(h)) {
      UINT flags = m->lockCount & GMEM_LOCKCOUNT;
      if (m->discardable) flags |= family.discardableFlag;
      if (m->discarded) flags |= GMEM_DISCARDED;
      return flags;
    }
  }
  SIZE_T size;
  if (h && memory::HeapBlockSize(h, &size)) return 0;
  SetLastError(ERROR_INVALID_HANDLE);
  return GMEM_INVALID_HANDLE;
}

// GMEM_MODIFY: changes the discardable attribute of a moveable block, or turns a fixed block into
// a moveable one (a new handle) when GMEM_MOVEABLE is given.
HGLOBAL Modify(const Family &family, HGLOBAL h, UINT flags) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (Moveable *m = FindMoveable(h)) {
    m->discardable = (flags & family.discardableFlag) != 0;
    return h;
  }
  SIZE_T size;
  if (!memory::HeapBlockSize(h, &size)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!(flags & GMEM_MOVEABLE)) return h;
  auto m = std::make_unique<Moveable>();
  if (!memory::HeapBlockDetach(h, &m->mem)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  m->discardable = (flags & family.discardableFlag) != 0;
  HGLOBAL handle = HandleOf(m.get());
  g_handleOfData[m->mem.data] = handle;
  g_moveables[handle] = std::move(m);
  return handle;
}

HGLOBAL ReAlloc(const Family &family, HGLOBAL h, SIZE_T bytes, UINT flags) {
  if (flags & ~(family.validFlags | GMEM_MODIFY)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (flags & GMEM_MODIFY) return Modify(family, h, flags);
  const bool zero = flags & GMEM_ZEROINIT;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (Moveable *m = FindMoveable(h)) {
      if (bytes == 0) {
        // Size 0 discards the memory; the handle stays valid.
        if (m->lockCount != 0) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return nullptr;
        }
        if (m->mem.data) g_handleOfData.erase(m->mem.data);
        memory::Release(&m->mem);
        m->discarded = true;
        return h;
      }
      void *old = m->mem.data;
      // A locked block keeps its address unless the caller allows the move.
      bool mayMove = m->lockCount == 0 || (flags & GMEM_MOVEABLE);
      DWORD err = m->discarded ? memory::Allocate(bytes, zero, &m->mem)
                               : memory::Resize(&m->mem, bytes, zero, mayMove);
      if (err != ERROR_SUCCESS) {
        SetLastError(err);
        return nullptr;
      }
      m->discarded = false;
      if (old != m->mem.data) {
        if (old) g_handleOfData.erase(old);
        g_handleOfData[m->mem.data] = h;
      }
      return h;
    }
  }
  void *p = nullptr;
  DWORD err = h ? memory::HeapBlockResize(h, bytes, zero, flags & GMEM_MOVEABLE, &p) : ERROR_INVALID_HANDLE;
  if (err == ERROR_INVALID_PARAMETER) err = ERROR_INVALID_HANDLE;
  if (err != ERROR_SUCCESS) {
    SetLastError(err);
    return nullptr;
  }
  return p;
}

}  // namespace
}  // namespace winplat

using namespace winplat;

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) { return Alloc(kGlobal, uFlags, dwBytes); }
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
  return ReAlloc(kGlobal, hMem, dwBytes, uFlags);
}
HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) { return Free(hMem); }
LPVOID WINAPI GlobalLock(HGLOBAL hMem) { return Lock(hMem); }
BOOL WINAPI GlobalUnlock(HGLOBAL hMem) { return Unlock(hMem); }
SIZE_T WINAPI GlobalSize(HGLOBAL hMem) { return Size(hMem); }
HGLOBAL WINAPI GlobalHandle(LPCVOID pMem) { return HandleFromPointer(pMem); }
UINT WINAPI GlobalFlags(HGLOBAL hMem) { return Flags(kGlobal, hMem); }

HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) { return Alloc(kLocal, uFlags, uBytes); }
HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags) { return ReAlloc(kLocal, hMem, uBytes, uFlags); }
HLOCAL WINAPI LocalFree(HLOCAL hMem) { return Free(hMem); }
LPVOID WINAPI LocalLock(HLOCAL hMem) { return Lock(hMem); }
BOOL WINAPI LocalUnlock(HLOCAL hMem) { return Unlock(hMem); }
SIZE_T WINAPI LocalSize(HLOCAL hMem) { return Size(hMem); }
HLOCAL WINAPI LocalHandle(LPCVOID pMem) { return HandleFromPointer(pMem); }
UINT WINAPI LocalFlags(HLOCAL hMem) { return Flags(kLocal, hMem); }
