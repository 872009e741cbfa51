// The hive files of the machine root: one cached tree per file, re-read when another process
// replaced the file, changed under a lock file and written back by atomic replacement.
#include "hive_store.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>

#include "errhandlingapi.h"
#include "host_hive_files.h"
#include "winerror.h"
#include "winplat/bitness.h"
#include "winplat/process.h"
#include "winplat/root.h"

namespace winplat::reg {
namespace {

constexpr char kUserFilePrefix[] = "user-";
constexpr char kHiveFileSuffix[] = ".reg";
const wstring kDefaultUser = u".DEFAULT";

// What the registry needs from machine.conf, read again only when the file changes.
struct MachineFacts {
  std::string rootDir;
  host::FileStamp conf;
  wstring user;
  bool has32BitView = true;
};

std::mutex g_factsLock;
MachineFacts g_facts;

MachineFacts CurrentFacts() {
  std::string root = MachineRootDir();
  host::FileStamp conf = host::Stamp(root + "/machine.conf");
  std::lock_guard<std::mutex> lock(g_factsLock);
  if (g_facts.rootDir != root || !(g_facts.conf == conf)) {
    wstring user = CurrentUserName();
    std::replace(user.begin(), user.end(), u'/', u'_');
    g_facts = MachineFacts{root, conf, user, MachineIs64Bit()};
  }
  return g_facts;
}

std::string HivePath(const HiveId &hive) {
  if (hive.machine) return RegistryDir() + "/machine" + kHiveFileSuffix;
  return RegistryDir() + "/" + kUserFilePrefix + ToUtf8(hive.user) + kHiveFileSuffix;
}

std::vector<Path> SkeletonKeys(const HiveId &hive) {
  if (!hive.machine) return {{u"Software"}, {u"Software", u"Classes"}};
  std::vector<Path> keys = {{u"HARDWARE"}, {u"SOFTWARE"},          {u"SOFTWARE", u"Classes"},
                            {u"SYSTEM"},   {u"SYSTEM", u"ControlSet001"}};
  if (MachineHas32BitView()) keys.push_back({u"SOFTWARE", u"Wow6432Node"});
  return keys;
}

FILETIME ToFileTime(int64_t unixNs) {
  uint64_t t = static_cast<uint64_t>(unixNs / 100) + 116444736000000000ull;
  return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

struct HiveCache {
  std::mutex lock;
  bool loaded = false;
  bool corrupt = false;
  host::FileStamp stamp;
  Node root;
  FILETIME written{};
};

std::mutex g_cachesLock;
std::map<std::string, std::unique_ptr<HiveCache>> g_caches;

HiveCache &CacheFor(const std::string &path) {
  std::lock_guard<std::mutex> lock(g_cachesLock);
  auto &slot = g_caches[path];
  if (!slot) slot = std::make_unique<HiveCache>();
  return *slot;
}

// Brings the cached tree up to the file. Called with the cache's lock held.
DWORD Refresh(HiveCache &cache, const std::string &path, const HiveId &hive) {
  if (cache.loaded && host::Stamp(path) == cache.stamp) return cache.corrupt ? ERROR_REGISTRY_CORRUPT : ERROR_SUCCESS;
  std::string text;
  host::FileStamp stamp;
  host::ReadStatus status = host::ReadFile(path, &text, &stamp);
  if (status == host::ReadStatus::Failed) {
    cache.loaded = false;
    return ERROR_REGISTRY_IO_FAILED;
  }
  cache.root = Node();
  cache.corrupt = false;
  cache.stamp = status == host::ReadStatus::Ok ? stamp : host::FileStamp();
  std::string error;
  if (status == host::ReadStatus::Ok && !Load(text, HiveRootName(hive), &cache.root, &error)) {
    cache.corrupt = true;
    cache.root = Node();
    OutputDebugStringA(("registry: " + path + " is not a hive file: " + error + "\n").c_str());
  }
  for (const Path &key : SkeletonKeys(hive)) {
    bool created;
    Create(cache.root, key, &created);
  }
  cache.written = ToFileTime(status == host::ReadStatus::Ok ? stamp.mtimeNs : NowNs());
  cache.loaded = true;
  return cache.corrupt ? ERROR_REGISTRY_CORRUPT : ERROR_SUCCESS;
}

}  // namespace

HiveId MachineHive() { return HiveId{true, {}}; }
HiveId CurrentUserHive() { return HiveId{false, CurrentFacts().user}; }

std::vector<wstring> HiveUserNames() {
  std::vector<wstring> names = {kDefaultUser, CurrentFacts().user};
  const std::string prefix = kUserFilePrefix, suffix = kHiveFileSuffix;
  for (const std::string &file : host::ListDirectory(RegistryDir())) {
    if (file.size() > prefix.size() + suffix.size() && file.compare(0, prefix.size(), prefix) == 0 &&
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0)
      names.push_back(FromUtf8(file.substr(prefix.size(), file.size() - prefix.size() - suffix.size())));
  }
  std::sort(names.begin(), names.end(), [](const wstring &a, const wstring &b) { return CompareNoCase(a, b) < 0; });
  names.erase(std::unique(names.begin(), names.end(), [](const wstring &a, const wstring &b) { return EqualNoCase(a, b); }),
              names.end());
  return names;
}

bool FindUserHive(wstring_view name, HiveId *hive) {
  for (const wstring &user : HiveUserNames()) {
    if (EqualNoCase(user, name)) {
      *hive = HiveId{false, user};
      return true;
    }
  }
  return false;
}

wstring HiveRootName(const HiveId &hive) {
  return hive.machine ? wstring(u"HKEY_LOCAL_MACHINE") : u"HKEY_USERS\\" + hive.user;
}

bool MachineHas32BitView() { return CurrentFacts().has32BitView; }

namespace {

// Whether |key| is |path| (|strictlyBelow|: lies below it).
bool IsAtOrBelow(const Path &key, const Path &path, bool strictlyBelow) {
  if (strictlyBelow ? key.size() <= path.size() : key.size() != path.size()) return false;
  for (size_t i = 0; i < path.size(); ++i)
    if (!EqualNoCase(key[i], path[i])) return false;
  return true;
}

}  // namespace

bool IsProtectedKey(const HiveId &hive, const Path &path) {
  if (path.empty()) return true;
  for (const Path &key : SkeletonKeys(hive))
    if (IsAtOrBelow(key, path, false)) return true;
  return false;
}

bool HasProtectedKeyBelow(const HiveId &hive, const Path &path) {
  for (const Path &key : SkeletonKeys(hive))
    if (IsAtOrBelow(key, path, true)) return true;
  return false;
}

DWORD ReadHive(const HiveId &hive, const HiveReader &reader) {
  std::string path = HivePath(hive);
  HiveCache &cache = CacheFor(path);
  std::lock_guard<std::mutex> lock(cache.lock);
  if (DWORD err = Refresh(cache, path, hive)) return err;
  return reader(cache.root, cache.written);
}

DWORD WriteHive(const HiveId &hive, const HiveWriter &writer) {
  std::string path = HivePath(hive);
  HiveCache &cache = CacheFor(path);
  std::lock_guard<std::mutex> lock(cache.lock);
  if (!host::MakeDirs(RegistryDir())) return ERROR_REGISTRY_IO_FAILED;
  host::FileLock fileLock(path + ".lock");
  if (!fileLock.held()) return ERROR_REGISTRY_IO_FAILED;
  if (DWORD err = Refresh(cache, path, hive)) return err;
  bool changed = false;
  DWORD result = writer(cache.root, &changed);
  if (!changed) return result;
  if (!host::WriteFileAtomic(path, Serialize(cache.root, HiveRootName(hive)))) {
    cache.loaded = false;  // the tree holds changes the file does not: read the file again
    return ERROR_REGISTRY_IO_FAILED;
  }
  cache.stamp = host::Stamp(path);
  cache.written = ToFileTime(cache.stamp.exists ? cache.stamp.mtimeNs : NowNs());
  return result;
}

DWORD FlushHive(const HiveId &hive) {
  return host::SyncFile(HivePath(hive)) ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

}  // namespace winplat::reg
