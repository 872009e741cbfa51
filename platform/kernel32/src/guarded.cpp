// Guarded calls: crash signals and C++ exceptions inside a callee come back as failures.
#include "winplat/guard.h"

#include <setjmp.h>
#include <signal.h>
#include <string.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <typeinfo>

#include "errhandlingapi.h"

namespace winplat {
namespace {

constexpr int kGuardedSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr size_t kAltStackSize = 256 * 1024;  // room for the handler also under AddressSanitizer

struct GuardFrame {
  sigjmp_buf env;
  GuardFrame *outer;
  volatile sig_atomic_t signal;
  void *volatile address;
};

// Initial-exec TLS: read from the signal handler, which must not allocate.
__attribute__((tls_model("initial-exec"))) thread_local GuardFrame *t_guard = nullptr;

struct sigaction g_previous[NSIG];

// Outside a guarded call: hand the signal to whoever had it before us.
void ChainToPrevious(int sig, siginfo_t *info, void *context) {
  const struct sigaction &prev = g_previous[sig];
  if (prev.sa_flags & SA_SIGINFO) {
    prev.sa_sigaction(sig, info, context);
    return;
  }
  if (prev.sa_handler == SIG_IGN && info->si_code <= 0) return;  // sent, not a fault: ignore it
  if (prev.sa_handler == SIG_DFL || prev.sa_handler == SIG_IGN) {
    // Die as the signal would have killed us: the fault repeats (or the re-raised signal is
    // delivered) once the handler returns.
    signal(sig, SIG_DFL);
    if (info->si_code <= 0) raise(sig);
    return;
  }
  prev.sa_handler(sig);
}

void OnCrashSignal(int sig, siginfo_t *info, void *context) {
  GuardFrame *frame = t_guard;
  if (!frame) {
    ChainToPrevious(sig, info, context);
    return;
  }
  frame->signal = sig;
  frame->address = info->si_addr;
  siglongjmp(frame->env, 1);
}

void InstallHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int sig : kGuardedSignals) {
      struct sigaction action;
      memset(&action, 0, sizeof action);
      action.sa_sigaction = OnCrashSignal;
      action.sa_flags = SA_SIGINFO | SA_ONSTACK;
      sigemptyset(&action.sa_mask);
      sigaction(sig, &action, &g_previous[sig]);
    }
  });
}

// A thread's own alternate stack, so that a stack overflow can still run the handler. A stack
// someone else set up (a sanitizer, the host program) is kept.
class AltStack {
 public:
  void Ensure() {
    if (memory_) return;
    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
    memory_.reset(new (std::nothrow) char[kAltStackSize]);
    if (!memory_) return;
    stack_t mine;
    mine.ss_sp = memory_.get();
    mine.ss_size = kAltStackSize;
    mine.ss_flags = 0;
    if (sigaltstack(&mine, nullptr) != 0) memory_.reset();
  }
  ~AltStack() {
    if (!memory_) return;
    stack_t off;
    memset(&off, 0, sizeof off);
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
  }

 private:
  std::unique_ptr<char[]> memory_;
};

thread_local AltStack t_altStack;

void ReportFault(const char *what) {
  char line[256];
  snprintf(line, sizeof line, "guarded call failed: %s\n", what);
  OutputDebugStringA(line);
}

}  // namespace

GuardResult GuardedCall(const std::function<void()> &call) {
  InstallHandlers();
  t_altStack.Ensure();
  GuardResult result;
  GuardFrame frame;
  frame.outer = t_guard;
  frame.signal = 0;
  frame.address = nullptr;
  if (sigsetjmp(frame.env, 1) == 0) {
    t_guard = &frame;
    try {
      call();
    } catch (const std::exception &e) {
      result.fault = GuardFault::kException;
      char what[200];
      snprintf(what, sizeof what, "exception %s: %s", typeid(e).name(), e.what());
      ReportFault(what);
    } catch (...) {
      result.fault = GuardFault::kException;
      ReportFault("exception of an unknown type");
    }
  } else {
    result.fault = GuardFault::kSignal;
    result.signal = frame.signal;
    char what[120];
    snprintf(what, sizeof what, "signal %d (%s) at address %p", static_cast<int>(frame.signal),
             strsignal(frame.signal), frame.address);
    ReportFault(what);
  }
  t_guard = frame.outer;
  return result;
}

}  // namespace winplat
