// Single-byte code page tables shared by the conversion calls.
#pragma once

#include "windef.h"

namespace codepages {

struct SingleBytePage {
  UINT id;
  const WCHAR *high;    // characters of bytes 0x80..0xFF
  const WCHAR *glyphs;  // MB_USEGLYPHCHARS forms of bytes 0x00..0x1F, or nullptr
  WCHAR glyph7F;        // MB_USEGLYPHCHARS form of byte 0x7F
};

// nullptr when |id| is not a supported single-byte page.
const SingleBytePage *FindSingleBytePage(UINT id);

inline WCHAR ByteToWide(const SingleBytePage &page, unsigned char b, bool glyphs) {
  if (b >= 0x80) return page.high[b - 0x80];
  if (glyphs && page.glyphs) {
    if (b < 0x20 && page.glyphs[b]) return page.glyphs[b];
    if (b == 0x7F && page.glyph7F) return page.glyph7F;
  }
  return b;
}

// The byte the page holds for |c| (exact round trip), or -1.
int WideToByte(const SingleBytePage &page, WCHAR c);
// The byte Windows' best-fit mapping gives for a character the page lacks, or -1.
int BestFitByte(const SingleBytePage &page, WCHAR c);

// The ASCII letter under an accented Latin letter of U+00C0..U+017F, or -1.
int LatinBaseLetter(WCHAR c);

}  // namespace codepages
