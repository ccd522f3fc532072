// The detail lines eight at a time, counting their calls as they go: the same statistics as the
// records one by one, and the same lines as without the count.
#include "report/wide_detail_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/run_totals.h"

namespace cycalc {
namespace {

#if defined(CYCALC_WIDE)

// Random runs of one state from random totals, sample counts up to and past 2^24 among them (where a
// float adding 1 at a time stops), some with a record of another state somewhere: the calls of the
// lines written are counted as record by record, and the lines are those written without the count.
TEST(WideDetailLines, CountTheCallsOfTheLinesWritten) {
    if (!processor_has_wide_lines()) GTEST_SKIP() << "no wide code on this processor";
    std::mt19937 random(1651);
    const float sample_counts[] = {0.0f, 1.0f, 977.0f, 16777216.0f - 17.0f, 16777216.0f - 8.0f, 16777216.0f - 3.0f, 16777216.0f};
    DetailLineStart start{};
    for (int round = 0; round < 2000; ++round) {
        // State IDs of up to seven hex digits (a line of seven fills the 64 bytes a group takes, one of
        // eight is longer).
        const std::uint32_t state = random() % 3 == 0 ? random() % 0x10000000 : random() % 8;
        detail_line_start(start, state);
        ASSERT_LE(start.length + DETAIL_LINE_TAIL, sizeof start.line);
        std::vector<std::uint32_t> values;
        const std::size_t records = random() % 3 == 0 ? random() % 400 : random() % 80;
        testing::random_run(random, state, records, values);
        const RunTotals before = testing::random_totals(random, sample_counts[random() % 7]);
        // Room for every line, and for a group's 64-byte stores past the last start; at times less
        // room, where the groups stop before the run's end.
        const std::size_t last_start = random() % 4 == 0 ? random() % (64 * records + 1) : 64 * records;
        std::vector<char> counted(64 * (records + 16));
        std::vector<char> alone(counted.size());
        std::size_t counted_used = 0;
        std::size_t alone_used = 0;
        RunTotals totals = before;
        const std::size_t taken =
            write_detail_groups_wide(counted.data(), counted_used, last_start, start, values.data(), values.size(), &totals);
        const std::size_t taken_alone =
            write_detail_groups_wide(alone.data(), alone_used, last_start, start, values.data(), values.size());
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(taken, taken_alone);
        ASSERT_EQ(std::string(counted.data(), counted_used), std::string(alone.data(), alone_used));
        const RunTotals expected = testing::totals_one_by_one(values.data(), taken, before);
        EXPECT_EQ(totals.samples, expected.samples);
        EXPECT_EQ(totals.sum, expected.sum);
        EXPECT_EQ(totals.peak, expected.peak);
    }
}

#endif

}  // namespace
}  // namespace cycalc
