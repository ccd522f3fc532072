// Records sixteen at a time against the rule record by record: the same sums, peaks and counts.
#include "report/wide_records.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "report/mips.h"

namespace cycalc {
namespace {

#if defined(CYCALC_WIDE)

// The rule for a record of the run in progress, one after the other.
RunTotals one_by_one(const std::uint32_t* values, std::size_t count, RunTotals totals) {
    for (std::size_t i = 0; i < count; i += 2) {
        const float load = exact_mips_float(values[i + 1]);
        totals.peak = load > totals.peak ? load : totals.peak;
        totals.sum = totals.sum + load;
        totals.samples = totals.samples + 1.0f;
    }
    totals.taken = count;
    return totals;
}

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
        for (std::size_t i = 0; i < records; ++i) {
            values.push_back(state);
            values.push_back(static_cast<std::uint32_t>(random() >> (random() % 32)));
        }
        std::size_t other = records;  // the first record of another state
        if (records != 0 && random() % 2 == 0) {
            other = random() % records;
            values[2 * other] = state ^ (1u << (random() % 32));
        }
        const RunTotals start{sample_counts[random() % 8], static_cast<float>(random() % 1000000) * 400.0f,
                              static_cast<float>(random() % 5000) * 400.0f, 0};
        const RunTotals wide = apply_record_groups_wide(state, values.data(), values.size(), start);
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(wide.taken % 32, 0u);
        // Every whole group before the other state's record is taken while the count stays exact.
        std::size_t groups = 0;
        for (float samples = start.samples; groups < other / 16 && samples <= 16777216.0f - 16.0f; samples += 16.0f) ++groups;
        ASSERT_EQ(wide.taken, groups * 32);
        const RunTotals expected = one_by_one(values.data(), wide.taken, start);
        EXPECT_EQ(wide.samples, expected.samples);
        EXPECT_EQ(wide.sum, expected.sum);
        EXPECT_EQ(wide.peak, expected.peak);
    }
}

#endif

}  // namespace
}  // namespace cycalc
