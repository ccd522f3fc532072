// The plot's column envelope: exact while the calls fit the columns, and every lane's extremes,
// sums and calls kept when columns merge, against the calls themselves.
#include "plot/envelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "report/mips.h"

namespace cycalc {
namespace {

// One call as the test hands it over: its lane index, its state, its cycle count and whether it
// opens a run.
struct Call {
    std::size_t lane;
    std::uint32_t state;
    std::uint32_t cycles;
    bool starts_run;
};

// Adds the calls, as many at a time as share a lane and a column (up to `most`), and checks every
// column of every lane, and of all lanes together, against them.
void check_envelope(const std::vector<Call>& calls, std::size_t most = 1) {
    auto envelope = std::make_unique<Envelope>();
    envelope_init(*envelope);
    for (std::size_t i = 0; i < calls.size();) {
        // The room caps each group, so a group never spans two columns; a room of zero would stall
        // the loop.
        const std::uint64_t room = envelope_room(*envelope);
        ASSERT_GE(room, 1u);
        std::size_t n = 0;
        std::uint64_t sum = 0;
        std::uint32_t min = UINT32_MAX, max = 0;
        bool starts = false;
        // A group ends at `most` calls, at the room, at the end of the calls or where the lane
        // changes; e.g. most 7, room 3 and lanes 0, 0, 1 give n = 2.
        for (; n < most && n < room && i + n < calls.size() && calls[i + n].lane == calls[i].lane; ++n) {
            const Call& call = calls[i + n];
            sum += call.cycles;
            min = std::min(min, call.cycles);
            max = std::max(max, call.cycles);
            starts = starts || call.starts_run;
        }
        // The group goes in as one lane's count, sum, min and max, tagged with its first call's
        // state, and it starts a run if any call in it does.
        envelope_add_calls(*envelope, calls[i].lane, calls[i].state, n, sum, min, max, starts);
        i += n;
    }
    ASSERT_EQ(envelope->calls, calls.size());
    ASSERT_LE(envelope->used, PLOT_COLUMNS);
    const std::size_t per_column = std::size_t{1} << envelope->shift;
    // Each column holds 2^shift calls, so the columns used are the calls divided by that, rounded
    // up; e.g. 5 calls with shift 1 use 3 columns.
    ASSERT_EQ(envelope->used, (calls.size() + per_column - 1) / per_column);
    // After a merge more than half the columns stay in use, so columns merge only when the calls
    // no longer fit.
    if (envelope->shift > 0) ASSERT_GT(envelope->used, PLOT_COLUMNS / 2);
    for (std::size_t c = 0; c < envelope->used; ++c) {
        const std::size_t first = c * per_column;
        // The last column may hold fewer calls than the others.
        const std::size_t last = std::min(calls.size(), first + per_column);
        ASSERT_EQ(envelope->first_state[c], calls[first].state) << c;
        bool starts = false;
        LaneColumn want[PLOT_LANES] = {};
        LaneColumn all{0, 0, UINT32_MAX, 0};
        for (std::size_t i = first; i < last; ++i) {
            starts = starts || calls[i].starts_run;
            for (LaneColumn* column : {&want[calls[i].lane], &all}) {
                // The zero-initialised lanes start their min at UINT32_MAX on their first call, so
                // the zero from initialisation never wins.
                if (column->calls == 0) column->min_cycles = UINT32_MAX;
                column->cycles_sum += calls[i].cycles;
                ++column->calls;
                column->min_cycles = std::min(column->min_cycles, calls[i].cycles);
                column->max_cycles = std::max(column->max_cycles, calls[i].cycles);
            }
        }
        ASSERT_EQ(envelope->run_starts[c], starts) << c;
        for (std::size_t lane = 0; lane < PLOT_LANES; ++lane) {
            // A lane the envelope never marked used must have no calls, and its columns are not
            // compared.
            if (!envelope->lane_used[lane]) {
                ASSERT_EQ(want[lane].calls, 0u);
                continue;
            }
            const LaneColumn& got = envelope->lanes[lane].columns[c];
            ASSERT_EQ(got.calls, want[lane].calls) << c << " lane " << lane;
            // An empty column's sum and extremes are left unchecked.
            if (got.calls == 0) continue;
            ASSERT_EQ(got.cycles_sum, want[lane].cycles_sum) << c << " lane " << lane;
            ASSERT_EQ(got.min_cycles, want[lane].min_cycles) << c << " lane " << lane;
            ASSERT_EQ(got.max_cycles, want[lane].max_cycles) << c << " lane " << lane;
        }
        const Column column = envelope_column(*envelope, c);
        ASSERT_EQ(column.calls, all.calls) << c;
        ASSERT_EQ(column.min_load, exact_mips(all.min_cycles)) << c;
        ASSERT_EQ(column.max_load, exact_mips(all.max_cycles)) << c;
        // For example, a column summing 30 cycles over 3 calls must give a mean of 30 * 400 / 3 =
        // 4000.
        ASSERT_DOUBLE_EQ(column.mean_load, static_cast<double>(all.cycles_sum) * 400.0 / static_cast<double>(all.calls)) << c;
    }
}

TEST(Envelope, OneColumnPerCallWhileTheyFit) {
    std::vector<Call> calls;
    // Exactly PLOT_COLUMNS calls, so no column merges; lanes and states change every 100 calls,
    // and each change starts a run.
    for (std::uint32_t i = 0; i < PLOT_COLUMNS; ++i) calls.push_back({(i / 100) % 3, i / 100, i * 10, i % 100 == 0});
    check_envelope(calls);
    check_envelope(calls, SIZE_MAX);
}

// Short runs of three states in their lanes, a fourth sharing the others' lane, and one spike: the
// columns merge nine times and every lane's figures survive.
TEST(Envelope, AMillionInterleavedCallsKeepEveryLanesFigures) {
    std::mt19937 random(99);
    std::vector<Call> calls;
    std::size_t lane = 0;
    while (calls.size() < 1000000) {
        // A step of 1 to 3 modulo 4 means two runs in a row never share a lane.
        lane = (lane + 1 + random() % 3) % 4;
        const auto state = static_cast<std::uint32_t>(lane == 3 ? 0x100 + random() % 2 : lane + 1);
        const std::size_t run = 1 + random() % 40;
        for (std::size_t k = 0; k < run; ++k) {
            calls.push_back(
                {lane == 3 ? OTHERS_LANE : lane, state, static_cast<std::uint32_t>(1000 * (lane + 1) + random() % 500), k == 0});
        }
    }
    // A count near the 32-bit limit, which the max and the 64-bit sums must carry exactly.
    calls[654321].cycles = 4000000000u;
    check_envelope(calls);
    check_envelope(calls, 7);
    check_envelope(calls, SIZE_MAX);
}

TEST(Envelope, EmptyAndOneCall) {
    // No calls: no column is used.
    check_envelope({});
    check_envelope({{5, 7, 0, true}});
    // Both extremes in one column of one lane.
    check_envelope({{0, 7, UINT32_MAX, true}, {0, 7, 0, false}});
}

}  // namespace
}  // namespace cycalc
