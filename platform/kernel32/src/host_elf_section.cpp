// ELF section reading (open, pread, fstat) for module files that are not loaded.
#include "host_elf_section.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace winplat::host {
namespace {

constexpr uint64_t kMaxSectionSize = 512u << 20;
constexpr uint64_t kMaxNamesSize = 16u << 20;

class File {
 public:
  explicit File(const std::string &path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat st;
    regular_ = fd_ >= 0 && fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    if (regular_) size_ = static_cast<uint64_t>(st.st_size);
  }
  ~File() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return regular_; }
  // Reads exactly |n| bytes at |offset|, which must lie inside the file.
  bool Read(uint64_t offset, void *buffer, uint64_t n) const {
    if (offset > size_ || n > size_ - offset) return false;
    auto *p = static_cast<char *>(buffer);
    while (n) {
      ssize_t got = pread(fd_, p, n, static_cast<off_t>(offset));
      if (got <= 0) return false;
      p += got;
      offset += static_cast<uint64_t>(got);
      n -= static_cast<uint64_t>(got);
    }
    return true;
  }

 private:
  int fd_;
  bool regular_ = false;
  uint64_t size_ = 0;
};

struct Section {
  uint32_t name = 0, type = 0;
  uint64_t offset = 0, size = 0;
};

template <class Ehdr, class Shdr>
ElfSectionResult FindSection(const File &file, const char *wanted, std::vector<uint8_t> *out) {
  Ehdr eh;
  if (!file.Read(0, &eh, sizeof eh) || eh.e_shentsize != sizeof(Shdr)) return ElfSectionResult::NotElf;
  auto header = [&](uint64_t index, Section *s) {
    Shdr sh;
    if (!file.Read(eh.e_shoff + index * sizeof(Shdr), &sh, sizeof sh)) return false;
    *s = Section{sh.sh_name, sh.sh_type, sh.sh_offset, sh.sh_size};
    return true;
  };
  uint64_t count = eh.e_shnum;
  uint64_t namesIndex = eh.e_shstrndx;
  if ((count == 0 || namesIndex == SHN_XINDEX) && eh.e_shoff) {
    // Extended numbering keeps the real values in section 0.
    Shdr sh0;
    if (!file.Read(eh.e_shoff, &sh0, sizeof sh0)) return ElfSectionResult::NotElf;
    if (count == 0) count = sh0.sh_size;
    if (namesIndex == SHN_XINDEX) namesIndex = sh0.sh_link;
  }
  Section names;
  if (count == 0 || namesIndex >= count || !header(namesIndex, &names) || names.size > kMaxNamesSize)
    return ElfSectionResult::NoSection;
  std::vector<char> table(names.size + 1, '\0');
  if (!file.Read(names.offset, table.data(), names.size)) return ElfSectionResult::NotElf;
  for (uint64_t i = 0; i < count; ++i) {
    Section s;
    if (!header(i, &s)) return ElfSectionResult::NotElf;
    if (s.name >= names.size || std::strcmp(table.data() + s.name, wanted) != 0) continue;
    if (s.type == SHT_NOBITS || s.size == 0 || s.size > kMaxSectionSize) return ElfSectionResult::NoSection;
    out->assign(s.size, 0);
    if (!file.Read(s.offset, out->data(), s.size)) return ElfSectionResult::NotElf;
    return ElfSectionResult::Ok;
  }
  return ElfSectionResult::NoSection;
}

}  // namespace

ElfSectionResult ReadElfSection(const std::string &path, const char *name, std::vector<uint8_t> *out) {
  File file(path);
  if (!file.ok()) return ElfSectionResult::NoFile;
  unsigned char ident[EI_NIDENT];
  if (!file.Read(0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0 || ident[EI_DATA] != ELFDATA2LSB)
    return ElfSectionResult::NotElf;
  if (ident[EI_CLASS] == ELFCLASS64) return FindSection<Elf64_Ehdr, Elf64_Shdr>(file, name, out);
  if (ident[EI_CLASS] == ELFCLASS32) return FindSection<Elf32_Ehdr, Elf32_Shdr>(file, name, out);
  return ElfSectionResult::NotElf;
}

std::string FileIdentity(const std::string &path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::string();
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
         std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

}  // namespace winplat::host
