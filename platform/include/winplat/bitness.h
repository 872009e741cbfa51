// Platform-internal answers to "is this a 32-bit process?" and "is the machine 64-bit?" for every
// platform DLL (kernel32 implements them).
#pragma once

namespace winplat {

// A process stands for a 32-bit build when WIN_PROCESS_BITS=32 is in its environment: a program's
// 32-bit build variant runs with it set, and tests set it to play a 32-bit program. Such a process
// on a 64-bit machine is a WOW64 process and sees the registry's 32-bit view by default.
bool ProcessIs32Bit();
// True unless the machine root's Architecture setting is "x86".
bool MachineIs64Bit();

}  // namespace winplat
