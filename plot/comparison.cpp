// Comparing a log with its baseline, state by state.
#include "plot/comparison.h"

#include <cstdio>
#include <string>
#include <vector>

#include "report/number_fields.h"
#include "report/state_comparison.h"

namespace cycalc {

namespace {

// Null also for a state that the other log counts among its others, not only for one it never saw.
const StateStatistics* find_state(const PlotData& data, std::uint32_t state) {
    const std::size_t index = plot_state_index(data, state);
    return index < PLOT_STATES ? &data.states[index] : nullptr;
}

}  // namespace

// The rows point into both PlotData, so they are valid only while those live.
std::vector<ComparisonRow> compare_states(const PlotData& log, const PlotData& baseline) {
    std::vector<ComparisonRow> rows;
    for (std::size_t i = 0; i < log.state_count; ++i) {
        rows.push_back({hex_field_text(log.states[i].state), &log.states[i], find_state(baseline, log.states[i].state)});
    }
    for (std::size_t i = 0; i < baseline.state_count; ++i) {
        // States the log has a row for were already listed with it, so each state appears once.
        if (find_state(log, baseline.states[i].state) == nullptr) {
            rows.push_back({hex_field_text(baseline.states[i].state), nullptr, &baseline.states[i]});
        }
    }
    if (log.has_other || baseline.has_other) {
        // A side without others gets null and shows "-" in the table.
        rows.push_back({"others", log.has_other ? &log.other : nullptr, baseline.has_other ? &baseline.other : nullptr});
    }
    return rows;
}

// The "+" flag signs even zero, and "%%" prints the percent sign. When change_percent yields
// nothing, as for a zero baseline, the text is "n/a".
std::string percent_change(double log, double baseline) {
    const std::optional<double> change = change_percent(log, baseline);
    if (!change) return "n/a";
    char text[64];
    // The C locale is never changed here: the point is a full stop.
    std::snprintf(text, sizeof text, "%+.1f%%", *change);
    return text;
}

std::string comparison_text(const std::vector<ComparisonRow>& rows) {
    std::string text = "state\tcalls\tmean\tpeak\tbaseline_calls\tbaseline_mean\tbaseline_peak\tmean_change\tpeak_change\n";
    for (const ComparisonRow& row : rows) {
        text += row.label;
        // Log before baseline, matching the header. Each side adds three columns, so with the
        // label and the two changes every line has nine fields, the same as the header.
        for (const StateStatistics* totals : {row.log, row.baseline}) {
            if (totals == nullptr) {
                text += "\t-\t-\t-";
            } else {
                text += "\t" + std::to_string(totals->calls) + "\t" + sci_text(state_mean_load(*totals)) + "\t" +
                        sci_text(state_peak_load(*totals));
            }
        }
        // A change needs both sides; otherwise two "-" keep the column count.
        if (row.log != nullptr && row.baseline != nullptr) {
            text += "\t" + percent_change(state_mean_load(*row.log), state_mean_load(*row.baseline)) + "\t" +
                    percent_change(state_peak_load(*row.log), state_peak_load(*row.baseline));
        } else {
            text += "\t-\t-";
        }
        text += "\n";
    }
    return text;
}

}  // namespace cycalc
