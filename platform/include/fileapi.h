// Files, folders, attributes, search, disk space and temporary files.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winnt.h"
