// A log's statistics: the per-stretch path against the per-call one, runs as the report counts
// them, the row for the states past the table, the rows that gather their histogram's low bytes, the
// all row, the batch means and the exact mean.
#include "report/state_statistics.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace cycalc {
namespace {

// Feeds records (state, cycles, ...) after a first record of `first_state`, in stretches of
// `stretch` records through statistics_add_records, or one by one through statistics_add.
void feed(StatisticsTable& table, std::uint32_t first_state, const std::vector<std::uint32_t>& values, std::size_t stretch) {
    statistics_init(table);
    statistics_start(table, first_state);
    std::uint32_t current = first_state;
    for (std::size_t i = 0; i < values.size(); i += 2 * stretch) {
        const std::size_t count = std::min(stretch, (values.size() - i) / 2);
        if (stretch == 0) break;
        current = statistics_add_records(table, current, values.data() + i, count);
    }
    statistics_finish(table);
}

void feed_one_by_one(StatisticsTable& table, std::uint32_t first_state, const std::vector<std::uint32_t>& values) {
    statistics_init(table);
    statistics_start(table, first_state);
    std::uint32_t current = first_state;
    for (std::size_t i = 0; i < values.size(); i += 2) {
        statistics_add(table, current, values[i], values[i + 1]);
        current = values[i];
    }
    statistics_finish(table);
}

void expect_same_row(const StateStatistics& a, const StateStatistics& b) {
    EXPECT_EQ(a.state, b.state);
    EXPECT_EQ(a.calls, b.calls);
    EXPECT_EQ(a.runs, b.runs);
    EXPECT_EQ(a.min, b.min);
    EXPECT_EQ(a.max, b.max);
    EXPECT_EQ(a.max_call, b.max_call);
    EXPECT_TRUE(a.sum == b.sum);
    EXPECT_EQ(a.batches.batch_size, b.batches.batch_size);
    EXPECT_EQ(a.batches.batches, b.batches.batches);
    EXPECT_EQ(a.batches.open_calls, b.batches.open_calls);
    EXPECT_EQ(a.batches.open_sum, b.batches.open_sum);
    for (std::size_t i = 0; i < a.batches.batches; ++i) EXPECT_EQ(a.batches.sums[i], b.batches.sums[i]);
    for (std::uint32_t bucket = 0; bucket < HISTOGRAM_BUCKETS; ++bucket) {
        ASSERT_EQ(histogram_calls(a.histogram, bucket), histogram_calls(b.histogram, bucket)) << bucket;
    }
}

TEST(StatisticsTable, StretchesGiveWhatSingleCallsGive) {
    std::mt19937 random(3);
    for (const std::size_t stretch : {1, 2, 7, 100, 5000}) {
        std::vector<std::uint32_t> values;
        for (int run = 0; run < 60; ++run) {
            const std::uint32_t state = random() % 6;
            const int length = 1 + static_cast<int>(random() % 90);
            for (int i = 0; i < length; ++i) {
                values.push_back(state);
                values.push_back(random() % 3 == 0 ? random() : random() % 5000);
            }
        }
        auto a = std::make_unique<StatisticsTable>();
        auto b = std::make_unique<StatisticsTable>();
        feed(*a, 2, values, stretch);
        feed_one_by_one(*b, 2, values);
        ASSERT_EQ(a->state_count, b->state_count);
        for (std::size_t i = 0; i < a->state_count; ++i) expect_same_row(*a->states[i], *b->states[i]);
        expect_same_row(a->all, b->all);
    }
}

// Worked log: first record state 1, then calls 1:10, 2:30, 2:30, 1:5, 3:0, 1:40.
TEST(StatisticsTable, RunsCallsAndMaxCallAsTheReportCountsThem) {
    const std::vector<std::uint32_t> values{1, 10, 2, 30, 2, 30, 1, 5, 3, 0, 1, 40};
    auto table = std::make_unique<StatisticsTable>();
    feed(*table, 1, values, 4);
    ASSERT_EQ(table->state_count, 3u);
    const StateStatistics& one = *table->states[0];
    const StateStatistics& two = *table->states[1];
    const StateStatistics& three = *table->states[2];
    EXPECT_EQ(one.state, 1u);
    EXPECT_EQ(one.calls, 3u);
    EXPECT_EQ(one.runs, 3u);  // the first run, which the first record started, then two more
    EXPECT_EQ(one.max_call, 6u);
    EXPECT_EQ(two.calls, 2u);
    EXPECT_EQ(two.runs, 1u);
    EXPECT_EQ(two.max_call, 2u);  // the first call at the maximum
    EXPECT_EQ(three.max, 0u);
    EXPECT_EQ(three.max_call, 5u);  // a maximum of 0 cycles is still at its first call
    EXPECT_EQ(table->all.calls, 6u);
    EXPECT_EQ(table->all.runs, 5u);
    EXPECT_EQ(table->all.max, 40u);
    EXPECT_EQ(table->all.max_call, 6u);
    EXPECT_EQ(table->all.min, 0u);
    EXPECT_TRUE(table->all.sum == 115);
    const StateFigures figures = state_figures(one);
    EXPECT_EQ(figures.min, 2000u);
    EXPECT_EQ(figures.max, 16000u);
    EXPECT_DOUBLE_EQ(figures.mean, 55.0 / 3.0 * 400.0);
    // The first state without a call of its own: its run counts in all, and it has no row.
    auto lone = std::make_unique<StatisticsTable>();
    feed(*lone, 9, {4, 1, 4, 2}, 2);
    EXPECT_EQ(lone->state_count, 1u);
    EXPECT_EQ(lone->all.runs, 2u);
    EXPECT_EQ(lone->states[0]->runs, 1u);
}

TEST(StatisticsTable, StatesPastTheTableShareOthers) {
    std::vector<std::uint32_t> values;
    for (std::uint32_t state = 0; state < STATISTICS_STATES + 10; ++state) {
        values.push_back(state * 7919);
        values.push_back(state);
    }
    auto table = std::make_unique<StatisticsTable>();
    feed(*table, 0, values, 33);
    EXPECT_EQ(table->state_count, STATISTICS_STATES);
    ASSERT_TRUE(table->others);
    EXPECT_EQ(table->others->calls, 10u);
    EXPECT_EQ(table->others->runs, 10u);
    EXPECT_EQ(table->others->min, STATISTICS_STATES);
    EXPECT_EQ(statistics_find(*table, (STATISTICS_STATES + 1) * 7919), nullptr);
    EXPECT_EQ(statistics_find(*table, 5 * 7919), table->states[5].get());
}

// Busy states: the first STATISTICS_LOW_ARRAYS rows keep their histogram's low bytes in one array,
// the later ones in their blocks (the table's memory stays bounded), with the same counts either way.
TEST(StatisticsTable, OnlyTheFirstStatesGatherTheirLowBytes) {
    std::vector<std::uint32_t> values;
    const std::uint32_t states = STATISTICS_LOW_ARRAYS + 4;
    for (std::uint32_t state = 0; state < states; ++state) {
        for (std::uint32_t i = 0; i < 20 * 256; ++i) {
            values.push_back(state);
            values.push_back(1000 + i % 20);
        }
    }
    auto table = std::make_unique<StatisticsTable>();
    feed(*table, 0, values, 1000);
    ASSERT_EQ(table->state_count, states);
    for (std::uint32_t state = 0; state < states; ++state) {
        const LoadHistogram& histogram = table->states[state]->histogram;
        EXPECT_EQ(static_cast<bool>(histogram.low), state < STATISTICS_LOW_ARRAYS) << state;
        for (std::uint32_t i = 0; i < 20; ++i) ASSERT_EQ(histogram_calls(histogram, histogram_bucket(1000 + i)), 256u) << state;
    }
    EXPECT_EQ(table->all.calls, std::uint64_t{states} * 20 * 256);
}

TEST(ExactQuotient, RoundsOnce) {
    EXPECT_EQ(exact_quotient(1, 3), 1.0 / 3.0);
    EXPECT_EQ(exact_quotient(10, 4), 2.5);
    EXPECT_EQ(exact_quotient(0, 7), 0.0);
    // 2^53 + 1 over 1 lies halfway between two doubles: ties to even, 2^53.
    EXPECT_EQ(exact_quotient(static_cast<Uint128>(1) << 53 | 1, 1), 9007199254740992.0);
    // 2^53 + 3 over 1: halfway, to even upwards.
    EXPECT_EQ(exact_quotient((static_cast<Uint128>(1) << 53) + 3, 1), 9007199254740996.0);
    // A hair above halfway decides upwards: (2^54 + 2 + 1/2^10) * 2^10 / 2^10.
    EXPECT_EQ(exact_quotient(((static_cast<Uint128>(1) << 54) + 2) * 1024 + 1, 1024), 18014398509481988.0);
    // Beyond 64 bits: (2^100 + 1) / 3 near 2^100 / 3.
    EXPECT_EQ(exact_quotient((static_cast<Uint128>(1) << 100) + 1, 3), std::ldexp(1.0, 100) / 3.0);
}

}  // namespace
}  // namespace cycalc
