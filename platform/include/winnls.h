// Code pages, conversions, locale and language queries.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winnt.h"
