// comdlg32's private helpers.
#pragma once

#include "commdlg.h"
#include "dlgs.h"
#include "windows.h"
#include "winplat/dialog_kit.h"

namespace comdlg {

using namespace winplat::dialogkit;

// This thread's CommDlgExtendedError.
void SetError(DWORD code);

}  // namespace comdlg
