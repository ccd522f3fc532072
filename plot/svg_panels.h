// The panels of the plot: a timeline of loads over the calls (all states in one, or one state's
// lane), the distribution beside it, their scales and the budget line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "plot/envelope.h"
#include "plot/plot_data.h"
#include "report/state_statistics.h"

namespace cycalc {

// A rectangle of the picture with a load axis from 0 at its bottom to `load_top` at its top.
struct Panel {
    double left;
    double top;
    double width;
    double height;
    double load_top;
};

// The y of a load, held inside the panel (a load above its top is drawn at the top).
double panel_y(const Panel& panel, double load);

// The call axis that the timelines share: `calls` calls over `width` from `left`.
struct CallAxis {
    double left;
    double width;
    double calls;
};

// The x of a column's left edge (a fraction of a column gives a point within it).
double column_x(const CallAxis& axis, const Envelope& envelope, double column);

// A round top for a load axis over `highest` and the step of its `most` grid lines:
//   (2.4e7, 6) -> top 2.5e7, step 5e6
void round_load_axis(double highest, int most, double& top, double& step);

// What a lane's load axis must show: its most load, or where spikes rise far above the rest (the
// most load above three times the 99th percentile) 1.5 times that percentile, the taller columns
// cut at the top, so that the usual load fills the lane; never less than the budget (negative:
// none). `cut` tells which.
//   calls 1e6 (x995) and 1.2e7 (x5): 1.5e6, cut     calls 1e6 and 2.9e6: 2.9e6, not cut
double lane_highest(const StateStatistics& row, double budget, bool& cut);

// The panel's frame, and grid lines at every `step` of load with their labels on the left when
// `labels`.
void draw_load_scale(std::string& svg, const Panel& panel, double step, bool labels);

// The call numbers under a panel at round steps, and the axis name.
void draw_call_scale(std::string& svg, const Panel& panel, const CallAxis& axis, const Envelope& envelope);

// One lane's columns: lightly from the axis up to each column's most, solidly from its least to
// its most, a line through the means, and a dark tick on top of a column cut by the axis.
// `kind` names the drawing's class: "lane-envelope", or "baseline-lane" for the grey one behind.
void draw_lane(std::string& svg, const Panel& panel, const CallAxis& axis, const Envelope& envelope, std::size_t lane,
               const char* colour, const char* kind);

// A dashed line across the panel at the budget, with its label at the right end when `label`.
void draw_budget(std::string& svg, const Panel& panel, double budget, bool label);

// A red mark above every column of the lane (or of any lane: `lane` == PLOT_LANES) with a call
// above its budget (`budget_cycles` per lane).
void draw_above_budget(std::string& svg, const Panel& panel, const CallAxis& axis, const Envelope& envelope, std::size_t lane,
                       const std::uint32_t* budget_cycles);

// The highest call of the log circled in the panel, and when `label` its load, call and state
// beside it.
void draw_peak(std::string& svg, const Panel& panel, const CallAxis& axis, const PlotData& data, bool label);

// A distribution curve in the panel: load against the stretched percentile axis.
void draw_distribution_curve(std::string& svg, const Panel& panel, const StateStatistics& row, const char* colour,
                             const char* kind, double width);

// The distribution panel's frame, its percentile grid and, when `labels`, the percentiles under it.
void draw_percentile_scale(std::string& svg, const Panel& panel, double step, bool labels);

}  // namespace cycalc
