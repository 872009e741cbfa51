// Threads, processes and thread-local storage.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winnt.h"
