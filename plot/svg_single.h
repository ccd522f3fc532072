// The plot of all states in one: every column in its first call's state's colour, with all the
// states' distributions in one panel beside it.
#pragma once

#include <string>

#include "plot/plot_data.h"

namespace cycalc {

// Draws the plot (the baseline grey behind when there is one); returns where the part below may start.
double add_single_plot(std::string& svg, const PlotData& data, const PlotData* baseline);

}  // namespace cycalc
