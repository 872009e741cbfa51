// GDI functions for fonts and text.
#pragma once

#include "wingdi.h"
