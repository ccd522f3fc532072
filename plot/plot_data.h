// What the plot keeps of a log, in fixed memory: the column envelope of the calls' loads per lane,
// the runs, the peak call, per state (the first PLOT_STATES of them; the rest together) its
// statistics, kept by the same code as cycalc-stats keeps them, and the calls above the budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plot/envelope.h"
#include "report/state_statistics.h"
#include "setup/peak_gates.h"

namespace cycalc {

struct PlotData {
    Envelope envelope;
    std::uint64_t runs;        // runs started by a later record; the first run is the caller's to add
    std::uint64_t peak_call;   // the highest call's number (1 for the first plotted call)
    std::int64_t peak_cycles;  // -1 before the first call
    std::uint32_t peak_state;
    std::size_t state_count;  // entries used in `states`
    std::size_t last_index;   // where the last call's state was found: runs are long
    StateStatistics states[PLOT_STATES];
    StateStatistics other;  // the states past the first PLOT_STATES, together
    bool has_other;
    // The budget of each lane (--max-peak): the load, negative without one, and as the most
    // cycles within it; and the calls above it.
    std::vector<PeakGate> gates;
    double budget[PLOT_LANES];
    std::uint32_t budget_cycles[PLOT_LANES];
    std::uint64_t calls_above[PLOT_LANES];
};

// Empties the data; `gates` give each state's budget (the lowest of those for every state and
// those for it; the others' lane only those for every state).
void plot_data_init(PlotData& data, const std::vector<PeakGate>& gates = {});

// `count` records of the log's values (state ID and cycles alternating) after a run of
// `current_state`: each record's call counted in the run of its state (a new run where the state
// changes), as the report counts runs. Returns the state of the run in progress after them.
std::uint32_t plot_records(PlotData& data, std::uint32_t current_state, const std::uint32_t* values, std::size_t count);

// The index in `states` of a state, or PLOT_STATES for one counted among the others: also its lane.
std::size_t plot_state_index(const PlotData& data, std::uint32_t state);

// The statistics of a lane: a state's row, or the others'.
const StateStatistics& lane_statistics(const PlotData& data, std::size_t lane);

// The peak load, 0 without calls.
double plot_peak_load(const PlotData& data);

// Whether the picture gives each state a lane of its own: when the log has more than one lane and
// more runs than a tenth of the picture's columns, its runs average under ten columns and a single
// plot would be stripes of colour too thin to follow any state. The examples' 529 calls in 8 runs
// stay one plot; a log of four states in hundreds of short runs gets four lanes.
bool plot_wants_lanes(const PlotData& data);

}  // namespace cycalc
