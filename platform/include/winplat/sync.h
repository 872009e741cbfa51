// Platform-internal hooks of waits: what MsgWaitForMultipleObjects asks the window layer.
#pragma once

#include "../windef.h"

namespace winplat {

// Does thread |threadId| have input matching |wakeMask| (QS_* bits)? |flags| are the
// MsgWaitForMultipleObjectsEx flags (MWMO_INPUTAVAILABLE: input already seen counts too).
// Called with WaitLock() held, so it must neither wait nor take a lock that anyone holds while
// taking WaitLock. Whoever queues input does it first (its own lock released), then takes
// WaitLock and calls WaitChanged, so no waiter misses it.
using InputPendingHook = bool (*)(DWORD threadId, DWORD wakeMask, DWORD flags);
// nullptr (the default) means no thread ever has input.
void SetInputPendingHook(InputPendingHook hook);

}  // namespace winplat
