// Pipe names in the machine root: each pipe is a folder of <RuntimeDir>/pipes with its settings
// and one set of files per instance.
#include <cstdio>
#include <sstream>

#include "host_fs.h"
#include "host_process.h"
#include "pipe_internal.h"
#include "winplat/root.h"

namespace winplat {
namespace {

constexpr char16_t kPipePrefix[] = u"\\\\.\\pipe\\";

uint64_t NameHash(const std::string &text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

bool EndsWith(const std::string &s, const char *suffix) {
  size_t n = std::char_traits<char>::length(suffix);
  return s.size() > n && s.compare(s.size() - n, n, suffix) == 0;
}

}  // namespace

bool PipeNameOf(LPCWSTR path, wstring *name) {
  if (!path) return false;
  wstring p(path);
  for (WCHAR &c : p)
    if (c == u'/') c = u'\\';
  const size_t prefix = std::char_traits<char16_t>::length(kPipePrefix);
  if (p.size() <= prefix || !EqualNoCase(wstring_view(p).substr(0, prefix), kPipePrefix)) return false;
  *name = p.substr(prefix);
  return name->size() <= 256;
}

std::string PipeFolder(const wstring &name) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(NameHash(ToUtf8(Upcase(name)))));
  return RuntimeDir() + "/pipes/" + hex;
}

bool ReadPipeConfig(const std::string &folder, PipeConfig *out) {
  std::string text;
  if (!host::ReadWholeFile(folder + "/pipe", &text)) return false;
  PipeConfig c;
  int fields = 0;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    unsigned long value = std::strtoul(line.c_str() + eq + 1, nullptr, 10);
    if (key == "OpenMode") c.openMode = static_cast<DWORD>(value), ++fields;
    else if (key == "Type") c.pipeType = static_cast<DWORD>(value), ++fields;
    else if (key == "MaxInstances") c.maxInstances = static_cast<DWORD>(value), ++fields;
    else if (key == "Timeout") c.defaultTimeout = static_cast<DWORD>(value);
    else if (key == "Everyone") c.everyone = value != 0;
    else if (key == "Owner") c.ownerUid = static_cast<uint32_t>(value);
  }
  if (fields != 3) return false;
  *out = c;
  return true;
}

bool WritePipeConfig(const std::string &folder, const wstring &name, const PipeConfig &c) {
  std::ostringstream out;
  out << "Name=" << ToUtf8(name) << "\nOpenMode=" << c.openMode << "\nType=" << c.pipeType
      << "\nMaxInstances=" << c.maxInstances << "\nTimeout=" << c.defaultTimeout << "\nEveryone=" << (c.everyone ? 1 : 0)
      << "\nOwner=" << c.ownerUid << "\n";
  return host::WriteRuntimeFile(folder + "/pipe", out.str());
}

std::vector<InstanceFiles> LiveInstances(const std::string &folder) {
  std::vector<InstanceFiles> out;
  std::vector<std::string> names = host::ListDirectory(folder);
  for (const std::string &name : names) {
    if (!EndsWith(name, ".inst")) continue;
    std::string id = name.substr(0, name.size() - 5);
    std::string text;
    int pid = 0;
    unsigned long long start = 0;
    bool alive = host::ReadWholeFile(folder + "/" + name, &text) &&
                 std::sscanf(text.c_str(), "%d %llu", &pid, &start) == 2 && host::IsProcessRunning(pid, start);
    if (!alive) {
      host::RemoveFile(folder + "/" + name);
      host::RemoveFile(folder + "/" + id + ".sock");
      continue;
    }
    InstanceFiles inst;
    inst.id = id;
    inst.listening = host::Exists(folder + "/" + id + ".sock");
    out.push_back(inst);
  }
  return out;
}

}  // namespace winplat
