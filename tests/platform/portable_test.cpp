// The compiler-specific helpers against their plain twins.
#include "platform/portable.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

namespace cycalc {
namespace {

// The high half of a 128-bit product, one multiplication and the plain way, against products whose
// high half is known: edges of every size, powers of two, random operands.
TEST(MultiplyHigh64, AgreesWithThePlainWay) {
    EXPECT_EQ(multiply_high64_plain(std::uint64_t{1} << 63, 6), 3u);
    EXPECT_EQ(multiply_high64_plain(~std::uint64_t{0}, ~std::uint64_t{0}), ~std::uint64_t{0} - 1);
    EXPECT_EQ(multiply_high64_plain(0xffffffffU, 0xffffffffU), 0u);
    EXPECT_EQ(multiply_high64_plain(std::uint64_t{1} << 32, std::uint64_t{1} << 32), 1u);
    std::mt19937_64 random(3);
    for (int i = 0; i < 1000000; ++i) {
        const std::uint64_t a = random() >> (random() % 64);
        const std::uint64_t b = random() >> (random() % 64);
        ASSERT_EQ(multiply_high64(a, b), multiply_high64_plain(a, b)) << a << " * " << b;
    }
    for (unsigned i = 0; i < 64; ++i) {
        for (unsigned j = 0; j < 64; ++j) {
            const std::uint64_t expected = i + j >= 64 ? std::uint64_t{1} << (i + j - 64) : 0;
            ASSERT_EQ(multiply_high64_plain(std::uint64_t{1} << i, std::uint64_t{1} << j), expected);
            ASSERT_EQ(multiply_high64(std::uint64_t{1} << i, std::uint64_t{1} << j), expected);
        }
    }
}

// The highest set bit, at both ends of every power of two (the worked cases first), against the
// standard library's count.
TEST(HighestBitIndex, AtEveryPowerOfTwo) {
    EXPECT_EQ(highest_bit_index(1), 0u);
    EXPECT_EQ(highest_bit_index(1024), 10u);
    EXPECT_EQ(highest_bit_index(0xffffffffU), 31u);
    for (unsigned i = 0; i < 32; ++i) {
        const std::uint32_t power = std::uint32_t{1} << i;
        ASSERT_EQ(highest_bit_index(power), i);
        ASSERT_EQ(highest_bit_index(power | (power - 1)), i);
    }
    std::mt19937 random(5);
    for (int i = 0; i < 100000; ++i) {
        const std::uint32_t value = static_cast<std::uint32_t>(random() >> (random() % 32)) | 1u;
        ASSERT_EQ(highest_bit_index(value), static_cast<unsigned>(std::bit_width(value)) - 1u) << value;
    }
}

}  // namespace
}  // namespace cycalc
