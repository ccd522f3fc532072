// The rows of the report, the paired figures and the gates.
#include "stats/stats_report.h"

#include "report/mips.h"
#include "report/number_fields.h"

namespace cycalc {

// Assigns a value-initialized PairedResult, so the found flags are false and all counts and sums
// are zero before the first paired_add.
void paired_init(PairedResult& paired) { paired = PairedResult{}; }

std::optional<double> paired_mean_change(const PairedResult& paired) {
    // With no compared calls there is no mean change; otherwise both exact sums are converted to
    // double and handed to change_percent.
    if (paired.calls == 0) return std::nullopt;
    return change_percent(static_cast<double>(paired.sum), static_cast<double>(paired.baseline_sum));
}

std::vector<StatsRow> stats_rows(const StatisticsTable& log, const StatisticsTable* baseline) {
    std::vector<StatsRow> rows;
    // Log states come first, each looked up in the baseline; states[i] is dereferenced, so the
    // first state_count entries must be set.
    for (std::size_t i = 0; i < log.state_count; ++i) {
        const StateStatistics& row = *log.states[i];
        rows.push_back({hex_field_text(row.state), &row, baseline != nullptr ? statistics_find(*baseline, row.state) : nullptr});
    }
    if (baseline != nullptr) {
        for (std::size_t i = 0; i < baseline->state_count; ++i) {
            const StateStatistics& row = *baseline->states[i];
            // Baseline-only states follow with a null log side, so each state found in either
            // table gets exactly one row.
            if (statistics_find(log, row.state) == nullptr) rows.push_back({hex_field_text(row.state), nullptr, &row});
        }
    }
    // "others" gets a row when either side has overflow states; the side without them stays null.
    const bool baseline_others = baseline != nullptr && baseline->others;
    if (log.others || baseline_others) {
        rows.push_back({"others", log.others.get(), baseline_others ? baseline->others.get() : nullptr});
    }
    return rows;
}

namespace {

// Picks the change of the gate's figure; the fallback covers values outside the enumerators.
std::optional<double> figure_change(const FigureChanges& changes, Figure figure) {
    switch (figure) {
        case Figure::mean:
            return changes.mean;
        case Figure::p50:
            return changes.p50;
        case Figure::p90:
            return changes.p90;
        case Figure::p99:
            return changes.p99;
        case Figure::p999:
            return changes.p999;
        case Figure::max:
            return changes.max;
    }
    return std::nullopt;
}

}  // namespace

std::vector<GateOutcome> check_gates(const StatsOptions& options, const StatsReport& report) {
    std::vector<GateOutcome> outcomes;
    for (const PeakGate& gate : options.peak_gates) {
        // A peak gate without a state checks the log's "all" totals and is labelled "all".
        GateOutcome outcome{"max-peak", gate.has_state ? hex_field_text(gate.state) : "all", Figure::max, gate.limit, {}};
        // A named state missing from the log gives null, and the gate then holds.
        const StateStatistics* row = gate.has_state ? statistics_find(*report.log, gate.state) : &report.log->all;
        // Loads are below 2^41: exact as doubles, so the comparison is exact.
        if (row != nullptr && row->calls > 0 && exact_mips(row->max) > gate.limit) {
            outcome.failures.push_back({outcome.state, exact_mips(row->max), std::nullopt});
        }
        outcomes.push_back(outcome);
    }
    for (const IncreaseGate& gate : options.increase_gates) {
        GateOutcome outcome{"max-increase", "", gate.figure, gate.limit, {}};
        for (const StatsRow& row : report.rows) {
            // Rows with one side only are skipped, including baseline-only states and a one-sided
            // "others"; "all" is not among report.rows, so it is never checked here.
            if (row.log == nullptr || row.baseline == nullptr) continue;
            const FigureChanges changes = figure_changes(*row.log, *row.baseline);
            const std::optional<double> change = figure_change(changes, gate.figure);
            if (!change) continue;
            // For the mean with an interval, only the interval's low end is compared: a +6% change
            // with interval +4% to +8% passes a limit of 5, since 4 is not above 5.
            if (gate.figure == Figure::mean && changes.mean_ci95) {
                if (changes.mean_ci95->low > gate.limit) outcome.failures.push_back({row.label, *change, changes.mean_ci95});
            } else if (*change > gate.limit) {
                outcome.failures.push_back({row.label, *change, std::nullopt});
            }
        }
        // Each gate gives one outcome whether or not it failed, peak gates first, then increase
        // gates, each in the order given.
        outcomes.push_back(outcome);
    }
    return outcomes;
}

}  // namespace cycalc
