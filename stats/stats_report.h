// What cycalc-stats reports: the rows (each state of the log or its baseline, "others"), the paired
// comparison of two logs call by call, and the gates' outcomes. Rendered by stats_output.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/portable.h"
#include "report/state_comparison.h"
#include "report/state_statistics.h"
#include "stats/stats_options.h"

namespace cycalc {

struct StatsRow {
    std::string label;                // the state in hex ("0001"), "others" or "all"
    const StateStatistics* log;       // null when the log has no call of it
    const StateStatistics* baseline;  // null without a baseline, or when it has no call of it
};

// The largest change of one call's load between two paired logs.
struct PairedExtreme {
    bool found;
    std::uint64_t call;
    std::uint32_t state;
    std::uint32_t cycles;
    std::uint32_t baseline_cycles;
};

// Two logs read call by call while their states agree.
struct PairedResult {
    bool parted;                   // the state sequences differ (or one log is longer)
    std::uint64_t parted_at_call;  // the first call where they differ
    std::uint64_t calls;           // calls compared (all of them when not parted)
    std::uint64_t changed;         // of those, the calls whose cycles differ
    Uint128 sum;                   // cycles of the compared calls in the log
    Uint128 baseline_sum;
    PairedExtreme increase;  // the first call of the largest increase
    PairedExtreme decrease;
};

void paired_init(PairedResult& paired);

// One compared call (the states agree).
inline void paired_add(PairedResult& paired, std::uint32_t state, std::uint32_t cycles, std::uint32_t baseline_cycles) {
    ++paired.calls;
    paired.sum += cycles;
    paired.baseline_sum += baseline_cycles;
    if (cycles == baseline_cycles) return;
    ++paired.changed;
    PairedExtreme& extreme = cycles > baseline_cycles ? paired.increase : paired.decrease;
    const std::uint32_t change = cycles > baseline_cycles ? cycles - baseline_cycles : baseline_cycles - cycles;
    const std::uint32_t known = extreme.cycles > extreme.baseline_cycles ? extreme.cycles - extreme.baseline_cycles
                                                                         : extreme.baseline_cycles - extreme.cycles;
    if (!extreme.found || change > known) extreme = PairedExtreme{true, paired.calls, state, cycles, baseline_cycles};
}

// The mean change of the compared calls in percent of the baseline's.
std::optional<double> paired_mean_change(const PairedResult& paired);

struct GateFailure {
    std::string label;                     // the state
    double value;                          // the load, or the change in percent
    std::optional<MeanInterval> interval;  // the mean's interval, when it decided
};

struct GateOutcome {
    std::string gate;   // "max-peak" or "max-increase"
    std::string state;  // a max-peak gate's state, or "all"
    Figure figure;
    double limit;
    std::vector<GateFailure> failures;  // empty: the gate holds
};

struct StatsReport {
    std::string log_name;
    const StatisticsTable* log;
    std::string baseline_name;
    const StatisticsTable* baseline;  // null without a baseline
    const PairedResult* paired;       // null unless the baseline is a log
    std::vector<StatsRow> rows;       // the states and "others"; "all" is `log->all`
    std::vector<GateOutcome> gates;
};

// The rows: the log's states in the order of their first call, then the baseline's states that
// the log lacks, then "others" when either has states past the rows.
std::vector<StatsRow> stats_rows(const StatisticsTable& log, const StatisticsTable* baseline);

// Checks every gate against the report's rows.
//   --max-peak LOAD: fails when the log's highest call is above LOAD (at LOAD it holds);
//   --max-peak STATE=LOAD: the same for that state's calls (a state without calls holds);
//   --max-increase FIGURE=PCT: fails for each state of both logs whose figure grew by more than
//   PCT percent; the mean only when its whole 95 % interval lies above PCT (without an interval,
//   fewer than two batches, by its change).
std::vector<GateOutcome> check_gates(const StatsOptions& options, const StatsReport& report);

}  // namespace cycalc
