// Private pieces of ole32 shared between its files.
#pragma once

namespace ole32 {

// Whether the calling thread has initialised COM and not yet uninitialised it.
bool ThreadHasCom();

}  // namespace ole32
