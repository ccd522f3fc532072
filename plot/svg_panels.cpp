// Drawing the plot's panels: scales, lanes, budgets and distributions.
#include "plot/svg_panels.h"

#include <algorithm>
#include <cmath>

#include "plot/distribution.h"
#include "plot/svg_text.h"
#include "report/number_fields.h"
#include "report/mips.h"

namespace cycalc {

namespace {

// The number of samples of the distribution curve, evenly spread from position 0 to
// DISTRIBUTION_NINES.
constexpr std::size_t CURVE_POINTS = 161;

// Positions are counted in nines: each whole nine takes an equal share of the width, and position
// DISTRIBUTION_NINES lands on the right edge.
double percentile_x(const Panel& panel, double position) { return panel.left + position / DISTRIBUTION_NINES * panel.width; }

// Calls `mark(first, last)` for every stretch of neighbouring columns that `wanted` picks.
template <typename Wanted, typename Mark>
void for_each_stretch(std::size_t used, Wanted&& wanted, Mark&& mark) {
    // Each stretch is half-open, [first, c). `c` moves forward in both branches, so the loop
    // always ends.
    for (std::size_t c = 0; c < used;) {
        if (!wanted(c)) {
            ++c;
            continue;
        }
        const std::size_t first = c;
        while (c < used && wanted(c)) ++c;
        mark(first, c);
    }
}

}  // namespace

double panel_y(const Panel& panel, double load) {
    // Load 0 maps to the bottom and load_top to the top. With top 100, height 112 and load_top
    // 2e6, a load of 1e6 gives 156. Anything outside the range is clamped to the frame.
    const double y = panel.top + panel.height - load / panel.load_top * panel.height;
    return std::clamp(y, panel.top, panel.top + panel.height);
}

double column_x(const CallAxis& axis, const Envelope& envelope, double column) {
    // A column holds 2^shift calls. With shift 2, column 10, 1000 calls on the axis, width 1000
    // and left 90, the result is 90 + 40/1000·1000 = 130.
    return axis.left + column * static_cast<double>(std::uint64_t{1} << envelope.shift) / axis.calls * axis.width;
}

void round_load_axis(double highest, int most, double& top, double& step) {
    // A zero or negative highest is treated as 1, so the step is never taken over zero and
    // load_top stays positive for panel_y's division.
    const double value = highest > 0 ? highest : 1.0;
    step = nice_step(value, most);
    // The top is the first multiple of the step at or above the value: 2.4e7 with step 5e6 gives
    // ceil(4.8)·5e6 = 2.5e7.
    top = std::ceil(value / step) * step;
}

double lane_highest(const StateStatistics& row, double budget, bool& cut) {
    const StateFigures figures = state_figures(row);
    const auto most = static_cast<double>(figures.max);
    const auto p99 = static_cast<double>(figures.p99);
    // The axis is cut only when there are calls, p99 is positive and the peak exceeds three times
    // p99. For p99 1e6 and peak 1.2e7, 12 > 3, so the height becomes 1.5e6.
    cut = row.calls > 0 && most > 3 * p99 && p99 > 0;
    const double highest = cut ? 1.5 * p99 : most;
    if (budget > highest) {
        // When the budget sets the height, cut holds only if the peak is still above the budget;
        // otherwise the peak fits under the budget-height axis.
        cut = cut && budget < most;
        return budget;
    }
    return highest;
}

void draw_load_scale(std::string& svg, const Panel& panel, double step, bool labels) {
    // Rounding absorbs floating-point error in the division, for example 2.5e7/5e6 counting as 5
    // ticks.
    const auto ticks = static_cast<int>(std::lround(panel.load_top / step));
    svg += "<g class=\"grid\" stroke=\"#dddddd\" stroke-width=\"1\">\n";
    // Only the inner lines are drawn here; the frame drawn below already marks 0 and the top.
    for (int tick = 1; tick < ticks; ++tick) {
        const std::string y = number(panel_y(panel, tick * step));
        add_line(svg, number(panel.left), number(panel.left + panel.width), y, y);
    }
    svg += "</g>\n";
    if (labels) {
        svg += "<g class=\"y-scale\" text-anchor=\"end\" fill=\"#333333\">\n";
        // Labels run from 0 through the top, one more than the grid lines.
        for (int tick = 0; tick <= ticks; ++tick)
            add_text(svg, panel.left - 8, panel_y(panel, tick * step) + 4, scale_label(tick * step));
        svg += "</g>\n";
    }
    svg += "<rect x=\"" + number(panel.left) + "\" y=\"" + number(panel.top) + "\" width=\"" + number(panel.width) +
           "\" height=\"" + number(panel.height) + "\" fill=\"none\" stroke=\"#333333\"/>\n";
}

void draw_call_scale(std::string& svg, const Panel& panel, const CallAxis& axis, const Envelope& envelope) {
    const double bottom = panel.top + panel.height;
    svg += "<g class=\"x-scale\" text-anchor=\"middle\" fill=\"#333333\">\n";
    if (axis.calls > 0) {
        const double calls_per_column = static_cast<double>(std::uint64_t{1} << envelope.shift);
        const double step = nice_step(axis.calls, 10);
        const auto ticks = static_cast<int>(std::floor(axis.calls / step));
        for (int tick = 1; tick <= ticks; ++tick) {
            const double call = tick * step;
            // Call numbers start at 1. Converting (call − 0.5) calls to columns puts the tick at
            // the middle of that call's slot on the axis.
            const double x = column_x(axis, envelope, (call - 0.5) / calls_per_column);
            add_line(svg, number(x), number(x), number(bottom), number(bottom + 5), " stroke=\"#333333\"");
            add_text(svg, x, bottom + 20, grouped(static_cast<std::uint64_t>(call)));
        }
    }
    add_text(svg, axis.left + axis.width / 2, bottom + 42, "call number in the log");
    svg += "</g>\n";
}

void draw_lane(std::string& svg, const Panel& panel, const CallAxis& axis, const Envelope& envelope, std::size_t lane,
               const char* colour, const char* kind) {
    // An unused lane draws nothing at all, not even its group element.
    if (!envelope.lane_used[lane]) return;
    const LaneColumn* columns = envelope.lanes[lane].columns;
    const double bottom = panel.top + panel.height;
    // Empty columns split the paths into separate stretches, so gaps in the log stay blank instead
    // of being bridged.
    auto has_calls = [&](std::size_t c) { return columns[c].calls > 0; };
    auto x = [&](std::size_t c) { return number(column_x(axis, envelope, static_cast<double>(c))); };
    auto top_of = [&](std::size_t c) { return number(panel_y(panel, exact_mips(columns[c].max_cycles))); };
    auto low_of = [&](std::size_t c) { return number(panel_y(panel, exact_mips(columns[c].min_cycles))); };
    // Steps along the columns' tops (and back along their bottoms): H and V keep the path short.
    std::string area;
    std::string band;
    std::string means;
    for_each_stretch(envelope.used, has_calls, [&](std::size_t first, std::size_t last) {
        area += "M" + x(first) + " " + number(bottom);
        // The area rises from the bottom to each column's top and drops back at the stretch's end.
        // The band runs along the tops from left to right, then back along the bottoms, closing a
        // min-to-max polygon.
        band += "M" + x(first) + " " + top_of(first);
        for (std::size_t c = first; c < last; ++c) {
            area += "V" + top_of(c) + "H" + x(c + 1);
            band += "V" + top_of(c) + "H" + x(c + 1);
        }
        area += "V" + number(bottom) + "Z";
        // `c-- > first` walks from last−1 down to first without wrapping the unsigned index when
        // first is 0.
        for (std::size_t c = last; c-- > first;) band += "V" + low_of(c) + "H" + x(c);
        band += "Z";
        means += "M";
        // The mean line joins the column centres (+0.5) with L segments, starting afresh in each
        // stretch.
        for (std::size_t c = first; c < last; ++c) {
            if (c > first) means += "L";
            means += number(column_x(axis, envelope, static_cast<double>(c) + 0.5)) + " " +
                     number(panel_y(panel, lane_column(columns[c]).mean_load));
        }
    });
    // The kind text alone decides the baseline's opacities and whether the mean line is left out.
    const bool baseline = std::string_view(kind) == "baseline-lane";
    svg += "<g class=\"" + std::string(kind) + "\">\n";
    svg += "<path d=\"" + area + "\" fill=\"" + colour + "\" fill-opacity=\"" + (baseline ? "0.25" : "0.22") + "\"/>\n";
    svg += "<path class=\"" + std::string(kind) + "-band\" d=\"" + band + "\" fill=\"" + colour + "\" fill-opacity=\"" +
           (baseline ? "0.6" : "1") + "\" stroke=\"" + colour + "\" stroke-width=\"0.8\" stroke-linejoin=\"bevel\"/>\n";
    if (!baseline) {
        svg += "<path class=\"mean\" d=\"" + means +
               "\" fill=\"none\" stroke=\"#222222\" stroke-width=\"0.8\" stroke-opacity=\"0.7\"/>\n";
    }
    // Columns taller than the axis: a dark tick on the frame above them.
    const double top_load = panel.load_top;
    // panel_y clamps these columns flat at the top, so they need their own mark to show they were
    // cut.
    auto cut = [&](std::size_t c) { return columns[c].calls > 0 && exact_mips(columns[c].max_cycles) > top_load; };
    for_each_stretch(envelope.used, cut, [&](std::size_t first, std::size_t last) {
        const double left = column_x(axis, envelope, static_cast<double>(first));
        // A minimum width of 2 keeps a one-column stretch visible when columns are narrower than a
        // unit.
        const double width = std::max(2.0, column_x(axis, envelope, static_cast<double>(last)) - left);
        svg += "<rect class=\"cut\" x=\"" + number(left) + "\" y=\"" + number(panel.top) + "\" width=\"" + number(width) +
               "\" height=\"4\" fill=\"" + (baseline ? "#777777" : "#222222") + "\"/>\n";
    });
    svg += "</g>\n";
}

void draw_budget(std::string& svg, const Panel& panel, double budget, bool label) {
    // A negative budget means none, so nothing is drawn.
    if (budget < 0) return;
    const std::string y = number(panel_y(panel, budget));
    add_line(svg, number(panel.left), number(panel.left + panel.width), y, y,
             " class=\"budget\" stroke=\"#C00000\" stroke-width=\"1.5\" stroke-dasharray=\"8,4\"");
    if (label) {
        // Under the line where it runs along the top, so that the label stays in the panel.
        const double line_y = panel_y(panel, budget);
        // When the line lies within 16 units of the panel's top, the label goes below it instead
        // of above.
        add_text(svg, panel.left + panel.width - 6, line_y - panel.top < 16 ? line_y + 14 : line_y - 5,
                 "budget " + sci_text(budget),
                 " class=\"budget-label\" text-anchor=\"end\" fill=\"#C00000\" stroke=\"#ffffff\" stroke-width=\"3\" "
                 "paint-order=\"stroke\"");
    }
}

void draw_above_budget(std::string& svg, const Panel& panel, const CallAxis& axis, const Envelope& envelope, std::size_t lane,
                       const std::uint32_t* budget_cycles) {
    auto above = [&](std::size_t c) {
        // Passing PLOT_LANES scans lanes 0 to PLOT_LANES−1; any other value checks only that lane.
        // The comparison is made in raw cycles against that lane's budget.
        for (std::size_t l = lane == PLOT_LANES ? 0 : lane; l < (lane == PLOT_LANES ? PLOT_LANES : lane + 1); ++l) {
            const LaneColumn& column = envelope.lanes[l].columns[c];
            if (envelope.lane_used[l] && column.calls > 0 && column.max_cycles > budget_cycles[l]) return true;
        }
        return false;
    };
    for_each_stretch(envelope.used, above, [&](std::size_t first, std::size_t last) {
        const double left = column_x(axis, envelope, static_cast<double>(first));
        const double width = std::max(2.0, column_x(axis, envelope, static_cast<double>(last)) - left);
        // The mark sits 7 to 2 units above the frame, in the space between the title and the
        // panel.
        svg += "<rect class=\"above-budget\" x=\"" + number(left) + "\" y=\"" + number(panel.top - 7) + "\" width=\"" +
               number(width) + "\" height=\"5\" fill=\"" + BUDGET_COLOUR + "\"/>\n";
    });
}

void draw_percentile_scale(std::string& svg, const Panel& panel, double step, bool labels) {
    // The frame and horizontal grid are reused without load labels, since the timeline beside it
    // already carries them.
    draw_load_scale(svg, panel, step, false);
    svg += "<g class=\"percentile-grid\" stroke=\"#dddddd\" stroke-width=\"1\">\n";
    // Vertical lines sit only at the inner whole nines; the frame supplies both edges.
    for (int nines = 1; nines < static_cast<int>(DISTRIBUTION_NINES); ++nines) {
        const std::string x = number(percentile_x(panel, nines));
        add_line(svg, x, x, number(panel.top), number(panel.top + panel.height));
    }
    svg += "</g>\n";
    if (!labels) return;
    const double bottom = panel.top + panel.height;
    svg += "<g class=\"p-scale\" text-anchor=\"middle\" fill=\"#333333\">\n";
    // There are five names, indexed 0 to DISTRIBUTION_NINES, so the loop stays within the array
    // only while DISTRIBUTION_NINES is at most 4.
    const char* names[] = {"0", "90", "99", "99.9", "99.99"};
    for (int nines = 0; nines <= static_cast<int>(DISTRIBUTION_NINES); ++nines) {
        add_text(svg, percentile_x(panel, nines), bottom + 20, names[nines]);
    }
    add_text(svg, panel.left + panel.width / 2, bottom + 42, "percentile of the calls (%)");
    svg += "</g>\n";
}

void draw_distribution_curve(std::string& svg, const Panel& panel, const StateStatistics& row, const char* colour,
                             const char* kind, double width) {
    // A state with no calls has no distribution to draw.
    if (row.calls == 0) return;
    double loads[CURVE_POINTS];
    distribution_curve(row, CURVE_POINTS, loads);
    svg += "<polyline class=\"" + std::string(kind) + "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"" +
           number(width) + "\" points=\"";
    for (std::size_t i = 0; i < CURVE_POINTS; ++i) {
        // Sample i sits at i·DISTRIBUTION_NINES/(CURVE_POINTS−1), so the first point is at 0 and
        // the last at the right edge.
        const double position = DISTRIBUTION_NINES * static_cast<double>(i) / static_cast<double>(CURVE_POINTS - 1);
        svg += number(percentile_x(panel, position)) + "," + number(panel_y(panel, loads[i])) + " ";
    }
    svg += "\"/>\n";
}

void draw_peak(std::string& svg, const Panel& panel, const CallAxis& axis, const PlotData& data, bool label) {
    const Envelope& envelope = data.envelope;
    // peak_call counts from 1, so subtracting 1 before the shift finds its column (shift 3, call
    // 17 → 16>>3 = 2), and +0.5 centres it.
    const double peak_x = column_x(axis, envelope, static_cast<double>((data.peak_call - 1) >> envelope.shift) + 0.5);
    const double peak_y = panel_y(panel, plot_peak_load(data));
    svg += "<circle class=\"peak\" cx=\"" + number(peak_x, 2) + "\" cy=\"" + number(peak_y, 2) +
           "\" r=\"5\" fill=\"none\" stroke=\"#C00000\" stroke-width=\"2\"/>\n";
    if (!label) return;
    // A peak in the right 40% gets its label to the left, anchored at its end, so the text stays
    // inside the panel.
    const bool right_half = peak_x > panel.left + panel.width * 0.6;
    add_text(
        svg, peak_x + (right_half ? -10 : 10), peak_y < panel.top + 20 ? peak_y + 18 : peak_y - 8,
        "peak " + sci_text(plot_peak_load(data)) + " at call " + std::to_string(data.peak_call) + " (state " +
            hex_field_text(data.peak_state) + ")",
        right_half ? " class=\"peak-label\" text-anchor=\"end\" fill=\"#C00000\"" : " class=\"peak-label\" fill=\"#C00000\"");
}

}  // namespace cycalc
