// The load of a call: the single-precision load that the statistics add up must be the exact product
// rounded once, whichever way it is computed.
#include "report/mips.h"

#include <cmath>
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

// A budget in cycles: the worked cases, and around random loads the cycles just within and just past.
TEST(MostCyclesWithin, IsTheLastCountWithinTheBudget) {
    const struct {
        double limit;
        std::uint32_t cycles;
    } cases[] = {{80000.0, 200},
                 {80399.9, 200},
                 {79999.9, 199},
                 {0.0, 0},
                 {399.0, 0},
                 {400.0, 1},
                 {1e300, 0xffffffffu},
                 {1717986918000.0, 0xffffffffu},
                 {1717986917999.0, 0xfffffffeu},
                 {1.2e8, 300000},
                 {1.2e8 + 399, 300000}};
    for (const auto& c : cases) EXPECT_EQ(most_cycles_within(c.limit), c.cycles) << c.limit;
    std::mt19937 random(7);
    for (int i = 0; i < 100000; ++i) {
        const double limit = std::ldexp(static_cast<double>(random()), static_cast<int>(random() % 10));
        const std::uint32_t cycles = most_cycles_within(limit);
        ASSERT_LE(exact_mips(cycles), limit) << limit;
        if (cycles < 0xffffffffu) ASSERT_GT(exact_mips(cycles + 1), limit) << limit;
    }
}

}  // namespace
}  // namespace cycalc
