// Colour rows between red-green-blue and blue-green-red, five pixels a step where the processor
// can.
#include "rgb_rows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Sixteen bytes in, sixteen out, of which the first fifteen are five whole pixels: the sixteenth
// keeps its place, so the steps may overlap and work in place. Never touches past |bytes|.
__attribute__((target("ssse3"))) size_t SwapWide(uint8_t *out, const uint8_t *in, size_t bytes) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  size_t x = 0;
  for (; x + 16 <= bytes; x += 15) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + x));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), _mm_shuffle_epi8(v, order));
  }
  return x;
}

size_t SwapFast(uint8_t *out, const uint8_t *in, size_t bytes) {
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  return ssse3 ? SwapWide(out, in, bytes) : 0;
}
#else
size_t SwapFast(uint8_t *, const uint8_t *, size_t) { return 0; }
#endif

}  // namespace

void SwapRedBlue(uint8_t *out, const uint8_t *in, size_t bytes) {
  size_t x = SwapFast(out, in, bytes);
  for (; x + 2 < bytes; x += 3) {
    uint8_t first = in[x];
    out[x] = in[x + 2];
    out[x + 1] = in[x + 1];
    out[x + 2] = first;
  }
  for (; x < bytes; ++x) out[x] = in[x];
}
