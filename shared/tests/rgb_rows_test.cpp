// Red and blue exchanged in colour rows, copied and in place, for every length around the wide
// steps.
#include <gtest/gtest.h>

#include <vector>

#include "rgb_rows.h"

TEST(RgbRowsTest, SwapsEveryWholePixelAndKeepsTheRest) {
  for (size_t bytes = 0; bytes < 100; ++bytes) {
    SCOPED_TRACE(bytes);
    std::vector<uint8_t> in(bytes + 8, 0xEE), want(bytes + 8, 0xEE);
    for (size_t i = 0; i < bytes; ++i) in[i] = static_cast<uint8_t>(i * 7 + 1);
    want = in;
    for (size_t x = 0; x + 2 < bytes; x += 3) std::swap(want[x], want[x + 2]);
    std::vector<uint8_t> out(bytes + 8, 0xEE);
    SwapRedBlue(out.data(), in.data(), bytes);
    EXPECT_EQ(want, out);
    std::vector<uint8_t> same = in;
    SwapRedBlue(same.data(), same.data(), bytes);
    EXPECT_EQ(want, same);
  }
}
