// Platform-internal: the still-image service's launch arguments.
#pragma once

#include "../windef.h"
#include "text.h"

namespace winplat {

// The "/StiDevice:" and "/StiEvent:" values of a command line; false unless both are there.
bool ParseStiLaunch(wstring_view commandLine, wstring *device, wstring *event);

}  // namespace winplat
