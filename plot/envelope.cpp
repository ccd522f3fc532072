// The column envelope of the plot: merging columns, and a column's loads.
#include "plot/envelope.h"

#include "report/mips.h"

namespace cycalc {

namespace {

// A side with no calls is skipped entirely, so its zero min_cycles never lowers the other's least.
LaneColumn merged(const LaneColumn& a, const LaneColumn& b) {
    if (a.calls == 0) return b;
    if (b.calls == 0) return a;
    return LaneColumn{a.cycles_sum + b.cycles_sum, a.calls + b.calls, a.min_cycles < b.min_cycles ? a.min_cycles : b.min_cycles,
                      a.max_cycles > b.max_cycles ? a.max_cycles : b.max_cycles};
}

}  // namespace

void envelope_init(Envelope& envelope) {
    envelope.calls = 0;
    envelope.shift = 0;
    envelope.used = 0;
    for (bool& used : envelope.lane_used) used = false;
}

// Works in place: column k reads columns 2k and 2k + 1, both at or past k, which earlier steps
// have not overwritten yet. It is called when all PLOT_COLUMNS are full, so 1024 columns of
// 2^shift calls become 512 of twice as many.
void envelope_merge_pairs(Envelope& envelope) {
    for (std::size_t k = 0; k < PLOT_COLUMNS / 2; ++k) {
        envelope.first_state[k] = envelope.first_state[2 * k];
        envelope.run_starts[k] = envelope.run_starts[2 * k] || envelope.run_starts[2 * k + 1];
    }
    for (std::size_t lane = 0; lane < PLOT_LANES; ++lane) {
        if (!envelope.lane_used[lane]) continue;
        LaneColumn* columns = envelope.lanes[lane].columns;
        for (std::size_t k = 0; k < PLOT_COLUMNS / 2; ++k) columns[k] = merged(columns[2 * k], columns[2 * k + 1]);
        // The upper half is cleared so that envelope_add_calls starts each new column from zero
        // calls.
        for (std::size_t k = PLOT_COLUMNS / 2; k < PLOT_COLUMNS; ++k) columns[k] = LaneColumn{0, 0, 0, 0};
    }
    envelope.used = PLOT_COLUMNS / 2;
    ++envelope.shift;
}

// The mean is the average cycles per call times CALLS_PER_SECOND. The least and the most go
// through exact_mips.
Column lane_column(const LaneColumn& column) {
    return Column{
        exact_mips(column.min_cycles), exact_mips(column.max_cycles),
        static_cast<double>(column.cycles_sum) / static_cast<double>(column.calls) * static_cast<double>(CALLS_PER_SECOND),
        column.calls};
}

Column envelope_column(const Envelope& envelope, std::size_t index) {
    LaneColumn all{0, 0, 0, 0};
    for (std::size_t lane = 0; lane < PLOT_LANES; ++lane) {
        // Lanes never used are skipped: their columns were never cleared.
        if (envelope.lane_used[lane]) all = merged(all, envelope.lanes[lane].columns[index]);
    }
    return lane_column(all);
}

}  // namespace cycalc
