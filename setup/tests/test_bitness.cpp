// The x32 build's tests run as a 32-bit program (its registry view), as Setup.exe does on a
// 64-bit machine; the x64 build's as a 64-bit one.
#include <cstdlib>

namespace {

const bool kProcessBitsSet = [] {
#if SETUP_BUILD_X64
  unsetenv("WIN_PROCESS_BITS");
#else
  setenv("WIN_PROCESS_BITS", "32", 1);
#endif
  return true;
}();

}  // namespace
