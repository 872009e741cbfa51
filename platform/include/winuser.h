// User interface: windows, messages, dialogs, controls, resources' loaders and user32's text functions.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winnt.h"
#include "winuser_string.h"
#include "winuser_resource.h"
#include "winuser_window.h"
#include "winuser_dialog.h"
