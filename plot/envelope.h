// The plot's picture of a log of any size in fixed memory: at most PLOT_COLUMNS columns over the
// calls and, in each column, per lane (one state, or the states past the first PLOT_STATES
// together) the least, the most and the sum of its calls' cycles. Columns start at one call each;
// when they run out, neighbours merge in pairs and every column takes twice as many calls, so no
// call count is needed in advance and a single spike always survives as some column's maximum.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cycalc {

inline constexpr std::size_t PLOT_COLUMNS = 1024;
inline constexpr std::size_t PLOT_STATES = 16;
// A lane per state with a row of its own, and the last for the others together.
inline constexpr std::size_t PLOT_LANES = PLOT_STATES + 1;
inline constexpr std::size_t OTHERS_LANE = PLOT_STATES;

struct LaneColumn {
    std::uint64_t cycles_sum;
    std::uint64_t calls;  // 0: the column holds no call of the lane
    std::uint32_t min_cycles;
    std::uint32_t max_cycles;
};

struct Lane {
    LaneColumn columns[PLOT_COLUMNS];
};

struct Envelope {
    std::uint64_t calls;                      // calls added so far
    unsigned shift;                           // each column holds 2^shift calls (the last one fewer)
    std::size_t used;                         // columns in use
    std::uint32_t first_state[PLOT_COLUMNS];  // the state of each column's first call: its colour
    bool run_starts[PLOT_COLUMNS];            // a run starts at one of the column's calls
    bool lane_used[PLOT_LANES];               // a lane's columns are valid once it has had a call
    Lane lanes[PLOT_LANES];
};

// A column of all lanes together, as loads (cycles x 400).
struct Column {
    double min_load;
    double max_load;
    double mean_load;
    std::uint64_t calls;
};

void envelope_init(Envelope& envelope);

// Out of columns: pairs become one, and each column takes twice the calls from now on.
void envelope_merge_pairs(Envelope& envelope);

// Makes room for the next call (merging pairs when the columns are full) and returns how many
// calls the column that takes it can still take: 1 to 2^shift.
inline std::uint64_t envelope_room(Envelope& envelope) {
    if ((envelope.calls >> envelope.shift) == PLOT_COLUMNS) envelope_merge_pairs(envelope);
    const std::uint64_t end = ((envelope.calls >> envelope.shift) + 1) << envelope.shift;
    return end - envelope.calls;
}

// Adds the next `calls` calls of the log (at most the room), all of `state` in `lane`: the sum,
// the least and the most of their cycles; `starts_run` when a run starts at one of them.
inline void envelope_add_calls(Envelope& envelope, std::size_t lane, std::uint32_t state, std::uint64_t calls,
                               std::uint64_t cycles_sum, std::uint32_t min_cycles, std::uint32_t max_cycles, bool starts_run) {
    const std::uint64_t index = envelope.calls >> envelope.shift;
    envelope.calls += calls;
    if (index == envelope.used) {
        envelope.first_state[index] = state;
        envelope.run_starts[index] = starts_run;
        ++envelope.used;
    } else {
        envelope.run_starts[index] = envelope.run_starts[index] || starts_run;
    }
    if (!envelope.lane_used[lane]) {
        // A lane's memory is cleared at its first call, so that lanes never used cost nothing.
        for (LaneColumn& column : envelope.lanes[lane].columns) column = LaneColumn{0, 0, 0, 0};
        envelope.lane_used[lane] = true;
    }
    LaneColumn& column = envelope.lanes[lane].columns[index];
    if (column.calls == 0) {
        column = LaneColumn{cycles_sum, calls, min_cycles, max_cycles};
        return;
    }
    column.cycles_sum += cycles_sum;
    column.calls += calls;
    if (min_cycles < column.min_cycles) column.min_cycles = min_cycles;
    if (max_cycles > column.max_cycles) column.max_cycles = max_cycles;
}

// Column `index` (below `used`) of every lane together.
Column envelope_column(const Envelope& envelope, std::size_t index);

// The loads of one lane's column (calls > 0).
Column lane_column(const LaneColumn& column);

}  // namespace cycalc
