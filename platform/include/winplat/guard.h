// Platform-internal guarded calls into outside modules: a fault in the callee becomes a failure.
#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace winplat {

enum class GuardFault {
  kNone,
  kException,  // a C++ exception left the callee
  kSignal,     // SIGSEGV, SIGBUS, SIGFPE or SIGILL on the calling thread inside the callee
};

struct [[nodiscard]] GuardResult {
  GuardFault fault = GuardFault::kNone;
  int signal = 0;  // the signal number for kSignal
  explicit operator bool() const { return fault == GuardFault::kNone; }
};

// Runs |call| on this thread. A C++ exception or a crash signal raised inside it comes back as a
// failed result (and a debug-output line) and the process carries on. A crash skips the callee's
// destructors and leaves whatever it held (locks, memory) as it was. Stack overflows are caught
// on an alternate signal stack. Outside guarded calls the signals reach the handlers that were
// installed before. Nests; needs no set-up call.
GuardResult GuardedCall(const std::function<void()> &call);

// The callee's value, or nothing when it faulted.
template <class F, class R = std::invoke_result_t<F &>>
[[nodiscard]] std::optional<R> GuardedValue(F &&f) {
  std::optional<R> value;
  if (!GuardedCall([&] { value.emplace(f()); })) return std::nullopt;
  return value;
}

}  // namespace winplat
