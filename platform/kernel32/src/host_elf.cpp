// Host ELF files: header checks and symbol lookup in a file mapped as data.
#include "host_elf.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace winplat::host {
namespace {

using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);
using Shdr = ElfW(Shdr);
using Sym = ElfW(Sym);

#if defined(__x86_64__)
constexpr unsigned kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr unsigned kMachine = EM_386;
#else
#error "unknown machine"
#endif
constexpr unsigned char kClass = sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32;

bool HeaderFits(const Ehdr &h) {
  return memcmp(h.e_ident, ELFMAG, SELFMAG) == 0 && h.e_ident[EI_CLASS] == kClass &&
         h.e_ident[EI_DATA] == ELFDATA2LSB && h.e_machine == kMachine && (h.e_type == ET_DYN || h.e_type == ET_EXEC);
}

bool InFile(uint64_t offset, uint64_t length, size_t size) { return offset <= size && length <= size - offset; }

}  // namespace

ElfKind ProbeElf(const std::string &path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ElfKind::kUnreadable;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return ElfKind::kUnreadable;
  }
  Ehdr h;
  ElfKind kind = ElfKind::kNotModule;
  if (pread(fd, &h, sizeof h, 0) == static_cast<ssize_t>(sizeof h) && HeaderFits(h)) {
    kind = h.e_type == ET_EXEC ? ElfKind::kExecutable : ElfKind::kSharedObject;
    if (h.e_phentsize == sizeof(Phdr) && h.e_phnum < 256) {
      for (unsigned i = 0; i < h.e_phnum && kind == ElfKind::kSharedObject; ++i) {
        Phdr p;
        if (pread(fd, &p, sizeof p, static_cast<off_t>(h.e_phoff + i * sizeof p)) != static_cast<ssize_t>(sizeof p))
          break;
        if (p.p_type == PT_INTERP) kind = ElfKind::kExecutable;  // a position-independent program
      }
    }
  }
  close(fd);
  return kind;
}

std::unique_ptr<ElfImage> ElfImage::Map(const std::string &path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(sizeof(Ehdr))) {
    close(fd);
    return nullptr;
  }
  size_t size = static_cast<size_t>(st.st_size);
  void *data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (data == MAP_FAILED) return nullptr;
  return std::unique_ptr<ElfImage>(new ElfImage(static_cast<const unsigned char *>(data), size));
}

ElfImage::~ElfImage() { munmap(const_cast<unsigned char *>(data_), size_); }

const void *ElfImage::Symbol(const char *name) const {
  Ehdr h;
  memcpy(&h, data_, sizeof h);
  if (!HeaderFits(h) || h.e_shentsize != sizeof(Shdr) || !InFile(h.e_shoff, uint64_t{h.e_shnum} * sizeof(Shdr), size_))
    return nullptr;
  auto section = [&](unsigned i) {
    Shdr s;
    memcpy(&s, data_ + h.e_shoff + i * sizeof(Shdr), sizeof s);
    return s;
  };
  for (unsigned i = 0; i < h.e_shnum; ++i) {
    Shdr symtab = section(i);
    if (symtab.sh_type != SHT_DYNSYM || symtab.sh_entsize != sizeof(Sym) || symtab.sh_link >= h.e_shnum) continue;
    Shdr strtab = section(symtab.sh_link);
    if (!InFile(symtab.sh_offset, symtab.sh_size, size_) || !InFile(strtab.sh_offset, strtab.sh_size, size_)) continue;
    const char *strings = reinterpret_cast<const char *>(data_ + strtab.sh_offset);
    for (uint64_t k = 0; k < symtab.sh_size / sizeof(Sym); ++k) {
      Sym sym;
      memcpy(&sym, data_ + symtab.sh_offset + k * sizeof(Sym), sizeof sym);
      if (sym.st_shndx == SHN_UNDEF || sym.st_name >= strtab.sh_size) continue;
      const char *symName = strings + sym.st_name;
      size_t room = strtab.sh_size - sym.st_name;
      if (strnlen(symName, room) == room || strcmp(symName, name) != 0) continue;
      // Find the bytes of the symbol's address among the loaded segments' file contents.
      if (h.e_phentsize != sizeof(Phdr) || !InFile(h.e_phoff, uint64_t{h.e_phnum} * sizeof(Phdr), size_)) return nullptr;
      for (unsigned p = 0; p < h.e_phnum; ++p) {
        Phdr ph;
        memcpy(&ph, data_ + h.e_phoff + p * sizeof(Phdr), sizeof ph);
        if (ph.p_type != PT_LOAD || sym.st_value < ph.p_vaddr || !InFile(ph.p_offset, ph.p_filesz, size_)) continue;
        uint64_t within = sym.st_value - ph.p_vaddr;
        if (within >= ph.p_filesz || sym.st_size > ph.p_filesz - within) continue;
        return data_ + ph.p_offset + within;
      }
      return nullptr;
    }
  }
  return nullptr;
}

}  // namespace winplat::host
