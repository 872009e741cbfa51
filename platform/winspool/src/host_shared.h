// Host primitives of the spooler's queue: a file's first bytes mapped shared between processes,
// and this process's id and whether another process still runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace winspool {

class SharedWords {
 public:
  // Maps the first |bytes| of the host file (which must be that long) for reading and writing,
  // shared with every process that maps it; nullptr on failure.
  static std::shared_ptr<SharedWords> Map(const std::string &hostPath, size_t bytes);
  ~SharedWords();
  SharedWords(const SharedWords &) = delete;
  SharedWords &operator=(const SharedWords &) = delete;

  // The 32-bit word at |offset| (a multiple of 4 inside the mapping).
  uint32_t *Word(size_t offset) const { return reinterpret_cast<uint32_t *>(static_cast<char *>(base_) + offset); }
  uint64_t *Quad(size_t offset) const { return reinterpret_cast<uint64_t *>(static_cast<char *>(base_) + offset); }

 private:
  SharedWords(void *base, size_t bytes) : base_(base), bytes_(bytes) {}
  void *base_;
  size_t bytes_;
};

uint32_t HostProcessId();
// True also when the process exists but belongs to someone else.
bool HostProcessAlive(uint32_t pid);

}  // namespace winspool
