// Gathering the plot's data, call by call.
#include "plot/plot_data.h"

#include "report/mips.h"

namespace cycalc {

namespace {

// The lowest budget that applies to a lane's state.
double lane_budget(const std::vector<PeakGate>& gates, bool others, std::uint32_t state) {
    double budget = -1.0;
    for (const PeakGate& gate : gates) {
        if (gate.has_state && (others || gate.state != state)) continue;
        if (budget < 0 || gate.limit < budget) budget = gate.limit;
    }
    return budget;
}

void start_lane(PlotData& data, std::size_t lane, std::uint32_t state) {
    data.budget[lane] = lane_budget(data.gates, lane == OTHERS_LANE, state);
    data.budget_cycles[lane] = data.budget[lane] < 0 ? UINT32_MAX : most_cycles_within(data.budget[lane]);
    data.calls_above[lane] = 0;
}

}  // namespace

void plot_data_init(PlotData& data, const std::vector<PeakGate>& gates) {
    envelope_init(data.envelope);
    data.runs = 0;
    data.peak_call = 0;
    data.peak_cycles = -1;
    data.peak_state = 0;
    data.state_count = 0;
    data.last_index = PLOT_STATES;
    statistics_row_init(data.other, 0);
    data.has_other = false;
    data.gates = gates;
    for (std::size_t lane = 0; lane < PLOT_LANES; ++lane) {
        data.budget[lane] = -1.0;
        data.budget_cycles[lane] = UINT32_MAX;
        data.calls_above[lane] = 0;
    }
}

std::size_t plot_state_index(const PlotData& data, std::uint32_t state) {
    for (std::size_t i = 0; i < data.state_count; ++i) {
        if (data.states[i].state == state) return i;
    }
    return PLOT_STATES;
}

const StateStatistics& lane_statistics(const PlotData& data, std::size_t lane) {
    return lane < PLOT_STATES ? data.states[lane] : data.other;
}

double plot_peak_load(const PlotData& data) {
    return data.peak_cycles < 0 ? 0.0 : exact_mips(static_cast<std::uint32_t>(data.peak_cycles));
}

bool plot_wants_lanes(const PlotData& data) {
    const std::size_t lanes = data.state_count + (data.has_other ? 1 : 0);
    return lanes > 1 && data.runs * 10 > PLOT_COLUMNS;
}

void plot_call(PlotData& data, std::uint32_t current_state, std::uint32_t next_state, std::uint32_t cycles) {
    const bool starts_run = current_state != next_state;
    if (starts_run) ++data.runs;
    std::size_t index = data.last_index;
    if (index >= data.state_count || data.states[index].state != next_state) index = plot_state_index(data, next_state);
    const std::uint64_t call = data.envelope.calls + 1;
    if (index == PLOT_STATES && data.state_count < PLOT_STATES) {
        index = data.state_count++;
        statistics_row_init(data.states[index], next_state);
        data.states[index].max_call = call;
        start_lane(data, index, next_state);
    }
    StateStatistics& totals = index < PLOT_STATES ? data.states[index] : data.other;
    if (index == PLOT_STATES && !data.has_other) {
        data.has_other = true;
        totals.max_call = call;
        start_lane(data, OTHERS_LANE, next_state);
    }
    data.last_index = index;
    envelope_add(data.envelope, index, next_state, cycles, starts_run || call == 1);
    if (static_cast<std::int64_t>(cycles) > data.peak_cycles) {
        data.peak_cycles = cycles;
        data.peak_call = call;
        data.peak_state = next_state;
    }
    data.calls_above[index] += cycles > data.budget_cycles[index] ? 1 : 0;
    // The first call belongs to the first run, begun by the first record: its state's run.
    statistics_row_add(totals, cycles, starts_run || call == 1, call);
}

}  // namespace cycalc
