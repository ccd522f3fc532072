// The load of a call: the single-precision load that the statistics add up must be the exact product
// rounded once, whichever way it is computed.
#include "report/mips.h"

#include <cstdint>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

namespace cycalc {
namespace {

std::uint32_t bits_of(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The float from the integer product against the float from the exact double: every small count,
// odd multiples of powers of two (whose products fall on the halfway points between two floats, where
// a second rounding would show), random counts and the largest one.
TEST(ExactMipsFloat, RoundsTheExactProductOnce) {
    const auto check = [](std::uint32_t cycles) {
        ASSERT_EQ(bits_of(exact_mips_float(cycles)), bits_of(static_cast<float>(exact_mips(cycles)))) << cycles;
    };
    for (std::uint32_t cycles = 0; cycles < (1u << 20); ++cycles) check(cycles);
    for (std::uint32_t odd = 1; odd < 8192; odd += 2) {
        for (unsigned shift = 0; shift < 32 && odd << shift >> shift == odd; ++shift) check(odd << shift);
    }
    std::mt19937 random(12345);
    for (int i = 0; i < 1000000; ++i) check(static_cast<std::uint32_t>(random()));
    check(0xffffffffu);
    EXPECT_EQ(exact_mips_float(16777217), 6710886912.0f);
}

}  // namespace
}  // namespace cycalc
