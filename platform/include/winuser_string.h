// user32 text functions: CharUpperW/CharLowerW, wsprintfW, and relatives.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winnt.h"
