// Platform-internal per-process handle table shared by every platform DLL.
#pragma once

#include <memory>

#include "../windef.h"

namespace winplat {

enum class ObjectKind {
  File,
  FindFile,
  Event,
  Mutex,
  Semaphore,
  Thread,
  Process,
  FileMapping,
  Pipe,
  Other,
};

class KernelObject {
 public:
  explicit KernelObject(ObjectKind kind) : kind_(kind) {}
  virtual ~KernelObject() = default;
  ObjectKind kind() const { return kind_; }

 private:
  ObjectKind kind_;
};

// Handles are small multiples of 4, never 0 or INVALID_HANDLE_VALUE.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
// Removes the handle; the object lives on while other handles or users hold it.
std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle, ObjectKind kind) {
  auto object = LookupHandle(handle);
  if (!object || object->kind() != kind) return nullptr;
  return std::static_pointer_cast<T>(object);
}

}  // namespace winplat
