// Host memory-mapping primitives (POSIX mmap, memfd, fallocate).
#include "host_mmap.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace winplat::host {

int MemoryFile(uint64_t size) {
  int fd = memfd_create("winplat-mapping", MFD_CLOEXEC);
  if (fd < 0) return -1;
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

int DuplicateFd(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }

void CloseFd(int fd) {
  if (fd >= 0) close(fd);
}

bool FdReadable(int fd) {
  int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_WRONLY;
}

bool FdWritable(int fd) {
  int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

bool FdSize(int fd, uint64_t *size) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool FdIdentity(int fd, uint64_t *device, uint64_t *inode) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  *device = static_cast<uint64_t>(st.st_dev);
  *inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

int ReserveFileSpace(int fd, uint64_t size) {
  uint64_t old = 0;
  if (!FdSize(fd, &old)) return errno;
  if (size > static_cast<uint64_t>(INT64_MAX)) return EFBIG;
  int err = posix_fallocate(fd, 0, static_cast<off_t>(size));
  if (err == 0) return 0;
  if (err == EOPNOTSUPP || err == EINVAL) {
    // No block reservation on this file system: the file only grows.
    if (size <= old || ftruncate(fd, static_cast<off_t>(size)) == 0) return 0;
    err = errno;
  }
  // Give back what a partial reservation took.
  if (ftruncate(fd, static_cast<off_t>(old)) != 0) {
    // The size could not be restored; the error that matters is the first one.
  }
  return err;
}

void *MapAligned(int fd, uint64_t offset, size_t length, bool writable, bool copyOnWrite, void *at,
                 size_t alignment) {
  int prot = PROT_READ | (writable ? PROT_WRITE : 0);
  int flags = copyOnWrite ? MAP_PRIVATE : MAP_SHARED;
  if (at) {
    void *p = mmap(at, length, prot, flags | MAP_FIXED_NOREPLACE, fd, static_cast<off_t>(offset));
    if (p == MAP_FAILED) return nullptr;
    if (p != at) {  // a kernel without MAP_FIXED_NOREPLACE treats it as a hint
      munmap(p, length);
      errno = EEXIST;
      return nullptr;
    }
    return p;
  }
  // Reserve room for the alignment, then put the view at the aligned address inside it.
  size_t span = length + alignment;
  void *area = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (area == MAP_FAILED) return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(area);
  uintptr_t aligned = (start + alignment - 1) & ~(static_cast<uintptr_t>(alignment) - 1);
  void *p = mmap(reinterpret_cast<void *>(aligned), length, prot, flags | MAP_FIXED, fd, static_cast<off_t>(offset));
  if (p == MAP_FAILED) {
    int err = errno;
    munmap(area, span);
    errno = err;
    return nullptr;
  }
  if (aligned > start) munmap(area, aligned - start);
  uintptr_t end = aligned + length, areaEnd = start + span;
  size_t page = PageSize();
  end = (end + page - 1) & ~(static_cast<uintptr_t>(page) - 1);
  if (areaEnd > end) munmap(reinterpret_cast<void *>(end), areaEnd - end);
  return p;
}

void UnmapRange(void *address, size_t length) { munmap(address, length); }

void *MapLargeBlock(size_t bytes, size_t *capacity) {
  size_t page = PageSize();
  size_t length = (bytes + page - 1) & ~(page - 1);
  if (length < bytes) return nullptr;
  void *p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  // Faulting a large block in 4 KiB pages costs several times the copy that fills it.
  madvise(p, length, MADV_HUGEPAGE);
  *capacity = length;
  return p;
}

bool SyncRange(void *address, size_t length) { return msync(address, length, MS_SYNC) == 0; }

size_t PageSize() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

}  // namespace winplat::host
