// A state's changes from its baseline.
#include "report/state_comparison.h"

#include <cmath>

#include "report/mips.h"

namespace cycalc {

std::optional<double> change_percent(double log, double baseline) {
    // A zero baseline gives 0 only when the log is 0 too, so (0, 0) reads as no change while any
    // load against a zero baseline has no percent.
    if (baseline == 0) return log == 0 ? std::optional<double>(0.0) : std::nullopt;
    // The difference first: whole loads then give exact whole percents (105 against 100: 5, not
    // 5.000000000000001), so a gate at exactly the change holds.
    return (log - baseline) * 100.0 / baseline;
}

double student_t975(unsigned degrees) {
    static constexpr double TABLE[30] = {12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306, 2.262, 2.228,
                                         2.201,  2.179, 2.160, 2.145, 2.131, 2.120, 2.110, 2.101, 2.093, 2.086,
                                         2.080,  2.074, 2.069, 2.064, 2.060, 2.056, 2.052, 2.048, 2.045, 2.042};
    // Zero is taken as one degree: otherwise the unsigned degrees - 1 would wrap and index far
    // past the table.
    if (degrees < 1) degrees = 1;
    // Degrees 1 to 30 index the table directly: 10 reads the tenth entry, 2.228.
    if (degrees <= 30) return TABLE[degrees - 1];
    const double z = 1.959963984540054;
    const double z3 = z * z * z, z5 = z3 * z * z, z7 = z5 * z * z;
    const double v = degrees;
    return z + (z3 + z) / (4 * v) + (5 * z5 + 16 * z3 + 3 * z) / (96 * v * v) +
           (3 * z7 + 19 * z5 + 17 * z3 - 15 * z) / (384 * v * v * v);
}

std::optional<MeanInterval> mean_change_interval(const StateStatistics& log, const StateStatistics& baseline) {
    const BatchSpread a = batch_spread(log.batches);
    const BatchSpread b = batch_spread(baseline.batches);
    // A variance needs at least two batch means per side, and the degrees below divide by n - 1.
    if (a.batches < 2 || b.batches < 2) return std::nullopt;
    const double log_mean = state_figures(log).mean;
    const double baseline_mean = state_figures(baseline).mean;
    if (baseline_mean == 0) return std::nullopt;
    // Batch variances are in cycles squared, so each is scaled by the square of one cycle's load
    // to match the means, which are in load.
    const double scale = exact_mips(1);  // batch means are in cycles
    const double na = static_cast<double>(a.batches), nb = static_cast<double>(b.batches);
    const double wa = a.variance * scale * scale / na, wb = b.variance * scale * scale / nb;
    const double s = std::sqrt(wa + wb);
    double half = 0.0;
    // With both variances zero the interval closes on the difference alone, and the degrees' 0 / 0
    // is never computed.
    if (s > 0) {
        const double degrees = (wa + wb) * (wa + wb) / (wa * wa / (na - 1) + wb * wb / (nb - 1));
        // Degrees are rounded down: 7.9 gives 7, so t is 2.365.
        half = student_t975(static_cast<unsigned>(std::floor(degrees))) * s;
    }
    const double difference = log_mean - baseline_mean;
    // For example, difference 5, half 2 and a baseline mean of 100 give 3 to 7.
    return MeanInterval{(difference - half) * 100.0 / baseline_mean, (difference + half) * 100.0 / baseline_mean};
}

FigureChanges figure_changes(const StateStatistics& log, const StateStatistics& baseline) {
    const StateFigures a = state_figures(log);
    const StateFigures b = state_figures(baseline);
    const auto change = [](std::uint64_t x, std::uint64_t y) {
        return change_percent(static_cast<double>(x), static_cast<double>(y));
    };
    FigureChanges changes;
    // When either side has no calls, every change stays empty, the interval included.
    if (a.calls == 0 || b.calls == 0) return changes;
    changes.mean = change_percent(a.mean, b.mean);
    changes.p50 = change(a.p50, b.p50);
    changes.p90 = change(a.p90, b.p90);
    changes.p99 = change(a.p99, b.p99);
    changes.p999 = change(a.p999, b.p999);
    changes.max = change(a.max, b.max);
    changes.mean_ci95 = mean_change_interval(log, baseline);
    return changes;
}

}  // namespace cycalc
