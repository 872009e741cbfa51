// Typed reads of the machine root's settings and of the process's bitness.
#include "machine_settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host_system.h"
#include "winplat/root.h"
#include "winplat/text.h"

namespace winplat {

std::optional<uint64_t> RootSettingNumber(const std::string &key, int base) {
  std::string text = RootSetting(key);
  size_t begin = text.find_first_not_of(" \t");
  size_t end = text.find_last_not_of(" \t\r");
  if (begin == std::string::npos) return std::nullopt;
  text = text.substr(begin, end - begin + 1);
  if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.erase(0, 2);
  if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
  char *stop = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text.c_str(), &stop, base);
  if (errno != 0 || *stop != '\0') return std::nullopt;
  return static_cast<uint64_t>(v);
}

unsigned MachineProcessorCount() {
  auto v = RootSettingNumber("ProcessorCount");
  return v && *v > 0 && *v <= 4096 ? static_cast<unsigned>(*v) : host::ProcessorCount();
}

bool ProcessIs32Bit() {
  const char *bits = std::getenv("WIN_PROCESS_BITS");
  return bits && std::strcmp(bits, "32") == 0;
}

bool MachineIs64Bit() {
  std::string arch = RootSetting("Architecture");
  return !EqualNoCase(FromUtf8(arch), u"x86");
}

}  // namespace winplat
