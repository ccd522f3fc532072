// A state's distribution curve: the stretched percentile axis, and each point's load against the
// nearest-rank percentile of the calls themselves.
#include "plot/distribution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "report/mips.h"

namespace cycalc {
namespace {

TEST(Distribution, StretchedAxis) {
    const struct {
        double position;
        double percentile;
    } cases[] = {{0, 0}, {1, 90}, {2, 99}, {3, 99.9}, {4, 99.99}, {0.30103, 50}};
    for (const auto& c : cases) {
        EXPECT_NEAR(percentile_at(c.position), c.percentile, 1e-4) << c.position;
        EXPECT_NEAR(position_of(c.percentile / 100), c.position, 1e-5) << c.percentile;
    }
}

// Each point's load within the histogram's error of the nearest-rank percentile of the sorted
// calls, never outside the least and most load, and never falling.
TEST(Distribution, CurveFollowsTheCalls) {
    for (std::size_t calls : {std::size_t{1}, std::size_t{7}, std::size_t{1000}, std::size_t{123457}}) {
        SCOPED_TRACE(calls);
        auto row = std::make_unique<StateStatistics>();
        statistics_row_init(*row, 1);
        std::mt19937 random(static_cast<unsigned>(calls));
        std::vector<std::uint32_t> cycles;
        for (std::size_t i = 0; i < calls; ++i) {
            // Most calls near 4000 cycles, a tail up to a hundred times that, a few exact small counts.
            std::uint32_t value = 3000 + random() % 2000;
            if (random() % 100 == 0) value = 5000 + random() % 400000;
            if (random() % 50 == 0) value = random() % 1024;
            cycles.push_back(value);
            statistics_row_add(*row, value, i == 0, i + 1);
        }
        std::sort(cycles.begin(), cycles.end());
        constexpr std::size_t POINTS = 161;
        double loads[POINTS];
        distribution_curve(*row, POINTS, loads);
        for (std::size_t i = 0; i < POINTS; ++i) {
            const double fraction = 1 - std::pow(10.0, -DISTRIBUTION_NINES * static_cast<double>(i) / (POINTS - 1));
            const auto rank =
                std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(static_cast<double>(calls) * fraction)));
            const double exact = exact_mips(cycles[std::min(rank, calls) - 1]);
            EXPECT_NEAR(loads[i], exact, exact / 1024 + 1e-9) << i;
            EXPECT_GE(loads[i], exact_mips(cycles.front())) << i;
            EXPECT_LE(loads[i], exact_mips(cycles.back())) << i;
            if (i > 0) EXPECT_GE(loads[i], loads[i - 1]) << i;
        }
        // The first and the last rank are the exact least and most load.
        EXPECT_EQ(loads[0], exact_mips(cycles.front()));
        if (calls < 10000) EXPECT_EQ(loads[POINTS - 1], exact_mips(cycles.back()));
    }
}

TEST(Distribution, NoCallsGiveZeros) {
    auto row = std::make_unique<StateStatistics>();
    statistics_row_init(*row, 1);
    double loads[3] = {1, 1, 1};
    distribution_curve(*row, 3, loads);
    EXPECT_EQ(loads[0] + loads[1] + loads[2], 0.0);
}

}  // namespace
}  // namespace cycalc
