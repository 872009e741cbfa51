// Colour rows between red-green-blue (scanner lines, TIFF) and blue-green-red (bitmaps).
#pragma once

#include <cstddef>
#include <cstdint>

// Copies |bytes| bytes of 3-byte pixels from |in| to |out| with the first and third byte of every
// pixel exchanged. |out| may be |in|, though separate rows go faster. Bytes after the last whole
// pixel are copied as they are.
void SwapRedBlue(uint8_t *out, const uint8_t *in, size_t bytes);
