// Version resources.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winnt.h"
