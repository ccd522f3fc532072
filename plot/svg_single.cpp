// Drawing all states in one plot: the columns, the means, where runs start, the peak, the budgets,
// and the distributions beside them.
#include "plot/svg_single.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "plot/svg_layout.h"
#include "plot/svg_panels.h"
#include "plot/svg_text.h"
#include "report/number_fields.h"

namespace cycalc {

namespace {

// The baseline of the single plot, grey behind the log: a light area up to each column's most,
// its least-to-most band, a dark line along the top, and its peak.
void add_single_baseline(std::string& svg, const Panel& panel, const CallAxis& axis, const PlotData& baseline) {
    const Envelope& base = baseline.envelope;
    svg += "<g class=\"baseline\" shape-rendering=\"crispEdges\">\n";
    // The width of one column: the distance from the axis's left edge to where column 1 starts. It
    // is never under one unit, so columns stay visible when there are many calls per unit of
    // width.
    const double bar_width = std::max(column_x(axis, base, 1.0) - axis.left, 1.0);
    // The panel's bottom edge. Each light rectangle runs from its column's top down to here.
    const double bottom = panel.top + panel.height;
    std::string top_line;
    for (std::size_t c = 0; c < base.used; ++c) {
        const Column column = envelope_column(base, c);
        const std::string x = number(column_x(axis, base, static_cast<double>(c)), 2);
        const double top = panel_y(panel, column.max_load);
        // panel_y gives a larger y for a smaller load, so this is the band from the column's most
        // down to its least. It is at least 2 units tall, so a column whose least equals its most
        // still shows.
        const double height = std::max(2.0, panel_y(panel, column.min_load) - top);
        // Two rectangles per column: a faint one from the column's most down to the axis, and a
        // darker one over the least-to-most band.
        svg += "<rect x=\"" + x + "\" y=\"" + number(top, 2) + "\" width=\"" + number(bar_width, 2) + "\" height=\"" +
               number(bottom - top, 2) + "\" fill=\"" + BASELINE_COLOUR + "\" fill-opacity=\"0.25\"/>";
        svg += "<rect class=\"baseline-column\" x=\"" + x + "\" y=\"" + number(top, 2) + "\" width=\"" + number(bar_width, 2) +
               "\" height=\"" + number(height, 2) + "\" fill=\"" + BASELINE_COLOUR + "\" fill-opacity=\"0.6\"/>\n";
        // Each point of the top line sits at the middle of its column (c + 0.5).
        top_line += number(column_x(axis, base, static_cast<double>(c) + 0.5), 2) + "," + number(top, 2) + " ";
    }
    svg += "</g>\n";
    svg +=
        "<polyline class=\"baseline-top\" fill=\"none\" stroke=\"#4d4d4d\" stroke-width=\"1.2\" points=\"" + top_line + "\"/>\n";
    // The peak call is counted from 1. Shifting its zero-based index right by the envelope's shift
    // gives its column: call 1000 with shift 3 -> 999 >> 3 = 124, and the circle sits at 124.5.
    const double base_x = column_x(axis, base, static_cast<double>((baseline.peak_call - 1) >> base.shift) + 0.5);
    const double base_y = panel_y(panel, plot_peak_load(baseline));
    svg += "<circle class=\"baseline-peak\" cx=\"" + number(base_x, 2) + "\" cy=\"" + number(base_y, 2) +
           "\" r=\"7\" fill=\"none\" stroke=\"#555555\" stroke-width=\"2\" stroke-dasharray=\"2,2\"/>\n";
    // The label on a white ground, so that it reads over the baseline's line.
    const bool right_half = base_x > panel.left + panel.width * 0.6;
    const std::string label =
        "baseline peak " + sci_text(plot_peak_load(baseline)) + " at call " + std::to_string(baseline.peak_call);
    // An estimate of 7.2 units per character, used only to size the white ground behind the label.
    const double label_width = 7.2 * static_cast<double>(label.size());
    const double label_x = base_x + (right_half ? -12 : 12);
    // Within 40 units of the panel's top, the label goes 34 units below the peak instead of 24
    // above, so it stays inside the panel.
    const double label_y = base_y < panel.top + 40 ? base_y + 34 : base_y - 24;
    // The white ground reaches 3 units past the text on each side. When the label is
    // right-anchored, it starts a full label width to the left of label_x.
    svg += "<rect x=\"" + number(right_half ? label_x - label_width - 3 : label_x - 3) + "\" y=\"" + number(label_y - 13) +
           "\" width=\"" + number(label_width + 6) + "\" height=\"18\" fill=\"#ffffff\" fill-opacity=\"0.85\"/>\n";
    add_text(svg, label_x, label_y, label,
             right_half ? " class=\"baseline-peak-label\" text-anchor=\"end\" fill=\"#333333\""
                        : " class=\"baseline-peak-label\" fill=\"#333333\"");
}

// The budgets of the single plot: each different one once (a state's own in its colour).
void add_single_budgets(std::string& svg, const Panel& panel, const Panel& distribution, const PlotData& data) {
    // Budgets already drawn. Lanes sharing a budget value get a single line, and the list is also
    // used to keep labels apart.
    std::vector<double> drawn;
    for (std::size_t lane = 0; lane < PLOT_LANES; ++lane) {
        const double budget = data.budget[lane];
        // Lanes with no calls and lanes with a negative budget (no budget set) draw nothing.
        if (!data.envelope.lane_used[lane] || budget < 0) continue;
        if (std::find(drawn.begin(), drawn.end(), budget) != drawn.end()) continue;
        // A label only where it keeps clear of those drawn.
        bool clear = true;
        for (double other : drawn) clear = clear && std::abs(panel_y(panel, other) - panel_y(panel, budget)) > 16;
        drawn.push_back(budget);
        draw_budget(svg, panel, budget, clear);
        // In the distribution panel, the same line is drawn with no label.
        draw_budget(svg, distribution, budget, false);
    }
}

// All states in one plot: each column in the colour of its first call's state, lightly from the
// axis up to its most, solidly from its least to its most (at least two units tall, so that a lone
// call shows), the means, where runs start, and the peak.
}  // namespace

double add_single_plot(std::string& svg, const PlotData& data, const PlotData* baseline) {
    const Envelope& envelope = data.envelope;
    // The highest load the scale must reach: this log's peak, the baseline's peak, and the budget
    // of every lane in use.
    double highest = plot_peak_load(data);
    if (baseline != nullptr) highest = std::max(highest, plot_peak_load(*baseline));
    for (std::size_t lane = 0; lane < PLOT_LANES; ++lane) {
        if (envelope.lane_used[lane]) highest = std::max(highest, data.budget[lane]);
    }
    double top = 0;
    double step = 0;
    // round_load_axis fills in top and step. Both panels get the same top, so a load sits at the
    // same height in the timeline and in the distributions.
    round_load_axis(highest, 6, top, step);
    const Panel panel{LEFT, TOP, TIMELINE_WIDTH, SINGLE_HEIGHT, top};
    const Panel distribution{DISTRIBUTION_LEFT, TOP, DISTRIBUTION_WIDTH, SINGLE_HEIGHT, top};
    // The call axis is built from both logs, so the baseline's columns line up with this log's.
    const CallAxis axis = call_axis(data, baseline);
    draw_load_scale(svg, panel, step, true);
    draw_call_scale(svg, panel, axis, envelope);
    draw_percentile_scale(svg, distribution, step, true);
    add_text(svg, DISTRIBUTION_LEFT, TOP - 10, "each state's calls by percentile", " font-weight=\"bold\"");
    // The baseline goes first, so this log's columns and curves are painted over it. A baseline
    // with no calls is left out.
    if (baseline != nullptr && baseline->envelope.calls > 0) {
        add_single_baseline(svg, panel, axis, *baseline);
        for (std::size_t lane = 0; lane < PLOT_LANES; ++lane) {
            if (baseline->envelope.lane_used[lane]) {
                draw_distribution_curve(svg, distribution, lane_statistics(*baseline, lane), BASELINE_COLOUR, "baseline-curve",
                                        2.5);
            }
        }
    }
    // An empty log still gets its scales, and any baseline, drawn above. It returns the same
    // bottom as a full plot, so the layout below does not move.
    if (envelope.calls == 0) {
        add_text(svg, LEFT + TIMELINE_WIDTH / 2, TOP + SINGLE_HEIGHT / 2, "This log holds no calls.",
                 " class=\"empty\" text-anchor=\"middle\" font-size=\"20\"");
        return TOP + SINGLE_HEIGHT + SCALE_ROOM;
    }
    svg += "<g class=\"envelope\" shape-rendering=\"crispEdges\">\n";
    const double bar_width = std::max(column_x(axis, envelope, 1.0) - axis.left, 1.0);
    std::string means;
    for (std::size_t c = 0; c < envelope.used; ++c) {
        const Column column = envelope_column(envelope, c);
        // A column takes the lane of the state of its first call, even if later calls in the
        // column belong to other states.
        const std::size_t lane = plot_state_index(data, envelope.first_state[c]);
        const char* colour = lane_colour(lane);
        const std::string x = number(column_x(axis, envelope, static_cast<double>(c)), 2);
        const double column_top = panel_y(panel, column.max_load);
        const double height = std::max(2.0, panel_y(panel, column.min_load) - column_top);
        // TOP + SINGLE_HEIGHT is the panel's bottom, because the panel was built from these two
        // values.
        svg += "<rect x=\"" + x + "\" y=\"" + number(column_top, 2) + "\" width=\"" + number(bar_width, 2) + "\" height=\"" +
               number(TOP + SINGLE_HEIGHT - column_top, 2) + "\" fill=\"" + colour + "\" fill-opacity=\"0.22\"/>";
        svg += "<rect class=\"column\" x=\"" + x + "\" y=\"" + number(column_top, 2) + "\" width=\"" + number(bar_width, 2) +
               "\" height=\"" + number(height, 2) + "\" fill=\"" + colour + "\"/>\n";
        // The mean line passes through each column's middle at that column's mean load.
        means += number(column_x(axis, envelope, static_cast<double>(c) + 0.5), 2) + "," +
                 number(panel_y(panel, column.mean_load), 2) + " ";
    }
    svg += "</g>\n";
    svg += "<polyline class=\"mean\" fill=\"none\" stroke=\"#222222\" stroke-width=\"0.8\" stroke-opacity=\"0.7\" points=\"" +
           means + "\"/>\n";
    svg += "<g class=\"runs\" stroke=\"#666666\" stroke-width=\"1\" stroke-dasharray=\"3,3\" stroke-opacity=\"0.7\">\n";
    // The loop starts at column 1, so no run line is drawn at the plot's left edge.
    for (std::size_t c = 1; c < envelope.used; ++c) {
        if (!envelope.run_starts[c]) continue;
        const std::string x = number(column_x(axis, envelope, static_cast<double>(c)), 2);
        add_line(svg, x, x, number(TOP), number(TOP + SINGLE_HEIGHT), " class=\"run-boundary\"");
    }
    svg += "</g>\n";
    // This log's curves follow the baseline's, so they are drawn on top.
    for (std::size_t lane = 0; lane < PLOT_LANES; ++lane) {
        if (envelope.lane_used[lane])
            draw_distribution_curve(svg, distribution, lane_statistics(data, lane), lane_colour(lane), "curve", 1.8);
    }
    // Budgets, above-budget marks and the peak come last, so they are drawn over the columns.
    add_single_budgets(svg, panel, distribution, data);
    draw_above_budget(svg, panel, axis, envelope, PLOT_LANES, data.budget_cycles);
    draw_peak(svg, panel, axis, data, true);
    return TOP + SINGLE_HEIGHT + SCALE_ROOM;
}

}  // namespace cycalc
