// atlstr.h: the string classes without the rest of the framework.
#pragma once

#include "afxstr.h"
