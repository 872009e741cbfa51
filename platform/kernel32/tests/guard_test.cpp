// Guarded calls into an outside module: crash signals and exceptions come back as failures.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "windows.h"
#include "winplat/guard.h"
#include "wintest/test_root.h"

namespace {

class GuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(wintest::BuildPath("modules/fault.dll"), root_.HostPath("Windows/System32/fault.dll"));
    module_ = LoadLibraryW(u"C:\\Windows\\System32\\fault.dll");
    ASSERT_NE(nullptr, module_);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }
  template <class F>
  F Export(const char *name) {
    return reinterpret_cast<F>(GetProcAddress(module_, name));
  }
  wintest::TestRoot root_;
  HMODULE module_ = nullptr;
};

TEST_F(GuardTest, FaultsInsideTheCalleeComeBackAsFailures) {
  auto nullWrite = Export<void (*)(int)>("FaultNullWrite");
  auto divide = Export<int (*)(int)>("FaultDivide");
  auto overflow = Export<int (*)(int)>("FaultOverflow");
  auto thrower = Export<void (*)()>("FaultThrow");
  ASSERT_TRUE(nullWrite && divide && overflow && thrower);
  static const struct {
    const char *what;
    int call;
    winplat::GuardFault fault;
    int signal;
  } cases[] = {
      {"null pointer write", 0, winplat::GuardFault::kSignal, SIGSEGV},
      {"integer division by zero", 1, winplat::GuardFault::kSignal, SIGFPE},
      {"C++ exception", 2, winplat::GuardFault::kException, 0},
      {"stack overflow", 3, winplat::GuardFault::kSignal, SIGSEGV},
  };
  // Twice: a caught signal must leave the handler and the signal mask ready for the next one.
  for (int round = 0; round < 2; ++round) {
    for (const auto &c : cases) {
      SCOPED_TRACE(c.what);
      winplat::GuardResult r = winplat::GuardedCall([&] {
        switch (c.call) {
          case 0: nullWrite(1); break;
          case 1: divide(0); break;
          case 2: thrower(); break;
          case 3: overflow(1); break;
        }
      });
      EXPECT_FALSE(r);
      EXPECT_EQ(c.fault, r.fault);
      EXPECT_EQ(c.signal, r.signal);
    }
  }
  auto answer = winplat::GuardedValue(Export<int (*)()>("FaultAnswer"));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(42, *answer);
  EXPECT_FALSE(winplat::GuardedValue([&] { return divide(0); }).has_value());
}

TEST_F(GuardTest, NestedAndOtherThreadsGuardThemselves) {
  auto nullWrite = Export<void (*)(int)>("FaultNullWrite");
  bool innerFailed = false, outerWent = false;
  winplat::GuardResult outer = winplat::GuardedCall([&] {
    innerFailed = !winplat::GuardedCall([&] { nullWrite(2); });
    outerWent = true;
  });
  EXPECT_TRUE(outer);
  EXPECT_TRUE(innerFailed);
  EXPECT_TRUE(outerWent);

  winplat::GuardResult onThread;
  std::thread worker([&] { onThread = winplat::GuardedCall([&] { nullWrite(3); }); });
  worker.join();
  EXPECT_EQ(winplat::GuardFault::kSignal, onThread.fault);
}

// Outside guarded calls a crash signal reaches the handler that was there before.
TEST(GuardChainTest, SignalsOutsideGuardedCallsReachThePreviousHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no handler installed yet
  EXPECT_EXIT(
      {
        struct sigaction previous = {};
        previous.sa_handler = [](int) { _exit(3); };
        sigaction(SIGSEGV, &previous, nullptr);
        if (winplat::GuardedCall([] { raise(SIGSEGV); })) _exit(1);
        raise(SIGSEGV);
        _exit(2);
      },
      ::testing::ExitedWithCode(3), "");
}

}  // namespace
