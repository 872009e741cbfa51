// Shell folders: SHGetFolderPathW, SHGetSpecialFolderPathW and the CSIDLs.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winnt.h"
