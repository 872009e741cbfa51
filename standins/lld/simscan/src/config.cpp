// The simulated scanner's configuration text.
#include <cstdlib>
#include <sstream>

#include "simscan/simscan.h"

namespace simscan {
namespace {

std::string Trim(const std::string &s) {
  size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

}  // namespace

// Lines without an equals sign or with an empty key are skipped, and a repeated key keeps its last
// value.
Config Config::Parse(const std::string &text) {
  Config config;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Comments are cut off before the split, so a value cannot contain '#'. It may contain '=',
    // since only the first one separates.
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = Trim(line.substr(0, eq));
    if (!key.empty()) config.values_[key] = Trim(line.substr(eq + 1));
  }
  return config;
}

std::string Config::Get(const std::string &key, const std::string &fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

// The whole value has to be a decimal number: "50ms" yields the fallback, as does an empty value,
// which Get would return as it is.
long long Config::GetInt(const std::string &key, long long fallback) const {
  auto it = values_.find(key);
  if (it == values_.end() || it->second.empty()) return fallback;
  char *end = nullptr;
  long long v = std::strtoll(it->second.c_str(), &end, 10);
  return (end && *end == '\0') ? v : fallback;
}

}  // namespace simscan
