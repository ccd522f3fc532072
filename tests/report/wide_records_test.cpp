// Records sixteen at a time against the rule record by record: the same sums, peaks and counts.
#include "report/wide_records.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "report/in_order_sum.h"
#include "support/run_totals.h"

namespace cycalc {
namespace {

// A sum taken apart into whole spacings gives back the very float, also where it is never added at
// once (not whole below 2^24, not positive, not finite).
TEST(InOrderSum, GivesBackTheSum) {
    const struct {
        float sum;
        double units;
        double spacing;
    } cases[] = {
        {0.0f, 0.0, 1.0},
        {400.0f, 400.0, 1.0},
        {16777215.0f, 16777215.0, 1.0},
        {16777216.0f, 8388608.0, 2.0},
        {1073741952.0f, 8388609.0, 128.0},  // 2^30 + 128
        {0.5f, 8388608.0, 0x1p-24},
        {3.0e38f, static_cast<double>(3.0e38f) / 0x1p104, 0x1p104},
        {-400.0f, IN_ORDER_UNITS_END, -400.0 / IN_ORDER_UNITS_END},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sum);
        const InOrderSum sum = in_order_sum(c.sum);
        EXPECT_EQ(sum.units, c.units);
        EXPECT_EQ(sum.spacing, c.spacing);
        EXPECT_EQ(in_order_sum_value(sum), c.sum);
    }
    EXPECT_EQ(in_order_sum_value(in_order_sum(std::numeric_limits<float>::infinity())), std::numeric_limits<float>::infinity());
}

#if defined(CYCALC_WIDE)

// Random runs of random lengths (to several blocks of eight groups) and cycle counts (all sizes, those whose load rounds in float
// among them), from random totals, sample counts up to and past 2^24 among them; some with a
// record of another state somewhere, where the groups must stop short of it.
TEST(WideRecords, AreTheRecordsOneByOne) {
    if (!processor_has_wide_lines()) GTEST_SKIP() << "no wide code on this processor";
    std::mt19937 random(1651);
    const float sample_counts[] = {
        0.0f, 1.0f, 977.0f, 16777216.0f - 48.0f, 16777216.0f - 17.0f, 16777216.0f - 16.0f, 16777216.0f - 15.0f, 16777216.0f};
    for (int round = 0; round < 3000; ++round) {
        const std::uint32_t state = random() % 3 == 0 ? random() : random() % 8;
        std::vector<std::uint32_t> values;
        const std::size_t records = random() % 3 == 0 ? random() % 400 : random() % 80;  // a few blocks of eight groups
        const std::size_t other = testing::random_run(random, state, records, values);   // the record of another state
        const RunTotals start = testing::random_totals(random, sample_counts[random() % 8]);
        const RunTotals wide = apply_record_groups_wide(state, values.data(), values.size(), start);
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(wide.taken % 32, 0u);
        // Every whole group before the other state's record is taken while the count stays exact.
        std::size_t groups = 0;
        for (float samples = start.samples; groups < other / 16 && samples <= 16777216.0f - 16.0f; samples += 16.0f) ++groups;
        ASSERT_EQ(wide.taken, groups * 32);
        const RunTotals expected = testing::totals_one_by_one(values.data(), wide.taken, start);
        EXPECT_EQ(wide.samples, expected.samples);
        EXPECT_EQ(wide.sum, expected.sum);
        EXPECT_EQ(wide.peak, expected.peak);
    }
}

// Sums in every stretch between powers of two from 2^20 to 2^62, with loads that lie halfway between
// two of its floats (whose rounding depends on the sum before them), loads that bring the sum to the
// next power of two or just short of it, past it, loads of 0 and loads of every size: where the
// shortcut of whole spacings would go wrong, one float addition after the other is what counts.
TEST(WideRecords, AddLikeOneFloatAfterTheOther) {
    if (!processor_has_wide_lines()) GTEST_SKIP() << "no wide code on this processor";
    std::mt19937 random(2718);
    std::vector<std::uint32_t> values;
    for (int round = 0; round < 20000; ++round) {
        const int exponent = 20 + static_cast<int>(random() % 43);
        const double spacing = exponent < 24 ? 1.0 : std::ldexp(1.0, exponent - 23);
        // Near either end of the stretch, or anywhere in it.
        const double units = random() % 3 == 0   ? static_cast<double>(random() % 64)
                             : random() % 2 == 0 ? 8388608.0 - 1.0 - static_cast<double>(random() % 64)
                                                 : static_cast<double>(random() % 8388608);
        const auto start_sum = static_cast<float>(std::ldexp(1.0, exponent) + units * spacing);
        values.clear();
        const std::size_t records = 16 * (1 + random() % 6);
        for (std::size_t i = 0; i < records; ++i) {
            std::uint64_t cycles = 0;
            switch (random() % 5) {
                case 0:  // halfway: 400 * (2j + 1) * spacing / 32 is (25j + 12.5) spacings
                    cycles = static_cast<std::uint64_t>(std::ldexp(static_cast<double>(2 * (random() % 4) + 1), exponent - 28));
                    break;
                case 1:  // whole spacings, or just short of one
                    cycles = static_cast<std::uint64_t>(spacing * static_cast<double>(random() % 3) / 400.0) + random() % 2;
                    break;
                case 2:
                    cycles = 0;
                    break;
                default:
                    cycles = random() >> (random() % 32);
            }
            values.push_back(7);
            values.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(cycles, UINT32_MAX)));
        }
        const RunTotals start{977.0f, start_sum, 0.0f, 0};
        const RunTotals wide = apply_record_groups_wide(7, values.data(), values.size(), start);
        ASSERT_EQ(wide.taken, values.size());
        const RunTotals expected = testing::totals_one_by_one(values.data(), wide.taken, start);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(wide.sum), std::bit_cast<std::uint32_t>(expected.sum))
            << "round " << round << ", sum " << start_sum;
        EXPECT_EQ(wide.peak, expected.peak);
        EXPECT_EQ(wide.samples, expected.samples);
    }
}

// Sums that no run has (negative, -0, not whole, not finite) are added one float after the other,
// to the bit: -3 decides a halfway load that the whole spacings would round the other way.
TEST(WideRecords, AddOddSumsOneFloatAfterTheOther) {
    if (!processor_has_wide_lines()) GTEST_SKIP() << "no wide code on this processor";
    // Cycle counts, alternating: loads of 2^40 + 2^17 and 2^40 + 2^18; small and zero loads.
    const std::uint32_t cycles[][2] = {{2748779397u, 2748779724u}, {1, 0}, {0, 0}, {1, 2500000000u}};
    const float sums[] = {-3.0f,
                          -400.0f,
                          -0.0f,
                          0.5f,
                          16777215.5f,
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()};
    for (const float start_sum : sums) {
        for (const auto& pair : cycles) {
            std::vector<std::uint32_t> values;
            for (int record = 0; record < 16; ++record) {
                values.push_back(3);
                values.push_back(pair[record % 2]);
            }
            const RunTotals start{5.0f, start_sum, 0.0f, 0};
            const RunTotals wide = apply_record_groups_wide(3, values.data(), values.size(), start);
            const RunTotals expected = testing::totals_one_by_one(values.data(), values.size(), start);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(wide.sum), std::bit_cast<std::uint32_t>(expected.sum))
                << start_sum << " + " << pair[0] << ", " << pair[1];
        }
    }
}

#endif

}  // namespace
}  // namespace cycalc
