// Typed reads of the machine root's settings and of the process's bitness.
#include "machine_settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <sys/stat.h>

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

bool TakeDiskSpace(uint64_t bytes) {
  if (bytes == 0) return true;
  // The settings file is read again only when it changed: this runs on every growing write.
  static std::mutex lock;
  static std::string cachedRoot;
  static int64_t cachedStamp = -1;
  static std::optional<uint64_t> cachedFree;
  std::lock_guard<std::mutex> guard(lock);
  const std::string &root = MachineRootDir();
  struct stat st {};
  int64_t stamp = ::stat((root + "/machine.conf").c_str(), &st) == 0
                      ? static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec + st.st_size
                      : -2;
  if (root != cachedRoot || stamp != cachedStamp) {
    cachedFree = RootSettingNumber("DiskFreeBytes");
    cachedRoot = root;
    cachedStamp = stamp;
  }
  if (!cachedFree) return true;
  if (*cachedFree < bytes) return false;
  if (!SetRootSetting("DiskFreeBytes", std::to_string(*cachedFree - bytes))) return true;
  cachedFree = *cachedFree - bytes;
  cachedStamp = -1;  // the file changed: read it again next time
  return true;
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
