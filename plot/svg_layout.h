// Where the parts of the plot's picture stand, in the picture's own units.
#pragma once

#include <algorithm>

#include "plot/plot_data.h"
#include "plot/svg_panels.h"

namespace cycalc {

// The picture is TOTAL_WIDTH wide and scales down to a narrower window: the timeline's columns,
// one unit each at most, then the distribution beside it.
inline constexpr double TOTAL_WIDTH = 1520;
inline constexpr double LEFT = 90;
inline constexpr double TIMELINE_WIDTH = static_cast<double>(PLOT_COLUMNS);
inline constexpr double DISTRIBUTION_LEFT = LEFT + TIMELINE_WIDTH + 46;
inline constexpr double DISTRIBUTION_WIDTH = 300;
inline constexpr double TOP = 100;
inline constexpr double SINGLE_HEIGHT = 440;
inline constexpr double LANE_HEIGHT = 112;
inline constexpr double LANE_GAP = 44;    // room for the next lane's title
inline constexpr double SCALE_ROOM = 70;  // the scales' numbers and names under the last panel
inline constexpr double ROW_HEIGHT = 22;  // a row of the legend or the table

// The call axis: with a baseline both logs share one as long as the longer of them; alone the
// columns fill the width.
inline CallAxis call_axis(const PlotData& data, const PlotData* baseline) {
    const Envelope& envelope = data.envelope;
    double calls = static_cast<double>(envelope.used << envelope.shift);
    if (baseline != nullptr) calls = static_cast<double>(std::max(envelope.calls, baseline->envelope.calls));
    return CallAxis{LEFT, TIMELINE_WIDTH, calls > 0 ? calls : 1.0};
}

}  // namespace cycalc
