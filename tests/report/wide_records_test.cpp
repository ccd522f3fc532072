// Records sixteen at a time against the rule record by record: the same sums, peaks and counts.
#include "report/wide_records.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/run_totals.h"

namespace cycalc {
namespace {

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

#endif

}  // namespace
}  // namespace cycalc
