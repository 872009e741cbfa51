// afxext.h: the framework headers wizard-made programs include; all of it is in afxwin.h.
#pragma once

#include "afxwin.h"
