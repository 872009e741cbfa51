// The system message table behind FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM).
#pragma once

#include "windef.h"

namespace messages {

// The English text of a system message without its final line break, or nullptr.
const char *SystemMessage(DWORD id);

}  // namespace messages
