// Host primitive for module files: reading one ELF section (the resource table) by name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace winplat::host {

enum class ElfSectionResult { Ok, NoFile, NotElf, NoSection };

// The bytes of the section named |name| of the ELF file at |path|.
ElfSectionResult ReadElfSection(const std::string &path, const char *name, std::vector<uint8_t> *out);

// Changes whenever the file at |path| is replaced or rewritten; empty when it cannot be read.
std::string FileIdentity(const std::string &path);

}  // namespace winplat::host
