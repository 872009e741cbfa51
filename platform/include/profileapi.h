// INI files: GetPrivateProfile* and WritePrivateProfile*.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winnt.h"
