// Host files and locks behind named kernel objects shared by the processes of a machine root.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>

namespace winplat::host {

// Serialises, between processes and threads, the opening and removal of the object files in
// one folder: an exclusive lock on "<dir>/.lock", held from construction to destruction.
class ObjectDirectoryLock {
 public:
  explicit ObjectDirectoryLock(const std::string &dir);
  ~ObjectDirectoryLock();
  ObjectDirectoryLock(const ObjectDirectoryLock &) = delete;
  ObjectDirectoryLock &operator=(const ObjectDirectoryLock &) = delete;
  bool locked() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Makes the folder for object files (world-writable with the sticky bit, as /tmp: any user of
// a shared root may create objects there, only the file's owner may remove them).
bool MakeObjectDirectory(const std::string &dir);

// One process's hold on an object file. Bytes of the file are locked with open-file-description
// locks, which the kernel drops when the process dies: byte 0 is locked shared by every process
// that holds the object (so the object exists while someone holds it), byte 1 exclusively by the
// process whose thread owns a mutex, byte 2 while the state record is read or written.
class ObjectFile {
 public:
  enum class Result { Created, Opened, Absent, Denied, Failed };
  // Call with the folder's ObjectDirectoryLock held. An existing file nobody holds is a
  // leftover of a process that died: it counts as absent and is removed. A new file gets |mode|.
  static Result Open(const std::string &path, bool create, bool writable, unsigned mode,
                     std::unique_ptr<ObjectFile> *out);
  ~ObjectFile();
  ObjectFile(const ObjectFile &) = delete;
  ObjectFile &operator=(const ObjectFile &) = delete;

  bool writable() const { return writable_; }
  // Gives up this hold (with the folder's lock held): removes the file when no other process
  // holds it. Idempotent.
  void Release();

  bool ReadState(void *record, size_t size);
  // Runs |change| on the record with the state byte locked; writes it back when it returns true.
  template <class F>
  bool UpdateState(void *record, size_t size, F change) {
    if (!LockState(true)) return false;
    bool ok = ReadAt(record, size);
    if (ok && change()) ok = WriteAt(record, size);
    UnlockState();
    return ok;
  }
  bool WriteState(const void *record, size_t size);
  // The object's security, kept at a fixed place after the state record: written once when the
  // file is made and read when it is opened, both with the folder's lock held.
  bool ReadSecurity(void *data, size_t size);
  bool WriteSecurity(const void *data, size_t size);

  bool TryLockOwnership();
  void UnlockOwnership();

 private:
  ObjectFile(int fd, std::string path, bool writable) : fd_(fd), path_(std::move(path)), writable_(writable) {}
  bool LockState(bool exclusive);
  void UnlockState();
  bool ReadAt(void *record, size_t size, off_t offset = 0);
  bool WriteAt(const void *record, size_t size, off_t offset = 0);

  int fd_;
  std::string path_;
  bool writable_;
};

}  // namespace winplat::host
