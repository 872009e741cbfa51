// Host ELF files: telling modules from other files, and reading a module file as data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace winplat::host {

enum class ElfKind {
  kUnreadable,    // missing or cannot be read
  kNotModule,     // not ELF, or ELF for another machine
  kSharedObject,  // a library this process can load
  kExecutable,    // a program (resources only)
};
ElfKind ProbeElf(const std::string &path);

// A module file mapped read-only, its symbols read from the file without running any of it.
class ElfImage {
 public:
  static std::unique_ptr<ElfImage> Map(const std::string &path);
  ~ElfImage();
  ElfImage(const ElfImage &) = delete;
  ElfImage &operator=(const ElfImage &) = delete;

  uintptr_t address() const { return reinterpret_cast<uintptr_t>(data_); }
  // The bytes of a defined dynamic symbol as stored in the file, or nullptr.
  const void *Symbol(const char *name) const;

 private:
  ElfImage(const unsigned char *data, size_t size) : data_(data), size_(size) {}
  const unsigned char *data_;
  size_t size_;
};

}  // namespace winplat::host
