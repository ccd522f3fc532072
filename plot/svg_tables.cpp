// Drawing the legend and the comparison table.
#include "plot/svg_tables.h"

#include <iterator>
#include <string>
#include <vector>

#include "plot/comparison.h"
#include "plot/svg_layout.h"
#include "plot/svg_text.h"
#include "report/number_fields.h"

namespace cycalc {

// The legend: every state with its calls, runs and figures over the whole log.
double add_legend(std::string& svg, double y, const PlotData& data) {
    // A ninth column, "above budget", is written only when the log has gates.
    const bool budgets = !data.gates.empty();
    svg += "<g class=\"legend\">\n";
    // Column 0 is left-aligned just right of the 14-unit colour square. The other columns are
    // right-aligned at these x values.
    const double columns_x[] = {LEFT + 22,  LEFT + 200, LEFT + 290, LEFT + 380, LEFT + 470,
                                LEFT + 560, LEFT + 650, LEFT + 740, LEFT + 880};
    const std::size_t cells = budgets ? 9 : 8;
    // Writes the first `cells` texts of a row. Every call passes nine texts, so the ninth can be
    // dropped without reading past the end.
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
        // The 14-unit colour square runs from 11 units above the text's baseline to 3 below it.
        svg += "<g class=\"legend-entry\"><rect x=\"" + number(LEFT) + "\" y=\"" + number(y - 11) +
               "\" width=\"14\" height=\"14\" fill=\"" + lane_colour(lane) + "\"/>";
        row(y,
            {lane == OTHERS_LANE ? std::string("others") : hex_field_text(row_data.state), std::to_string(figures.calls),
             std::to_string(figures.runs), sci_text(figures.mean), sci_text(static_cast<double>(figures.p50)),
             sci_text(static_cast<double>(figures.p99)), sci_text(static_cast<double>(figures.p999)),
             sci_text(static_cast<double>(figures.max)),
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
    // The group headings sit over the last column of each group (3, 6 and 8), since those columns
    // are right-aligned.
    add_text(svg, columns_x[3], y, "log", " font-weight=\"bold\" text-anchor=\"end\"");
    add_text(svg, columns_x[6], y, "baseline", " font-weight=\"bold\" text-anchor=\"end\" fill=\"#555555\"");
    add_text(svg, columns_x[8], y, "change", " font-weight=\"bold\" text-anchor=\"end\"");
    y += 18;
    const std::string header[] = {"state", "calls", "mean", "peak", "calls", "mean", "peak", "mean", "peak"};
    for (std::size_t k = 0; k < std::size(header); ++k) {
        add_text(svg, columns_x[k], y, header[k], k == 0 ? " font-weight=\"bold\"" : " font-weight=\"bold\" text-anchor=\"end\"");
    }
    y += ROW_HEIGHT;
    // Captures y by reference, so it writes on the current row. Less load is green and more is
    // red: a mean of 90 against 100 is green.
    auto change_cell = [&](double x, double log, double base) {
        const std::string text = percent_change(log, base);
        const char* colour = log < base ? BETTER_COLOUR : log > base ? WORSE_COLOUR : "#333333";
        add_text(svg, x, y, text, (std::string(" class=\"change\" text-anchor=\"end\" fill=\"") + colour + "\"").c_str());
    };
    for (const ComparisonRow& row : compare_states(data, baseline)) {
        // The "others" row gets PLOT_STATES, which lane_colour turns grey. The other rows use
        // their state's place in the palette.
        const std::size_t index = row.label == "others" ? PLOT_STATES : plot_state_index(data, row.log ? row.log->state : 0);
        // A state missing from the log gets a white square.
        const char* colour = row.log == nullptr ? "#ffffff" : lane_colour(index);
        svg += "<g class=\"comparison-row\"><rect x=\"" + number(LEFT) + "\" y=\"" + number(y - 11) +
               "\" width=\"14\" height=\"14\" fill=\"" + colour + "\" stroke=\"#999999\" stroke-width=\"0.5\"/>";
        add_text(svg, columns_x[0], y, row.label);
        std::size_t k = 1;
        // The log's three cells fill columns 1 to 3, then the baseline's fill 4 to 6 in grey, with
        // k running on between them. A missing side shows "-".
        for (const StateStatistics* totals : {row.log, row.baseline}) {
            const char* fill = totals == row.log ? "" : " fill=\"#555555\"";
            const std::string cells[] = {totals ? std::to_string(totals->calls) : "-",
                                         totals ? sci_text(state_mean_load(*totals)) : "-",
                                         totals ? sci_text(state_peak_load(*totals)) : "-"};
            for (const std::string& cell : cells) {
                add_text(svg, columns_x[k++], y, cell, (std::string(" text-anchor=\"end\"") + fill).c_str());
            }
        }
        // A change is computed only when the state appears in both logs.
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

}  // namespace cycalc
