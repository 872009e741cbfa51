// File mapping and views.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winnt.h"
