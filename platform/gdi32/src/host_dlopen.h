// Host side of loading the driver engine on demand.
#pragma once

namespace gdi32 {

// Loads the driver engine's library (which registers the printer device factory); false when
// it cannot be found.
bool LoadDriverEngineLibrary();

}  // namespace gdi32
