// What the plot gathers call by call: lanes per state, the calls above each lane's budget, the
// peak, and the rule that chooses lanes.
#include "plot/plot_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "report/mips.h"

namespace cycalc {
namespace {

struct Record {
    std::uint32_t state;
    std::uint32_t cycles;
};

// Plots the records (the first only names the first run) handed over in batches of random sizes
// up to `most`, as the pipeline hands them.
std::unique_ptr<PlotData> plot_log(const std::vector<Record>& records, const std::vector<PeakGate>& gates = {},
                                   std::size_t most = 64) {
    auto data = std::make_unique<PlotData>();
    plot_data_init(*data, gates);
    std::vector<std::uint32_t> values;
    for (std::size_t i = 1; i < records.size(); ++i) values.insert(values.end(), {records[i].state, records[i].cycles});
    std::mt19937 random(static_cast<unsigned>(records.size()));
    std::uint32_t current = records.empty() ? 0 : records[0].state;
    for (std::size_t done = 0; done < values.size() / 2;) {
        const std::size_t n = std::min(values.size() / 2 - done, 1 + random() % most);
        current = plot_records(*data, current, values.data() + 2 * done, n);
        done += n;
    }
    return data;
}

// A log of twenty states in short runs, long enough for the columns to merge, handed over one
// record at a time and in batches: every lane's columns, every state's row, the runs and the peak
// as the calls themselves give them.
TEST(PlotData, LanesRowsAndPeakFromTheCalls) {
    std::mt19937 random(11);
    std::vector<Record> records{{7, 0}};
    while (records.size() < 300000) {
        const auto state = static_cast<std::uint32_t>(random() % 20);
        const std::size_t run = 1 + random() % 30;
        for (std::size_t k = 0; k < run; ++k)
            records.push_back({state, static_cast<std::uint32_t>(random() % (1000 * (state + 1)))});
    }
    records[0].state = records[1].state;  // the first record begins the first call's run
    records[123456].cycles = 5000000;
    records[200000].cycles = 5000000;  // the same peak later: the first one counts
    for (std::size_t most : {std::size_t{1}, std::size_t{64}, std::size_t{100000}}) {
        SCOPED_TRACE(most);
        const auto data = plot_log(records, {}, most);
        const Envelope& envelope = data->envelope;
        const std::size_t per_column = std::size_t{1} << envelope.shift;
        ASSERT_EQ(envelope.calls, records.size() - 1);
        EXPECT_EQ(data->peak_call, 123456u - 0u);
        EXPECT_EQ(data->peak_cycles, 5000000);
        EXPECT_EQ(data->peak_state, records[123456].state);
        std::vector<LaneColumn> want(envelope.used * PLOT_LANES, LaneColumn{0, 0, UINT32_MAX, 0});
        std::uint64_t runs = 0;
        for (std::size_t i = 1; i < records.size(); ++i) {
            runs += records[i].state != records[i - 1].state ? 1 : 0;
            const std::size_t lane = plot_state_index(*data, records[i].state);
            LaneColumn& column = want[((i - 1) / per_column) * PLOT_LANES + lane];
            column.cycles_sum += records[i].cycles;
            ++column.calls;
            column.min_cycles = std::min(column.min_cycles, records[i].cycles);
            column.max_cycles = std::max(column.max_cycles, records[i].cycles);
        }
        EXPECT_EQ(data->runs, runs);
        for (std::size_t c = 0; c < envelope.used; ++c) {
            for (std::size_t lane = 0; lane < PLOT_LANES; ++lane) {
                const LaneColumn& w = want[c * PLOT_LANES + lane];
                const LaneColumn& got = envelope.lanes[lane].columns[c];
                ASSERT_EQ(got.calls, w.calls) << c << " " << lane;
                if (w.calls == 0) continue;
                ASSERT_EQ(got.cycles_sum, w.cycles_sum) << c << " " << lane;
                ASSERT_EQ(got.min_cycles, w.min_cycles) << c << " " << lane;
                ASSERT_EQ(got.max_cycles, w.max_cycles) << c << " " << lane;
            }
        }
        // Each of the first sixteen states' rows, against its calls.
        for (std::size_t lane = 0; lane < PLOT_STATES; ++lane) {
            const StateStatistics& row = data->states[lane];
            std::uint64_t calls = 0, row_runs = 0, sum = 0, max_call = 0;
            std::uint32_t min = UINT32_MAX, max = 0;
            for (std::size_t i = 1; i < records.size(); ++i) {
                if (records[i].state != row.state) continue;
                ++calls;
                row_runs += records[i].state != records[i - 1].state || i == 1 ? 1 : 0;
                sum += records[i].cycles;
                min = std::min(min, records[i].cycles);
                if (max_call == 0 || records[i].cycles > max) {
                    max = records[i].cycles;
                    max_call = i;
                }
            }
            EXPECT_EQ(row.calls, calls) << lane;
            EXPECT_EQ(row.runs, row_runs) << lane;
            EXPECT_EQ(row.sum, sum) << lane;
            EXPECT_EQ(row.min, min) << lane;
            EXPECT_EQ(row.max, max) << lane;
            EXPECT_EQ(row.max_call, max_call) << lane;
        }
        EXPECT_EQ(
            data->other.calls +
                [&] {
                    std::uint64_t rows = 0;
                    for (const StateStatistics& row : data->states) rows += row.calls;
                    return rows;
                }(),
            records.size() - 1);
    }
}

// Budgets for every state and for one state: each lane takes the lowest that applies to it, the
// others' lane only those for every state, and the calls above count as the loads say.
TEST(PlotData, CallsAboveEachLanesBudget) {
    std::mt19937 random(3);
    std::vector<Record> records{{1, 0}};
    for (int i = 0; i < 50000; ++i) {
        const std::uint32_t state = i % 7 == 0 ? 100 + static_cast<std::uint32_t>(random() % 30) : 1 + random() % 3;
        records.push_back({state, static_cast<std::uint32_t>(random() % 400000)});
    }
    const std::vector<PeakGate> gates{{false, 0, 1.2e8}, {true, 2, 5e7}, {true, 2, 9e7}, {true, 3, 1.5e8}, {true, 110, 1e6}};
    const auto data = plot_log(records, gates);
    ASSERT_EQ(data->state_count, PLOT_STATES);
    ASSERT_TRUE(data->has_other);
    std::uint64_t above[PLOT_LANES] = {};
    for (std::size_t i = 1; i < records.size(); ++i) {
        const std::size_t lane = plot_state_index(*data, records[i].state);
        ASSERT_LE(lane, OTHERS_LANE);
        const std::uint32_t state = records[i].state;
        const double budget = state == 2 ? 5e7 : lane == OTHERS_LANE ? 1.2e8 : state == 110 ? 1e6 : 1.2e8;
        ASSERT_EQ(data->budget[lane], budget) << state;
        above[lane] += exact_mips(records[i].cycles) > budget ? 1 : 0;
    }
    for (std::size_t lane = 0; lane < PLOT_LANES; ++lane) EXPECT_EQ(data->calls_above[lane], above[lane]) << lane;
}

TEST(PlotData, PeakIsTheFirstHighestCall) {
    const auto data = plot_log({{1, 5}, {1, 9}, {2, 30}, {3, 30}, {1, 0}});
    EXPECT_EQ(data->peak_call, 2u);
    EXPECT_EQ(data->peak_state, 2u);
    EXPECT_EQ(plot_peak_load(*data), 12000.0);
    EXPECT_EQ(data->calls_above[0], 0u);
    EXPECT_EQ(data->budget[0], -1.0);
    const auto empty = plot_log({});
    EXPECT_EQ(plot_peak_load(*empty), 0.0);
}

// Lanes once the runs outnumber a tenth of the picture's columns, and only with more than one lane.
TEST(PlotData, LanesWhenRunsAreShort) {
    const struct {
        std::size_t calls;
        std::size_t run_length;
        std::uint32_t states;
        bool lanes;
    } cases[] = {
        {529, 66, 2, false},       // the examples: 9 runs
        {49, 1, 2, false},         // 49 runs of one call each: each a column of 20 units
        {1000, 9, 2, true},        // 112 runs, in 1000 columns
        {1020, 10, 2, false},      // 102 runs: not more than a tenth of 1024 columns
        {1030, 10, 2, true},       // 103 runs
        {1000, 1, 1, false},       // one state: nothing to part
        {100000, 20, 4, true},     // 5000 runs in 782 columns of 128 calls
        {100000, 1000, 4, false},  // 100 runs
    };
    for (const auto& c : cases) {
        std::vector<Record> records{{0xffff, 0}};  // a first record of no later run
        for (std::size_t i = 0; i < c.calls; ++i)
            records.push_back({static_cast<std::uint32_t>((i / c.run_length) % c.states), 7});
        const auto data = plot_log(records);
        EXPECT_EQ(plot_wants_lanes(*data), c.lanes) << c.calls << " " << c.run_length;
    }
}

}  // namespace
}  // namespace cycalc
