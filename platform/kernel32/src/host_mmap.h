// Host memory-mapping primitives used by the file-mapping calls.
#pragma once

#include <cstddef>
#include <cstdint>

namespace winplat::host {

// An anonymous memory file of |size| bytes; -1 with errno set on failure.
int MemoryFile(uint64_t size);
// Another descriptor for the same open file (close-on-exec); -1 on failure.
int DuplicateFd(int fd);
void CloseFd(int fd);
// Whether the descriptor was opened for reading and for writing.
bool FdReadable(int fd);
bool FdWritable(int fd);
bool FdSize(int fd, uint64_t *size);
bool FdIdentity(int fd, uint64_t *device, uint64_t *inode);
// Grows the file to |size| bytes with its blocks allocated; 0 or an errno value. A failure
// leaves the file at its old size.
int ReserveFileSpace(int fd, uint64_t size);

// Maps |length| bytes of |fd| at |offset| at an address aligned to |alignment| (or exactly at
// |at| when not null). Returns nullptr with errno set on failure.
void *MapAligned(int fd, uint64_t offset, size_t length, bool writable, bool copyOnWrite, void *at,
                 size_t alignment);
void UnmapRange(void *address, size_t length);
// Zeroed private memory of at least |bytes| (|*capacity| receives how much), in huge pages where
// the host has them; nullptr on failure. Released with UnmapRange(address, capacity).
void *MapLargeBlock(size_t bytes, size_t *capacity);
// Writes the dirty pages of the range back to the file; false with errno set on failure.
bool SyncRange(void *address, size_t length);
size_t PageSize();

}  // namespace winplat::host
