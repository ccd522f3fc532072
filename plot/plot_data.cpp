// Gathering the plot's data, call by call.
#include "plot/plot_data.h"

#include "platform/portable.h"
#include "report/mips.h"
#include "setup/kernels.h"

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

namespace {

// The lane of a state whose call `call` comes: its row is made at its first call (the others' at
// the first call of a state past the rows).
std::size_t plot_lane(PlotData& data, std::uint32_t state, std::uint64_t call) {
    std::size_t index = data.last_index;
    if (index >= data.state_count || data.states[index].state != state) index = plot_state_index(data, state);
    if (index == PLOT_STATES && data.state_count < PLOT_STATES) {
        index = data.state_count++;
        statistics_row_init(data.states[index], state);
        data.states[index].histogram.low_array_allowed = true;  // PLOT_STATES rows at most
        data.states[index].max_call = call;
        start_lane(data, index, state);
    }
    if (index == PLOT_STATES && !data.has_other) {
        data.has_other = true;
        data.other.max_call = call;
        start_lane(data, OTHERS_LANE, state);
    }
    data.last_index = index;
    return index;
}

}  // namespace

// Never inlined into the read loop: the stretch loop below then has the registers to itself (inlined
// into the read loop it kept its sums on the stack).
CYCALC_NOINLINE std::uint32_t plot_records(PlotData& data, std::uint32_t current_state, const std::uint32_t* values,
                                           std::size_t count) {
    Envelope& envelope = data.envelope;
    const TakeStretchCalls take = active_kernels().take_stretch_calls;
    std::size_t i = 0;
    while (i < count) {
        // A stretch of records of one state, cut where the column that takes them ends: the kernel
        // set's take_stretch_calls gives its sum and extremes, and the lane's column takes them at once.
        const std::uint32_t state = values[2 * i];
        const std::uint64_t first_call = envelope.calls + 1;
        const std::size_t lane = plot_lane(data, state, first_call);
        StateStatistics& row = lane < PLOT_STATES ? data.states[lane] : data.other;
        const bool starts_run = state != current_state;
        data.runs += starts_run ? 1 : 0;
        // The first call belongs to the first run, begun by the first record: its state's run.
        row.runs += starts_run || first_call == 1 ? 1 : 0;
        const std::uint64_t room = envelope_room(envelope);
        const std::size_t last = count - i < room ? count : i + static_cast<std::size_t>(room);
        const auto [n, sum, min, max] = take(row.histogram, values + 2 * i, last - i);
        const std::size_t end = i + n;
        envelope_add_calls(envelope, lane, state, n, sum, min, max, starts_run || first_call == 1);
        row.min = min < row.min ? min : row.min;
        row.sum += sum;
        row.calls += n;
        batch_means_add_summed(row.batches, values + 2 * i, n, sum);
        // A new highest call or calls above the budget are rare: the stretch is looked at again
        // only then.
        const bool new_row_max = max > row.max;
        const bool new_peak = static_cast<std::int64_t>(max) > data.peak_cycles;
        if (new_row_max || new_peak) {
            const std::uint64_t max_call = first_call + first_record_with(values + 2 * i, max);
            if (new_row_max) {
                row.max = max;
                row.max_call = max_call;
            }
            if (new_peak) {
                data.peak_cycles = max;
                data.peak_call = max_call;
                data.peak_state = state;
            }
        }
        const std::uint32_t budget = data.budget_cycles[lane];
        if (max > budget) {
            std::uint64_t above = 0;
            for (std::size_t k = i; k < end; ++k) above += values[2 * k + 1] > budget ? 1 : 0;
            data.calls_above[lane] += above;
        }
        current_state = state;
        i = end;
    }
    return current_state;
}

}  // namespace cycalc
