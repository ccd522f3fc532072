// The plot of a lane per state: each with its timeline, its own load axis and its distribution.
#pragma once

#include <string>

#include "plot/plot_data.h"

namespace cycalc {

// Draws the lanes (each state's baseline grey behind it when there is one); returns where the part
// below may start.
double add_lanes(std::string& svg, const PlotData& data, const PlotData* baseline);

}  // namespace cycalc
