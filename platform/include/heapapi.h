// Global, local and process heap memory; memory status; allocation-failure test hooks.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winnt.h"
