// The load at each percentile of a state's calls, from its histogram in one walk.
#include "plot/distribution.h"

#include <cmath>

#include "report/load_histogram.h"
#include "report/mips.h"

namespace cycalc {

double percentile_at(double position) { return 100.0 * (1.0 - std::pow(10.0, -position)); }

double position_of(double fraction) { return -std::log10(1.0 - fraction); }

void distribution_curve(const StateStatistics& row, std::size_t count, double* loads) {
    if (row.calls == 0) {
        for (std::size_t i = 0; i < count; ++i) loads[i] = 0.0;
        return;
    }
    const auto total = static_cast<double>(row.calls);
    // The rank wanted at point i never falls as i grows: one walk up the buckets serves them all.
    auto rank_of = [&](std::size_t i) {
        const double position = DISTRIBUTION_NINES * static_cast<double>(i) / static_cast<double>(count - 1);
        const double rank = std::ceil(total * (1.0 - std::pow(10.0, -position)));
        return rank < 1.0 ? std::uint64_t{1} : static_cast<std::uint64_t>(rank);
    };
    std::size_t next = 0;
    std::uint64_t seen = 0;
    histogram_for_each(row.histogram, [&](std::uint32_t bucket, std::uint64_t calls) {
        seen += calls;
        std::uint64_t cycles = histogram_representative(bucket);
        if (cycles < row.min) cycles = row.min;
        if (cycles > row.max) cycles = row.max;
        while (next < count && rank_of(next) <= seen) {
            // The first and the last call are known exactly: the least and the most load.
            const std::uint64_t rank = rank_of(next);
            const std::uint64_t exact = rank == 1 ? row.min : rank >= row.calls ? row.max : cycles;
            loads[next++] = exact_mips(static_cast<std::uint32_t>(exact));
        }
    });
    // Ranks past the counted calls cannot be, but a rounding of the rank up to one past them
    // would leave points unset: they take the most load.
    while (next < count) loads[next++] = exact_mips(row.max);
}

}  // namespace cycalc
