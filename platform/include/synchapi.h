// Events, mutexes, semaphores, critical sections, waits and interlocked operations.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winnt.h"
