// Generic-text names mapped to the wide forms.
#pragma once

#include "wincrt.h"
