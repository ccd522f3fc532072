// A state's distribution as the plot draws it: the load at each percentile, over a percentile axis
// stretched toward the tail, so that 90 %, 99 %, 99.9 % and 99.99 % lie as far apart as 0 % and 90 %.
#pragma once

#include <cstddef>

#include "report/state_statistics.h"

namespace cycalc {

// The axis runs from 0 to DISTRIBUTION_NINES "nines": position s stands for the percentile
// 100 * (1 - 10^-s).
//   0 -> 0 %   1 -> 90 %   2 -> 99 %   3 -> 99.9 %   4 -> 99.99 %   0.30103 -> 50 %
inline constexpr double DISTRIBUTION_NINES = 4.0;

double percentile_at(double position);

// The position of a fraction of the calls (0 <= fraction < 1); the inverse of percentile_at / 100.
//   0.5 -> 0.30103   0.9 -> 1   0.999 -> 3
double position_of(double fraction);

// The loads at `count` (at least 2) positions spread evenly from 0 to DISTRIBUTION_NINES: at each
// the nearest-rank percentile of the row's calls (the smallest load that at least that share of the
// calls do not exceed), from its histogram as cycalc-stats reads percentiles, clamped between the
// exact least and most load. `loads` gets `count` values; a row without calls gives zeros.
void distribution_curve(const StateStatistics& row, std::size_t count, double* loads);

}  // namespace cycalc
