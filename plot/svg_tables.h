// The tables under the plot: the legend of a log, or the comparison of a log with its baseline.
#pragma once

#include <string>

#include "plot/plot_data.h"

namespace cycalc {

// Each returns where the part below it may start; `y` is the table's first line.
double add_legend(std::string& svg, double y, const PlotData& data);
double add_comparison_table(std::string& svg, double y, const PlotData& data, const PlotData& baseline);

}  // namespace cycalc
