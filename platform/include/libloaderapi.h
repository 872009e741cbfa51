// Modules: loading, exports, module file names, resources lookup.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winnt.h"
