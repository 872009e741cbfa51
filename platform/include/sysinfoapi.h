// Version, system information, computer and user names, environment, time.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winnt.h"
