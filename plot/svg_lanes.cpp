// Drawing a lane per state: the lanes in order, their titles, envelopes, budgets and distributions.
#include "plot/svg_lanes.h"

#include <string>
#include <vector>

#include "plot/svg_layout.h"
#include "plot/svg_panels.h"
#include "plot/svg_text.h"
#include "report/number_fields.h"

namespace cycalc {

namespace {

// A lane of the picture: the log's lane and the baseline's of the same state, either may lack it.
struct LaneView {
    std::string label;
    // An index into the log's lanes, or PLOT_LANES when the log lacks this state; baseline_lane
    // does the same for the baseline's lanes.
    std::size_t log_lane;  // PLOT_LANES: none
    std::size_t baseline_lane;
    const char* colour;
};

// PLOT_LANES, and any index above it, stand for "no lane here".
bool has_lane(std::size_t lane) { return lane < PLOT_LANES; }

// The log's lanes in the order their states first occur, then the baseline's states that the log
// lacks, then the others when either log has them.
std::vector<LaneView> lane_views(const PlotData& data, const PlotData* baseline) {
    std::vector<LaneView> views;
    for (std::size_t i = 0; i < data.state_count; ++i) {
        // An index of PLOT_STATES or more from plot_state_index is taken as "state not found" and
        // becomes PLOT_LANES.
        const std::size_t base = baseline != nullptr ? plot_state_index(*baseline, data.states[i].state) : PLOT_LANES;
        // The colour comes from the log's lane index, so colours follow the order in which states
        // first occur.
        views.push_back({hex_field_text(data.states[i].state), i, base < PLOT_STATES ? base : PLOT_LANES, lane_colour(i)});
    }
    if (baseline != nullptr) {
        for (std::size_t i = 0; i < baseline->state_count; ++i) {
            // Baseline states that the log also has were already paired with the log's lane in the
            // loop above, so they get no lane of their own.
            if (plot_state_index(data, baseline->states[i].state) < PLOT_STATES) continue;
            views.push_back({hex_field_text(baseline->states[i].state), PLOT_LANES, i, BASELINE_COLOUR});
        }
    }
    // A single "others" view covers both logs. It is added when either log has other states, and
    // each side points at OTHERS_LANE only if that log has them.
    const bool base_other = baseline != nullptr && baseline->has_other;
    if (data.has_other || base_other) {
        views.push_back(
            {"others", data.has_other ? OTHERS_LANE : PLOT_LANES, base_other ? OTHERS_LANE : PLOT_LANES, OTHER_COLOUR});
    }
    return views;
}

// One line over a lane: its state, calls and figures on the left; over its distribution, the
// baseline's mean and where the lane's axis is cut.
void add_lane_title(std::string& svg, double y, const LaneView& view, const PlotData& data, const PlotData* baseline, bool cut,
                    double axis_top) {
    // A 14×14 colour swatch whose top sits 11 units above the text's baseline y.
    svg += "<g class=\"lane-title\"><rect x=\"" + number(LEFT) + "\" y=\"" + number(y - 11) +
           "\" width=\"14\" height=\"14\" fill=\"" + view.colour + "\"/>";
    std::string text =
        "<tspan font-weight=\"bold\">" + (view.label == "others" ? std::string("others") : "state " + view.label) + "</tspan>";
    if (has_lane(view.log_lane)) {
        const StateStatistics& row = lane_statistics(data, view.log_lane);
        const StateFigures figures = state_figures(row);
        text += ": " + grouped(figures.calls) + " calls in " + grouped(figures.runs) + (figures.runs == 1 ? " run" : " runs") +
                ", mean " + sci_text(figures.mean) + ", p99 " + sci_text(static_cast<double>(figures.p99)) + ", peak " +
                sci_text(static_cast<double>(figures.max)) + " at call " + grouped(figures.max_call);
        // A negative budget means none was set for this lane, so no count of calls above it is
        // shown.
        if (data.budget[view.log_lane] >= 0) {
            text += ", <tspan fill=\"#C00000\">" + grouped(data.calls_above[view.log_lane]) + " above the budget</tspan>";
        }
    } else {
        text += ": no calls in this log";
    }
    // The title is fitted to end 30 units before the distribution panel, so it never runs into the
    // aside on the right.
    add_fitted_text(svg, LEFT + 20, y, text, DISTRIBUTION_LEFT - 30 - (LEFT + 20), "");
    std::string aside;
    if (baseline != nullptr && has_lane(view.baseline_lane))
        aside = "baseline mean " + sci_text(state_mean_load(lane_statistics(*baseline, view.baseline_lane)));
    // The baseline mean and the cut note share one aside, joined by "; " when both are present.
    if (cut) aside += (aside.empty() ? "" : "; ") + std::string("axis cut at ") + scale_label(axis_top);
    if (!aside.empty()) {
        add_fitted_text(svg, DISTRIBUTION_LEFT + DISTRIBUTION_WIDTH, y, aside, DISTRIBUTION_WIDTH,
                        " class=\"lane-aside\" text-anchor=\"end\" fill=\"#555555\"");
    }
    svg += "</g>\n";
}

// A lane per state: each with its envelope (the baseline's grey behind), its load axis, its
// distribution beside it and its budget.
}  // namespace

double add_lanes(std::string& svg, const PlotData& data, const PlotData* baseline) {
    const CallAxis axis = call_axis(data, baseline);
    const std::vector<LaneView> views = lane_views(data, baseline);
    double y = TOP;
    for (std::size_t i = 0; i < views.size(); ++i) {
        const LaneView& view = views[i];
        // The budget comes only from the log. A lane that exists only in the baseline gets -1, so
        // it draws no budget line and lane_highest ignores the budget.
        const double budget = has_lane(view.log_lane) ? data.budget[view.log_lane] : -1.0;
        bool cut = false;
        double highest = 0;
        // The axis must fit whichever log reaches higher, and `cut` follows the winner. For
        // example, log 1.5e6 (cut) against baseline 2e6 (not cut) gives 2e6, not cut.
        if (has_lane(view.log_lane)) highest = lane_highest(lane_statistics(data, view.log_lane), budget, cut);
        if (baseline != nullptr && has_lane(view.baseline_lane)) {
            bool base_cut = false;
            const double base_highest = lane_highest(lane_statistics(*baseline, view.baseline_lane), budget, base_cut);
            if (base_highest > highest) {
                highest = base_highest;
                cut = base_cut;
            }
        }
        double top = 0;
        double step = 0;
        // At most three grid steps per lane, since lanes are short.
        round_load_axis(highest, 3, top, step);
        const Panel panel{LEFT, y, TIMELINE_WIDTH, LANE_HEIGHT, top};
        const Panel distribution{DISTRIBUTION_LEFT, y, DISTRIBUTION_WIDTH, LANE_HEIGHT, top};
        // The title goes 12 units above the panel, inside the LANE_GAP left under the previous
        // lane.
        add_lane_title(svg, y - 12, view, data, baseline, cut, top);
        svg += "<g class=\"lane\">\n";
        draw_load_scale(svg, panel, step, true);
        // Percentile labels appear only under the last lane; the call scale at the end of the loop
        // follows the same rule.
        draw_percentile_scale(svg, distribution, step, i + 1 == views.size());
        // The baseline is drawn first so that the log's envelope and curve paint over it.
        if (baseline != nullptr && has_lane(view.baseline_lane)) {
            draw_lane(svg, panel, axis, baseline->envelope, view.baseline_lane, BASELINE_COLOUR, "baseline-lane");
            draw_distribution_curve(svg, distribution, lane_statistics(*baseline, view.baseline_lane), BASELINE_COLOUR,
                                    "baseline-curve", 2.5);
        }
        if (has_lane(view.log_lane)) {
            draw_lane(svg, panel, axis, data.envelope, view.log_lane, view.colour, "lane-envelope");
            draw_distribution_curve(svg, distribution, lane_statistics(data, view.log_lane), view.colour, "curve", 1.8);
            draw_budget(svg, panel, budget, true);
            draw_budget(svg, distribution, budget, false);
            draw_above_budget(svg, panel, axis, data.envelope, view.log_lane, data.budget_cycles);
            // The peak circle goes only in the lane that holds the log's peak state. It carries no
            // label, since the title already gives the peak.
            if (plot_state_index(data, data.peak_state) == view.log_lane) draw_peak(svg, panel, axis, data, false);
        }
        svg += "</g>\n";
        if (i + 1 == views.size()) draw_call_scale(svg, panel, axis, data.envelope);
        y += LANE_HEIGHT + LANE_GAP;
    }
    add_text(svg, DISTRIBUTION_LEFT, TOP - 34, "each state's calls by percentile", " font-weight=\"bold\"");
    // The loop left y one gap past the last lane, so the gap is taken back and room for the scales
    // is added. Two lanes: 100 + 2·156 − 44 + 70 = 438.
    return y - LANE_GAP + SCALE_ROOM;
}

}  // namespace cycalc
