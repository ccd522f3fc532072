// How a state's figures changed from a baseline: each figure in percent, and a 95 % confidence
// interval of the change of the mean from the two logs' batch means.
#pragma once

#include <optional>

#include "report/state_statistics.h"

namespace cycalc {

// (log - baseline) * 100 / baseline, signed; none when the baseline is 0 and the log is not.
//   (110, 100) -> 10   (75, 100) -> -25   (0, 0) -> 0   (5, 0) -> none
std::optional<double> change_percent(double log, double baseline);

struct MeanInterval {
    double low;  // percent of the baseline's mean
    double high;
};

// The 95 % interval of the change of the mean in percent of the baseline's mean: the difference of
// the exact means plus and minus t * s, where s^2 = s1^2 / n1 + s2^2 / n2 from the variances s^2 and
// counts n of each log's whole batch means (in load), and t the 97.5 % quantile of Student's t with
// the Welch-Satterthwaite degrees of freedom rounded down. None when either log has fewer than two
// whole batches, or the baseline's mean is 0.
std::optional<MeanInterval> mean_change_interval(const StateStatistics& log, const StateStatistics& baseline);

// The 97.5 % quantile of Student's t with `degrees` degrees of freedom (at least 1): a table up to
// 30, then the Cornish-Fisher expansion in 1 / degrees (within 1e-4 there).
//   1 -> 12.706   10 -> 2.228   30 -> 2.042   1000 -> 1.962
double student_t975(unsigned degrees);

struct FigureChanges {
    std::optional<double> mean, p50, p90, p99, p999, max;
    std::optional<MeanInterval> mean_ci95;
};

FigureChanges figure_changes(const StateStatistics& log, const StateStatistics& baseline);

}  // namespace cycalc
