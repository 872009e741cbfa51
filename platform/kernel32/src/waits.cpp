// The process-wide wait lock and condition shared by every Waitable.
#include "winplat/handles.h"

namespace winplat {

std::mutex &WaitLock() {
  static std::mutex *lock = new std::mutex();
  return *lock;
}

std::condition_variable &WaitCondition() {
  static std::condition_variable *cv = new std::condition_variable();
  return *cv;
}

void WaitChanged() { WaitCondition().notify_all(); }

}  // namespace winplat
