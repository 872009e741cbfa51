// Host file access of the resource compiler (std::filesystem and streams).
#include "host_files.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace winrc::host {

namespace fs = std::filesystem;

bool ReadFile(const std::string &path, std::string *out) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return false;
  *out = text.str();
  return true;
}

bool WriteFileAtomic(const std::string &path, const std::string &data) {
  std::string temp = path + ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) {
      std::error_code ec;
      fs::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) fs::remove(temp, ec);
  return !ec;
}

std::string DirName(const std::string &path) {
  std::string dir = fs::path(path).parent_path().string();
  return dir.empty() ? "." : dir;
}

std::string AbsolutePath(const std::string &path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

namespace {

bool SameNoCase(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

std::string FindFile(const std::string &dir, const std::string &name) {
  std::string normal = name;
  for (char &c : normal)
    if (c == '\\') c = '/';
  if (normal.empty()) return std::string();
  fs::path start = normal[0] == '/' ? fs::path("/") : fs::path(dir);
  std::error_code ec;
  fs::path exact = normal[0] == '/' ? fs::path(normal) : start / normal;
  if (fs::is_regular_file(exact, ec)) return exact.lexically_normal().string();

  fs::path current = start;
  for (const auto &part : fs::path(normal).relative_path()) {
    std::string want = part.string();
    if (want.empty() || want == ".") continue;
    if (want == "..") {
      current /= "..";
      continue;
    }
    fs::path next = current / want;
    if (!fs::exists(next, ec)) {
      next.clear();
      for (const auto &entry : fs::directory_iterator(current, ec)) {
        if (SameNoCase(entry.path().filename().string(), want)) {
          next = entry.path();
          break;
        }
      }
      if (next.empty()) return std::string();
    }
    current = next;
  }
  return fs::is_regular_file(current, ec) ? current.lexically_normal().string() : std::string();
}

}  // namespace winrc::host
