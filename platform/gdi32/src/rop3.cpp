// The ROP3 core: one row function per operation index, generated from the truth table.
#include "winplat/rop3.h"

#include <array>
#include <cstring>
#include <utility>

namespace winplat::gdi {
namespace {

// Each level picks between two halves of the truth table with a selector word:
// b ^ (sel & (a ^ b)) is "sel ? a : b" bit by bit, and folds away when the halves are equal or
// constant, so every operation compiles to the short expression it stands for.
template <unsigned T>
inline uint64_t OfDest(uint64_t d) {
  if constexpr (T == 0) return 0;
  else if constexpr (T == 1) return ~d;
  else if constexpr (T == 2) return d;
  else return ~uint64_t{0};
}

template <unsigned T>
inline uint64_t OfSourceDest(uint64_t s, uint64_t d) {
  constexpr unsigned low = T & 3, high = T >> 2;  // s = 0, s = 1
  if constexpr (low == high) {
    return OfDest<low>(d);
  } else {
    uint64_t a = OfDest<high>(d), b = OfDest<low>(d);
    return b ^ (s & (a ^ b));
  }
}

template <unsigned T>
inline uint64_t OfAll(uint64_t p, uint64_t s, uint64_t d) {
  constexpr unsigned low = T & 15, high = T >> 4;  // p = 0, p = 1
  if constexpr (low == high) {
    return OfSourceDest<low>(s, d);
  } else {
    uint64_t a = OfSourceDest<high>(s, d), b = OfSourceDest<low>(s, d);
    return b ^ (p & (a ^ b));
  }
}

template <unsigned T>
void RopRow(uint8_t *dst, const uint8_t *src, const uint8_t *pat, size_t bytes) {
  constexpr bool kSource = Rop3UsesSource(T), kPattern = Rop3UsesPattern(T), kDest = Rop3UsesDest(T);
  size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    uint64_t p = 0, s = 0, d = 0;
    if constexpr (kPattern) std::memcpy(&p, pat + i, 8);
    if constexpr (kSource) std::memcpy(&s, src + i, 8);
    if constexpr (kDest) std::memcpy(&d, dst + i, 8);
    uint64_t r = OfAll<T>(p, s, d);
    std::memcpy(dst + i, &r, 8);
  }
  for (; i < bytes; ++i) {
    uint64_t p = kPattern ? pat[i] : 0, s = kSource ? src[i] : 0, d = kDest ? dst[i] : 0;
    dst[i] = static_cast<uint8_t>(OfAll<T>(p, s, d));
  }
}

using RowFunction = void (*)(uint8_t *, const uint8_t *, const uint8_t *, size_t);

template <size_t... I>
constexpr std::array<RowFunction, 256> MakeTable(std::index_sequence<I...>) {
  return {&RopRow<I>...};
}

constexpr std::array<RowFunction, 256> kRows = MakeTable(std::make_index_sequence<256>());

}  // namespace

void Rop3Bytes(uint8_t index, uint8_t *dst, const uint8_t *src, const uint8_t *pat, size_t bytes) {
  kRows[index](dst, src, pat, bytes);
}

}  // namespace winplat::gdi
