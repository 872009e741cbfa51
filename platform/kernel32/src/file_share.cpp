// Share-mode bookkeeping of open files within the process (AcquireShare) and delete-on-close.
#include <list>
#include <map>
#include <mutex>

#include "file_private.h"
#include "host_share_locks.h"
#include "winplat/root.h"

namespace winplat {
namespace {

constexpr DWORD kReadRights = FILE_READ_DATA | FILE_EXECUTE;
constexpr DWORD kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA;
constexpr DWORD kShareCheckedRights = kReadRights | kWriteRights | DELETE;

struct OpenRecord {
  DWORD access;
  DWORD share;
};
struct SharedFile {
  std::list<OpenRecord> opens;
  std::string deleteWhenUnshared;  // host path, empty unless a delete-on-close handle was closed
};
using FileKey = std::pair<uint64_t, uint64_t>;

std::mutex g_shareLock;
std::map<FileKey, SharedFile> &SharedFiles() {
  static auto *files = new std::map<FileKey, SharedFile>();  // outlives static destructors
  return *files;
}

bool Conflicts(const OpenRecord &open, DWORD access, DWORD share) {
  return ((access & kReadRights) && !(open.share & FILE_SHARE_READ)) ||
         ((access & kWriteRights) && !(open.share & FILE_SHARE_WRITE)) ||
         ((access & DELETE) && !(open.share & FILE_SHARE_DELETE)) ||
         ((open.access & kReadRights) && !(share & FILE_SHARE_READ)) ||
         ((open.access & kWriteRights) && !(share & FILE_SHARE_WRITE)) ||
         ((open.access & DELETE) && !(share & FILE_SHARE_DELETE));
}

// Where the delete holds of the root's processes meet.
std::string DeleteHoldDir() { return RuntimeDir() + "/nodelete"; }

// What a ShareToken points at.
class ShareHolder {
 public:
  ShareHolder() = default;
  ShareHolder(FileKey key, std::list<OpenRecord>::iterator it) : recorded_(true), key_(key), it_(it) {}
  ShareHolder(const ShareHolder &) = delete;
  ShareHolder &operator=(const ShareHolder &) = delete;

  // Other processes see this open as one that keeps the file from being deleted.
  void HoldAgainstDelete() { deleteHold_ = host::HoldAgainstDelete(DeleteHoldDir(), key_.first, key_.second); }

  ~ShareHolder() {
    host::ReleaseDeleteHold(deleteHold_);
    if (!recorded_) return;
    std::string doomed;
    {
      std::lock_guard<std::mutex> lock(g_shareLock);
      auto entry = SharedFiles().find(key_);
      if (entry == SharedFiles().end()) return;
      entry->second.opens.erase(it_);
      if (!entry->second.opens.empty()) return;
      doomed = std::move(entry->second.deleteWhenUnshared);
      SharedFiles().erase(entry);
    }
    if (doomed.empty()) return;
    host::FileStat st;
    if (host::Stat(doomed, &st) == 0 && st.device == key_.first && st.inode == key_.second) {
      files::ForgetAttributes(st);
      if (st.isDirectory)
        host::RemoveDir(doomed);
      else
        host::Unlink(doomed);
    }
  }

  void DeleteWhenUnshared(const std::string &hostPath) {
    if (!recorded_) return;
    std::lock_guard<std::mutex> lock(g_shareLock);
    auto entry = SharedFiles().find(key_);
    if (entry != SharedFiles().end()) entry->second.deleteWhenUnshared = hostPath;
  }

 private:
  bool recorded_ = false;
  int deleteHold_ = -1;
  FileKey key_{};
  std::list<OpenRecord>::iterator it_;
};

}  // namespace

// Every token is recorded: one without access (a file mapping) still limits later opens by its
// share mode.
DWORD AcquireShare(const FileIdentity &file, DWORD access, DWORD share, ShareToken *token) {
  access = files::MapFileAccess(access);
  FileKey key{file.device, file.inode};
  std::shared_ptr<ShareHolder> holder;
  {
    std::lock_guard<std::mutex> lock(g_shareLock);
    SharedFile &shared = SharedFiles()[key];
    for (const OpenRecord &open : shared.opens)
      if (Conflicts(open, access, share)) return ERROR_SHARING_VIOLATION;
    auto it = shared.opens.insert(shared.opens.end(), OpenRecord{access, share});
    holder = std::make_shared<ShareHolder>(key, it);
  }
  if (!(share & FILE_SHARE_DELETE)) holder->HoldAgainstDelete();
  // Outside the lock: a token the caller still held is released by this assignment.
  *token = std::move(holder);
  return ERROR_SUCCESS;
}

namespace files {

DWORD MapFileAccess(DWORD access) {
  DWORD rights = access & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
  if (access & GENERIC_READ) rights |= FILE_GENERIC_READ;
  if (access & GENERIC_WRITE) rights |= FILE_GENERIC_WRITE;
  if (access & GENERIC_EXECUTE) rights |= FILE_GENERIC_EXECUTE;
  if (access & (GENERIC_ALL | MAXIMUM_ALLOWED)) rights |= FILE_ALL_ACCESS;
  return rights;
}

DWORD ShareForOpen(const host::FileStat &st, DWORD rights, DWORD share, ShareToken *token) {
  if (!(rights & kShareCheckedRights)) {
    *token = std::make_shared<ShareHolder>();
    return ERROR_SUCCESS;
  }
  return AcquireShare(IdentityOf(st), rights, share, token);
}

DWORD ProbeShare(const host::FileStat &st, DWORD access, DWORD share) {
  ShareToken token;
  return AcquireShare(IdentityOf(st), access, share, &token);
}

bool HeldAgainstDeleteElsewhere(const host::FileStat &st) {
  return host::HeldAgainstDelete(DeleteHoldDir(), st.device, st.inode);
}

void DeleteWhenUnshared(const ShareToken &token, const std::string &host) {
  if (token) static_cast<ShareHolder *>(token.get())->DeleteWhenUnshared(host);
}

}  // namespace files
}  // namespace winplat
