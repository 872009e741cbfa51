// Host threads, sleeping, yielding and the futex under critical sections.
#pragma once

#include <cstddef>
#include <cstdint>

namespace winplat::host {

// Starts a detached thread running |entry|(|arg|) on a stack of |stackSize| bytes (0: the host
// default). False when the host cannot make the thread.
bool StartThread(void *(*entry)(void *), void *arg, size_t stackSize);
size_t DefaultStackSize();
[[noreturn]] void ExitCurrentThread();
void SleepMilliseconds(uint32_t ms);
void YieldProcessor();

// Sleeps while *word == expected (or until woken); may return spuriously.
void FutexWait(int32_t *word, int32_t expected);
void FutexWakeOne(int32_t *word);

}  // namespace winplat::host
