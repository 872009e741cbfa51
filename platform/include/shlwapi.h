// Path helpers: PathFileExistsW, PathAppendW and the rest.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winnt.h"
