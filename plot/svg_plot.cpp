// Drawing the plot: the title, the timeline of every call's load (all states in one plot, or a lane
// per state when they interleave in short runs) with each state's distribution beside it, the
// budget, and under them the legend or the comparison table.
#include "plot/svg_plot.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "plot/comparison.h"
#include "plot/svg_panels.h"
#include "plot/svg_text.h"
#include "report/mips.h"

namespace cycalc {

namespace {

// The picture is TOTAL_WIDTH wide and scales down to a narrower window: the timeline's columns,
// one unit each at most, then the distribution beside it.
constexpr double TOTAL_WIDTH = 1520;
constexpr double LEFT = 90;
constexpr double TIMELINE_WIDTH = static_cast<double>(PLOT_COLUMNS);
constexpr double DISTRIBUTION_LEFT = LEFT + TIMELINE_WIDTH + 46;
constexpr double DISTRIBUTION_WIDTH = 300;
constexpr double TOP = 100;
constexpr double SINGLE_HEIGHT = 440;
constexpr double LANE_HEIGHT = 112;
constexpr double LANE_GAP = 44;    // room for the next lane's title
constexpr double SCALE_ROOM = 70;  // the scales' numbers and names under the last panel
constexpr double ROW_HEIGHT = 22;  // a row of the legend or the table

// A lane of the picture: the log's lane and the baseline's of the same state, either may lack it.
struct LaneView {
    std::string label;
    std::size_t log_lane;  // PLOT_LANES: none
    std::size_t baseline_lane;
    const char* colour;
};

bool has_lane(std::size_t lane) { return lane < PLOT_LANES; }

// The log's lanes in the order their states first occur, then the baseline's states that the log
// lacks, then the others when either log has them.
std::vector<LaneView> lane_views(const PlotData& data, const PlotData* baseline) {
    std::vector<LaneView> views;
    for (std::size_t i = 0; i < data.state_count; ++i) {
        const std::size_t base = baseline != nullptr ? plot_state_index(*baseline, data.states[i].state) : PLOT_LANES;
        views.push_back({hex_state(data.states[i].state), i, base < PLOT_STATES ? base : PLOT_LANES, lane_colour(i)});
    }
    if (baseline != nullptr) {
        for (std::size_t i = 0; i < baseline->state_count; ++i) {
            if (plot_state_index(data, baseline->states[i].state) < PLOT_STATES) continue;
            views.push_back({hex_state(baseline->states[i].state), PLOT_LANES, i, BASELINE_COLOUR});
        }
    }
    const bool base_other = baseline != nullptr && baseline->has_other;
    if (data.has_other || base_other) {
        views.push_back(
            {"others", data.has_other ? OTHERS_LANE : PLOT_LANES, base_other ? OTHERS_LANE : PLOT_LANES, OTHER_COLOUR});
    }
    return views;
}

std::string counts_text(const PlotData& d) {
    return grouped(d.envelope.calls) + " calls, " + grouped(d.runs) + (d.runs == 1 ? " run" : " runs");
}

// The call axis: with a baseline both logs share one as long as the longer of them; alone the
// columns fill the width.
CallAxis call_axis(const PlotData& data, const PlotData* baseline) {
    const Envelope& envelope = data.envelope;
    double calls = static_cast<double>(envelope.used << envelope.shift);
    if (baseline != nullptr) calls = static_cast<double>(std::max(envelope.calls, baseline->envelope.calls));
    return CallAxis{LEFT, TIMELINE_WIDTH, calls > 0 ? calls : 1.0};
}

void add_peak(std::string& svg, const Panel& panel, const CallAxis& axis, const PlotData& data, bool label) {
    const Envelope& envelope = data.envelope;
    const double peak_x = column_x(axis, envelope, static_cast<double>((data.peak_call - 1) >> envelope.shift) + 0.5);
    const double peak_y = panel_y(panel, plot_peak_load(data));
    svg += "<circle class=\"peak\" cx=\"" + number(peak_x, 2) + "\" cy=\"" + number(peak_y, 2) +
           "\" r=\"5\" fill=\"none\" stroke=\"#C00000\" stroke-width=\"2\"/>\n";
    if (!label) return;
    const bool right_half = peak_x > panel.left + panel.width * 0.6;
    add_text(
        svg, peak_x + (right_half ? -10 : 10), peak_y < panel.top + 20 ? peak_y + 18 : peak_y - 8,
        "peak " + sci(plot_peak_load(data)) + " at call " + std::to_string(data.peak_call) + " (state " +
            hex_state(data.peak_state) + ")",
        right_half ? " class=\"peak-label\" text-anchor=\"end\" fill=\"#C00000\"" : " class=\"peak-label\" fill=\"#C00000\"");
}

// The baseline of the single plot, grey behind the log: a light area up to each column's most,
// its least-to-most band, a dark line along the top, and its peak.
void add_single_baseline(std::string& svg, const Panel& panel, const CallAxis& axis, const PlotData& baseline) {
    const Envelope& base = baseline.envelope;
    svg += "<g class=\"baseline\" shape-rendering=\"crispEdges\">\n";
    const double bar_width = std::max(column_x(axis, base, 1.0) - axis.left, 1.0);
    const double bottom = panel.top + panel.height;
    std::string top_line;
    for (std::size_t c = 0; c < base.used; ++c) {
        const Column column = envelope_column(base, c);
        const std::string x = number(column_x(axis, base, static_cast<double>(c)), 2);
        const double top = panel_y(panel, column.max_load);
        const double height = std::max(2.0, panel_y(panel, column.min_load) - top);
        svg += "<rect x=\"" + x + "\" y=\"" + number(top, 2) + "\" width=\"" + number(bar_width, 2) + "\" height=\"" +
               number(bottom - top, 2) + "\" fill=\"" + BASELINE_COLOUR + "\" fill-opacity=\"0.25\"/>";
        svg += "<rect class=\"baseline-column\" x=\"" + x + "\" y=\"" + number(top, 2) + "\" width=\"" + number(bar_width, 2) +
               "\" height=\"" + number(height, 2) + "\" fill=\"" + BASELINE_COLOUR + "\" fill-opacity=\"0.6\"/>\n";
        top_line += number(column_x(axis, base, static_cast<double>(c) + 0.5), 2) + "," + number(top, 2) + " ";
    }
    svg += "</g>\n";
    svg +=
        "<polyline class=\"baseline-top\" fill=\"none\" stroke=\"#4d4d4d\" stroke-width=\"1.2\" points=\"" + top_line + "\"/>\n";
    const double base_x = column_x(axis, base, static_cast<double>((baseline.peak_call - 1) >> base.shift) + 0.5);
    const double base_y = panel_y(panel, plot_peak_load(baseline));
    svg += "<circle class=\"baseline-peak\" cx=\"" + number(base_x, 2) + "\" cy=\"" + number(base_y, 2) +
           "\" r=\"7\" fill=\"none\" stroke=\"#555555\" stroke-width=\"2\" stroke-dasharray=\"2,2\"/>\n";
    // The label on a white ground, so that it reads over the baseline's line.
    const bool right_half = base_x > panel.left + panel.width * 0.6;
    const std::string label = "baseline peak " + sci(plot_peak_load(baseline)) + " at call " + std::to_string(baseline.peak_call);
    const double label_width = 7.2 * static_cast<double>(label.size());
    const double label_x = base_x + (right_half ? -12 : 12);
    const double label_y = base_y < panel.top + 40 ? base_y + 34 : base_y - 24;
    svg += "<rect x=\"" + number(right_half ? label_x - label_width - 3 : label_x - 3) + "\" y=\"" + number(label_y - 13) +
           "\" width=\"" + number(label_width + 6) + "\" height=\"18\" fill=\"#ffffff\" fill-opacity=\"0.85\"/>\n";
    add_text(svg, label_x, label_y, label,
             right_half ? " class=\"baseline-peak-label\" text-anchor=\"end\" fill=\"#333333\""
                        : " class=\"baseline-peak-label\" fill=\"#333333\"");
}

// The budgets of the single plot: each different one once (a state's own in its colour).
void add_single_budgets(std::string& svg, const Panel& panel, const Panel& distribution, const PlotData& data) {
    std::vector<double> drawn;
    for (std::size_t lane = 0; lane < PLOT_LANES; ++lane) {
        const double budget = data.budget[lane];
        if (!data.envelope.lane_used[lane] || budget < 0) continue;
        if (std::find(drawn.begin(), drawn.end(), budget) != drawn.end()) continue;
        // A label only where it keeps clear of those drawn.
        bool clear = true;
        for (double other : drawn) clear = clear && std::abs(panel_y(panel, other) - panel_y(panel, budget)) > 16;
        drawn.push_back(budget);
        draw_budget(svg, panel, budget, clear);
        draw_budget(svg, distribution, budget, false);
    }
}

// All states in one plot: each column in the colour of its first call's state, lightly from the
// axis up to its most, solidly from its least to its most (at least two units tall, so that a lone
// call shows), the means, where runs start, and the peak.
double add_single_plot(std::string& svg, const PlotData& data, const PlotData* baseline) {
    const Envelope& envelope = data.envelope;
    double highest = plot_peak_load(data);
    if (baseline != nullptr) highest = std::max(highest, plot_peak_load(*baseline));
    for (std::size_t lane = 0; lane < PLOT_LANES; ++lane) {
        if (envelope.lane_used[lane]) highest = std::max(highest, data.budget[lane]);
    }
    double top = 0;
    double step = 0;
    round_load_axis(highest, 6, top, step);
    const Panel panel{LEFT, TOP, TIMELINE_WIDTH, SINGLE_HEIGHT, top};
    const Panel distribution{DISTRIBUTION_LEFT, TOP, DISTRIBUTION_WIDTH, SINGLE_HEIGHT, top};
    const CallAxis axis = call_axis(data, baseline);
    draw_load_scale(svg, panel, step, true);
    draw_call_scale(svg, panel, axis, envelope);
    draw_percentile_scale(svg, distribution, step, true);
    add_text(svg, DISTRIBUTION_LEFT, TOP - 10, "each state's calls by percentile", " font-weight=\"bold\"");
    if (baseline != nullptr && baseline->envelope.calls > 0) {
        add_single_baseline(svg, panel, axis, *baseline);
        for (std::size_t lane = 0; lane < PLOT_LANES; ++lane) {
            if (baseline->envelope.lane_used[lane]) {
                draw_distribution_curve(svg, distribution, lane_statistics(*baseline, lane), BASELINE_COLOUR, "baseline-curve",
                                        2.5);
            }
        }
    }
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
        const std::size_t lane = plot_state_index(data, envelope.first_state[c]);
        const char* colour = lane_colour(lane);
        const std::string x = number(column_x(axis, envelope, static_cast<double>(c)), 2);
        const double column_top = panel_y(panel, column.max_load);
        const double height = std::max(2.0, panel_y(panel, column.min_load) - column_top);
        svg += "<rect x=\"" + x + "\" y=\"" + number(column_top, 2) + "\" width=\"" + number(bar_width, 2) + "\" height=\"" +
               number(TOP + SINGLE_HEIGHT - column_top, 2) + "\" fill=\"" + colour + "\" fill-opacity=\"0.22\"/>";
        svg += "<rect class=\"column\" x=\"" + x + "\" y=\"" + number(column_top, 2) + "\" width=\"" + number(bar_width, 2) +
               "\" height=\"" + number(height, 2) + "\" fill=\"" + colour + "\"/>\n";
        means += number(column_x(axis, envelope, static_cast<double>(c) + 0.5), 2) + "," +
                 number(panel_y(panel, column.mean_load), 2) + " ";
    }
    svg += "</g>\n";
    svg += "<polyline class=\"mean\" fill=\"none\" stroke=\"#222222\" stroke-width=\"0.8\" stroke-opacity=\"0.7\" points=\"" +
           means + "\"/>\n";
    svg += "<g class=\"runs\" stroke=\"#666666\" stroke-width=\"1\" stroke-dasharray=\"3,3\" stroke-opacity=\"0.7\">\n";
    for (std::size_t c = 1; c < envelope.used; ++c) {
        if (!envelope.run_starts[c]) continue;
        const std::string x = number(column_x(axis, envelope, static_cast<double>(c)), 2);
        add_line(svg, x, x, number(TOP), number(TOP + SINGLE_HEIGHT), " class=\"run-boundary\"");
    }
    svg += "</g>\n";
    for (std::size_t lane = 0; lane < PLOT_LANES; ++lane) {
        if (envelope.lane_used[lane])
            draw_distribution_curve(svg, distribution, lane_statistics(data, lane), lane_colour(lane), "curve", 1.8);
    }
    add_single_budgets(svg, panel, distribution, data);
    draw_above_budget(svg, panel, axis, envelope, PLOT_LANES, data.budget_cycles);
    add_peak(svg, panel, axis, data, true);
    return TOP + SINGLE_HEIGHT + SCALE_ROOM;
}

// The characters of a text that show, its markup left out.
std::size_t shown_length(const std::string& text) {
    std::size_t length = 0;
    bool in_tag = false;
    for (char c : text) {
        if (c == '<' || c == '>') {
            in_tag = c == '<';
            continue;
        }
        length += in_tag ? 0 : 1;
    }
    return length;
}

// A text at most `width` units wide: squeezed to it where its characters (at most 7 units each at
// 13 units) might need more, so that it never runs into what stands beside it.
void add_fitted_text(std::string& svg, double x, double y, const std::string& text, double width, const char* extra) {
    std::string attributes = extra;
    if (7.0 * static_cast<double>(shown_length(text)) > width) {
        attributes += " textLength=\"" + number(width, 0) + "\" lengthAdjust=\"spacingAndGlyphs\"";
    }
    add_text(svg, x, y, text, attributes.c_str());
}

// One line over a lane: its state, calls and figures on the left; over its distribution, the
// baseline's mean and where the lane's axis is cut.
void add_lane_title(std::string& svg, double y, const LaneView& view, const PlotData& data, const PlotData* baseline, bool cut,
                    double axis_top) {
    svg += "<g class=\"lane-title\"><rect x=\"" + number(LEFT) + "\" y=\"" + number(y - 11) +
           "\" width=\"14\" height=\"14\" fill=\"" + view.colour + "\"/>";
    std::string text =
        "<tspan font-weight=\"bold\">" + (view.label == "others" ? std::string("others") : "state " + view.label) + "</tspan>";
    if (has_lane(view.log_lane)) {
        const StateStatistics& row = lane_statistics(data, view.log_lane);
        const StateFigures figures = state_figures(row);
        text += ": " + grouped(figures.calls) + " calls in " + grouped(figures.runs) + (figures.runs == 1 ? " run" : " runs") +
                ", mean " + sci(figures.mean) + ", p99 " + sci(static_cast<double>(figures.p99)) + ", peak " +
                sci(static_cast<double>(figures.max)) + " at call " + grouped(figures.max_call);
        if (data.budget[view.log_lane] >= 0) {
            text += ", <tspan fill=\"#C00000\">" + grouped(data.calls_above[view.log_lane]) + " above the budget</tspan>";
        }
    } else {
        text += ": no calls in this log";
    }
    add_fitted_text(svg, LEFT + 20, y, text, DISTRIBUTION_LEFT - 30 - (LEFT + 20), "");
    std::string aside;
    if (baseline != nullptr && has_lane(view.baseline_lane))
        aside = "baseline mean " + sci(state_mean_load(lane_statistics(*baseline, view.baseline_lane)));
    if (cut) aside += (aside.empty() ? "" : "; ") + std::string("axis cut at ") + scale_label(axis_top);
    if (!aside.empty()) {
        add_fitted_text(svg, DISTRIBUTION_LEFT + DISTRIBUTION_WIDTH, y, aside, DISTRIBUTION_WIDTH,
                        " class=\"lane-aside\" text-anchor=\"end\" fill=\"#555555\"");
    }
    svg += "</g>\n";
}

// A lane per state: each with its envelope (the baseline's grey behind), its load axis, its
// distribution beside it and its budget.
double add_lanes(std::string& svg, const PlotData& data, const PlotData* baseline) {
    const CallAxis axis = call_axis(data, baseline);
    const std::vector<LaneView> views = lane_views(data, baseline);
    double y = TOP;
    for (std::size_t i = 0; i < views.size(); ++i) {
        const LaneView& view = views[i];
        const double budget = has_lane(view.log_lane) ? data.budget[view.log_lane] : -1.0;
        bool cut = false;
        double highest = 0;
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
        round_load_axis(highest, 3, top, step);
        const Panel panel{LEFT, y, TIMELINE_WIDTH, LANE_HEIGHT, top};
        const Panel distribution{DISTRIBUTION_LEFT, y, DISTRIBUTION_WIDTH, LANE_HEIGHT, top};
        add_lane_title(svg, y - 12, view, data, baseline, cut, top);
        svg += "<g class=\"lane\">\n";
        draw_load_scale(svg, panel, step, true);
        draw_percentile_scale(svg, distribution, step, i + 1 == views.size());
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
            if (plot_state_index(data, data.peak_state) == view.log_lane) add_peak(svg, panel, axis, data, false);
        }
        svg += "</g>\n";
        if (i + 1 == views.size()) draw_call_scale(svg, panel, axis, data.envelope);
        y += LANE_HEIGHT + LANE_GAP;
    }
    add_text(svg, DISTRIBUTION_LEFT, TOP - 34, "each state's calls by percentile", " font-weight=\"bold\"");
    return y - LANE_GAP + SCALE_ROOM;
}

// The legend: every state with its calls, runs and figures over the whole log.
double add_legend(std::string& svg, double y, const PlotData& data) {
    const bool budgets = !data.gates.empty();
    svg += "<g class=\"legend\">\n";
    const double columns_x[] = {LEFT + 22,  LEFT + 200, LEFT + 290, LEFT + 380, LEFT + 470,
                                LEFT + 560, LEFT + 650, LEFT + 740, LEFT + 880};
    const std::size_t cells = budgets ? 9 : 8;
    auto row = [&](double row_y, const std::vector<std::string>& texts, bool bold) {
        for (std::size_t k = 0; k < cells; ++k) {
            std::string extra = bold ? " font-weight=\"bold\"" : "";
            if (k > 0) extra += " text-anchor=\"end\"";
            add_text(svg, columns_x[k], row_y, texts[k], extra.c_str());
        }
    };
    row(y, {"state", "calls", "runs", "mean", "p50", "p99", "p99.9", "peak", "above budget"}, true);
    y += ROW_HEIGHT;
    for (std::size_t lane = 0; lane < PLOT_LANES; ++lane) {
        if (!data.envelope.lane_used[lane]) continue;
        const StateStatistics& row_data = lane_statistics(data, lane);
        const StateFigures figures = state_figures(row_data);
        svg += "<g class=\"legend-entry\"><rect x=\"" + number(LEFT) + "\" y=\"" + number(y - 11) +
               "\" width=\"14\" height=\"14\" fill=\"" + lane_colour(lane) + "\"/>";
        row(y,
            {lane == OTHERS_LANE ? std::string("others") : hex_state(row_data.state), std::to_string(figures.calls),
             std::to_string(figures.runs), sci(figures.mean), sci(static_cast<double>(figures.p50)),
             sci(static_cast<double>(figures.p99)), sci(static_cast<double>(figures.p999)), sci(static_cast<double>(figures.max)),
             data.budget[lane] < 0 ? std::string("-") : std::to_string(data.calls_above[lane])},
            false);
        svg += "</g>\n";
        y += ROW_HEIGHT;
    }
    svg += "</g>\n";
    return y;
}

// The comparison table in place of the legend: per state the log's calls, mean and peak, the
// baseline's, and the change of the mean and of the peak, green where the load went down and red
// where it went up.
double add_comparison_table(std::string& svg, double y, const PlotData& data, const PlotData& baseline) {
    svg += "<g class=\"comparison\">\n";
    const double columns_x[] = {LEFT + 22,  LEFT + 140, LEFT + 222, LEFT + 304, LEFT + 400,
                                LEFT + 482, LEFT + 564, LEFT + 680, LEFT + 790};
    add_text(svg, columns_x[3], y, "log", " font-weight=\"bold\" text-anchor=\"end\"");
    add_text(svg, columns_x[6], y, "baseline", " font-weight=\"bold\" text-anchor=\"end\" fill=\"#555555\"");
    add_text(svg, columns_x[8], y, "change", " font-weight=\"bold\" text-anchor=\"end\"");
    y += 18;
    const std::string header[] = {"state", "calls", "mean", "peak", "calls", "mean", "peak", "mean", "peak"};
    for (std::size_t k = 0; k < std::size(header); ++k) {
        add_text(svg, columns_x[k], y, header[k], k == 0 ? " font-weight=\"bold\"" : " font-weight=\"bold\" text-anchor=\"end\"");
    }
    y += ROW_HEIGHT;
    auto change_cell = [&](double x, double log, double base) {
        const std::string text = percent_change(log, base);
        const char* colour = log < base ? BETTER_COLOUR : log > base ? WORSE_COLOUR : "#333333";
        add_text(svg, x, y, text, (std::string(" class=\"change\" text-anchor=\"end\" fill=\"") + colour + "\"").c_str());
    };
    for (const ComparisonRow& row : compare_states(data, baseline)) {
        const std::size_t index = row.label == "others" ? PLOT_STATES : plot_state_index(data, row.log ? row.log->state : 0);
        const char* colour = row.log == nullptr ? "#ffffff" : lane_colour(index);
        svg += "<g class=\"comparison-row\"><rect x=\"" + number(LEFT) + "\" y=\"" + number(y - 11) +
               "\" width=\"14\" height=\"14\" fill=\"" + colour + "\" stroke=\"#999999\" stroke-width=\"0.5\"/>";
        add_text(svg, columns_x[0], y, row.label);
        std::size_t k = 1;
        for (const StateStatistics* totals : {row.log, row.baseline}) {
            const char* fill = totals == row.log ? "" : " fill=\"#555555\"";
            const std::string cells[] = {totals ? std::to_string(totals->calls) : "-",
                                         totals ? sci(state_mean_load(*totals)) : "-",
                                         totals ? sci(state_peak_load(*totals)) : "-"};
            for (const std::string& cell : cells) {
                add_text(svg, columns_x[k++], y, cell, (std::string(" text-anchor=\"end\"") + fill).c_str());
            }
        }
        if (row.log != nullptr && row.baseline != nullptr) {
            change_cell(columns_x[7], state_mean_load(*row.log), state_mean_load(*row.baseline));
            change_cell(columns_x[8], state_peak_load(*row.log), state_peak_load(*row.baseline));
        } else {
            add_text(svg, columns_x[7], y, "-", " class=\"change\" text-anchor=\"end\"");
            add_text(svg, columns_x[8], y, "-", " class=\"change\" text-anchor=\"end\"");
        }
        svg += "</g>\n";
        y += ROW_HEIGHT;
    }
    add_text(svg, LEFT, y + 4, "change: (log \xe2\x88\x92 baseline) / baseline; green is less load, red more",
             " fill=\"#555555\"");
    svg += "</g>\n";
    return y + ROW_HEIGHT;
}

// What the picture shows and why: one plot or lanes, and how many calls a column holds.
std::string layout_text(const PlotData& data, bool lanes) {
    const Envelope& envelope = data.envelope;
    std::string text = lanes ? "a lane per state: " + grouped(data.runs) + " runs in " + grouped(envelope.used) +
                                   " columns are too short to follow in one plot"
                             : "all states in one plot, each run in its state's colour";
    if (envelope.calls > 0 && envelope.shift > 0) {
        text +=
            "; each column " + grouped(std::uint64_t{1} << envelope.shift) + " calls: least to most, a line through the means";
    }
    return text;
}

}  // namespace

std::string render_svg(const PlotData& data, std::string_view file_name, const PlotData* baseline,
                       std::string_view baseline_name) {
    const bool lanes = plot_wants_lanes(data) || (baseline != nullptr && plot_wants_lanes(*baseline));
    std::string body;
    body.reserve(std::size_t{256} * 1024);
    std::string title = xml_text(file_name) + ": " + counts_text(data);
    if (baseline != nullptr) title += "; baseline " + xml_text(baseline_name) + ": " + counts_text(*baseline);
    body += "<title>" + title + "</title>\n";
    add_text(body, LEFT, 32, title, " class=\"title\" font-size=\"18\" font-weight=\"bold\"");
    add_text(body, LEFT, 52,
             baseline != nullptr ? "load per call in cycles per second (cycles \xc3\x97 400): the log in its states' colours, "
                                   "the baseline grey behind it"
                                 : "load per call in cycles per second (cycles \xc3\x97 400), over the calls of the log",
             " fill=\"#555555\"");
    add_text(body, LEFT, 70, layout_text(data, lanes), " class=\"layout\" fill=\"#555555\"");
    double y = lanes ? add_lanes(body, data, baseline) : add_single_plot(body, data, baseline);
    y += 16;
    y = baseline != nullptr ? add_comparison_table(body, y, data, *baseline) : add_legend(body, y, data);
    const std::string height = number(y + 10, 0);
    const std::string width = number(TOTAL_WIDTH, 0);
    std::string svg;
    svg.reserve(body.size() + 512);
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The picture's own size, and a narrower window scales it down whole (height with width).
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height + "\" viewBox=\"0 0 " + width +
           " " + height + "\" style=\"max-width:100%;height:auto\" font-family=\"sans-serif\" font-size=\"13\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    svg += body;
    svg += "</svg>\n";
    return svg;
}

}  // namespace cycalc
