// What the plot gathers call by call: lanes per state, the calls above each lane's budget, the
// peak, and the rule that chooses lanes.
#include "plot/plot_data.h"

#include <gtest/gtest.h>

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

std::unique_ptr<PlotData> plot_records(const std::vector<Record>& records, const std::vector<PeakGate>& gates = {}) {
    auto data = std::make_unique<PlotData>();
    plot_data_init(*data, gates);
    std::uint32_t current = records.empty() ? 0 : records[0].state;
    for (std::size_t i = 1; i < records.size(); ++i) {
        plot_call(*data, current, records[i].state, records[i].cycles);
        current = records[i].state;
    }
    return data;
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
    const auto data = plot_records(records, gates);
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
    const auto data = plot_records({{1, 5}, {1, 9}, {2, 30}, {3, 30}, {1, 0}});
    EXPECT_EQ(data->peak_call, 2u);
    EXPECT_EQ(data->peak_state, 2u);
    EXPECT_EQ(plot_peak_load(*data), 12000.0);
    EXPECT_EQ(data->calls_above[0], 0u);
    EXPECT_EQ(data->budget[0], -1.0);
    const auto empty = plot_records({});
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
        const auto data = plot_records(records);
        EXPECT_EQ(plot_wants_lanes(*data), c.lanes) << c.calls << " " << c.run_length;
    }
}

}  // namespace
}  // namespace cycalc
