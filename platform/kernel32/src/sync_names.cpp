// Named objects: the "Global\" and "Local\" namespaces, this process's table of names, and the
// object files that make a name exist for every process of the machine root.
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "host_objects.h"
#include "sync_private.h"
#include "winplat/process.h"
#include "winplat/root.h"
#include "winplat/security.h"
#include "winplat/text.h"

namespace winplat {
namespace {

struct NameEntry {
  std::weak_ptr<Waitable> object;
  std::shared_ptr<NamedBacking> backing;
};

// Guards the table and every opening or closing of an object file by this process.
std::mutex &NamesLock() {
  static std::mutex *lock = new std::mutex();
  return *lock;
}

std::map<std::string, NameEntry> &Names() {
  static auto *names = new std::map<std::string, NameEntry>();
  return *names;
}

struct ParsedName {
  std::string dir;
  std::string path;
  wstring name;  // after the namespace prefix
};

uint64_t Fnv1a(wstring_view s) {
  uint64_t h = 1469598103934665603ull;
  for (WCHAR c : s) {
    h = (h ^ (c & 0xFF)) * 1099511628211ull;
    h = (h ^ (c >> 8)) * 1099511628211ull;
  }
  return h;
}

// Names are case-sensitive and may hold any character but '\'. Letters, digits, '_' and '-'
// stay readable; others become %XXXX; a long name keeps its start and a hash of the whole.
std::string FileNameFor(wstring_view name) {
  std::string out;
  for (WCHAR c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%%%04X", static_cast<unsigned>(c));
      out += hex;
    }
  }
  if (out.size() > 200) {
    char hash[24];
    std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(Fnv1a(name)));
    out = out.substr(0, 150) + hash;
  }
  return out;
}

DWORD ParseName(LPCWSTR text, ParsedName *out) {
  wstring_view name(text, WideLength(text));
  if (name.size() > MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  std::string ns;
  if (name.substr(0, 7) == u"Global\\") {
    ns = "Global";
    name.remove_prefix(7);
  } else {
    if (name.substr(0, 6) == u"Local\\") name.remove_prefix(6);
    ns = "Session" + std::to_string(CurrentSessionId());
  }
  if (name.empty()) return ERROR_INVALID_NAME;
  if (name.find(u'\\') != wstring_view::npos) return ERROR_PATH_NOT_FOUND;
  out->dir = RuntimeDir() + "/objects/" + ns;
  out->path = out->dir + "/" + FileNameFor(name);
  out->name = wstring(name);
  return ERROR_SUCCESS;
}

// The file holds a record of this name whose state makes sense for its kind.
bool RecordMatches(const NamedObjectRecord &r, const ParsedName &name) {
  if (r.magic != kNamedObjectMagic || r.version != kNamedObjectVersion || r.nameLength != name.name.size() ||
      std::memcmp(r.name, name.name.data(), name.name.size() * sizeof(WCHAR)) != 0)
    return false;
  switch (static_cast<NamedKind>(r.kind)) {
    case NamedKind::Mutex: return r.value == 0 || r.value == 1;
    case NamedKind::Event: return (r.value == 0 || r.value == 1) && (r.limit == 0 || r.limit == 1);
    case NamedKind::Semaphore: return r.limit > 0 && r.value >= 0 && r.value <= r.limit;
  }
  return false;
}

DWORD ResultError(host::ObjectFile::Result result) {
  switch (result) {
    case host::ObjectFile::Result::Absent: return ERROR_FILE_NOT_FOUND;
    case host::ObjectFile::Result::Denied: return ERROR_ACCESS_DENIED;
    default: return ERROR_GEN_FAILURE;
  }
}

// This process already holds the name, read-only, and a handle now needs more.
DWORD ReopenWritable(NamedBacking &backing) {
  std::unique_ptr<host::ObjectFile> file;
  auto result = host::ObjectFile::Open(backing.path(), false, true, 0600, &file);
  if (result != host::ObjectFile::Result::Opened) return ResultError(result);
  std::unique_ptr<host::ObjectFile> old;
  {
    std::lock_guard<std::mutex> lock(WaitLock());
    old = backing.ReplaceFile(std::move(file));
  }
  old->Release();
  return ERROR_SUCCESS;
}

// The rights a handle to an existing object gets; false when the object's DACL refuses them.
bool Grant(const NamedRequest &request, const ObjectSecurity &security, DWORD *granted) {
  const DWORD allowed = AllowedAccess(security, request.mapping);
  *granted = request.maximumAllowed ? allowed : request.access;
  return request.maximumAllowed ? allowed != 0 : (request.access & ~allowed) == 0;
}

}  // namespace

std::shared_ptr<Waitable> OpenNamedObject(const NamedRequest &request, const NamedFactory &make, bool *existed,
                                          DWORD *granted, DWORD *error) {
  *existed = false;
  *granted = 0;
  ParsedName name;
  if (DWORD e = ParseName(request.name, &name)) {
    *error = e;
    return nullptr;
  }
  unsigned mode = 0600;
  ObjectSecurity security;
  if (request.create && (!HostModeForSecurity(request.security, &mode) || !ObjectSecurityFor(request.security, &security))) {
    *error = ERROR_INVALID_SECURITY_DESCR;
    return nullptr;
  }
  std::shared_ptr<Waitable> object;  // outlives the lock: dropping a last reference takes it
  std::shared_ptr<NamedBacking> stale;
  std::lock_guard<std::mutex> namesLock(NamesLock());
  if (!host::MakeObjectDirectory(name.dir)) {
    *error = ERROR_PATH_NOT_FOUND;
    return nullptr;
  }
  host::ObjectDirectoryLock dirLock(name.dir);
  if (!dirLock.locked()) {
    *error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  auto &names = Names();
  auto it = names.find(name.path);
  if (it != names.end()) {
    object = it->second.object.lock();
    if (object) {
      if (object->kind() != request.objectKind) {
        *error = ERROR_INVALID_HANDLE;
        return nullptr;
      }
      if (!Grant(request, it->second.backing->security(), granted)) {
        *error = ERROR_ACCESS_DENIED;
        return nullptr;
      }
      if (request.writable && !it->second.backing->file().writable()) {
        if (DWORD e = ReopenWritable(*it->second.backing)) {
          *error = e;
          return nullptr;
        }
      }
      *existed = true;
      return object;
    }
    // The last handle just closed and its destructor waits for the lock: give up its hold now.
    it->second.backing->file().Release();
    names.erase(it);
  }

  std::unique_ptr<host::ObjectFile> file;
  auto result = host::ObjectFile::Open(name.path, request.create, request.writable || request.create, mode, &file);
  NamedObjectRecord record = {};
  if (result == host::ObjectFile::Result::Created) {
    record = request.initial;
    record.magic = kNamedObjectMagic;
    record.version = kNamedObjectVersion;
    record.kind = static_cast<uint16_t>(request.kind);
    record.nameLength = static_cast<uint32_t>(name.name.size());
    std::memcpy(record.name, name.name.data(), name.name.size() * sizeof(WCHAR));
    std::vector<BYTE> encoded = EncodeObjectSecurity(security);
    if (!file->WriteState(&record, sizeof record) || !file->WriteSecurity(encoded.data(), encoded.size())) {
      file->Release();
      *error = ERROR_GEN_FAILURE;
      return nullptr;
    }
    *granted = request.mapping.all;
  } else if (result == host::ObjectFile::Result::Opened) {
    // A record of another kind, another name behind the same hash, or no record: the name is
    // taken by something that is not this kind of object.
    std::vector<BYTE> encoded(EncodedObjectSecuritySize());
    if (!file->ReadState(&record, sizeof record) || !RecordMatches(record, name) ||
        record.kind != static_cast<uint16_t>(request.kind) || !file->ReadSecurity(encoded.data(), encoded.size()) ||
        !DecodeObjectSecurity(encoded, &security)) {
      file->Release();
      *error = ERROR_INVALID_HANDLE;
      return nullptr;
    }
    if (!Grant(request, security, granted)) {
      file->Release();
      *error = ERROR_ACCESS_DENIED;
      return nullptr;
    }
    *existed = true;
  } else {
    *error = ResultError(result);
    return nullptr;
  }
  auto backing = std::make_shared<NamedBacking>(name.dir, name.path, std::move(file), std::move(security));
  object = make(backing, record, !*existed);
  names[name.path] = NameEntry{object, backing};
  return object;
}

void ReleaseNamedObject(const std::shared_ptr<NamedBacking> &backing) {
  std::lock_guard<std::mutex> namesLock(NamesLock());
  auto &names = Names();
  auto it = names.find(backing->path());
  if (it == names.end() || it->second.backing != backing) return;  // already given up
  names.erase(it);
  host::ObjectDirectoryLock dirLock(backing->dir());
  backing->file().Release();
}

}  // namespace winplat
