// Changes against a baseline: percents, the t quantile, and the interval of the mean's change.
#include "report/state_comparison.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

namespace cycalc {
namespace {

TEST(ChangePercent, Table) {
    const struct {
        double log, baseline;
        bool some;
        double percent;
    } cases[] = {
        {110, 100, true, 10}, {75, 100, true, -25}, {0, 0, true, 0}, {5, 0, false, 0}, {105, 100, true, 5}, {1e6, 4e5, true, 150},
    };
    for (const auto& c : cases) {
        const auto change = change_percent(c.log, c.baseline);
        ASSERT_EQ(change.has_value(), c.some) << c.log << " " << c.baseline;
        if (c.some) EXPECT_EQ(*change, c.percent) << c.log << " " << c.baseline;  // exact: a gate at the limit holds
    }
}

TEST(StudentT, KnownQuantiles) {
    EXPECT_DOUBLE_EQ(student_t975(1), 12.706);
    EXPECT_DOUBLE_EQ(student_t975(10), 2.228);
    EXPECT_DOUBLE_EQ(student_t975(30), 2.042);
    EXPECT_NEAR(student_t975(31), 2.0395, 1e-4);
    EXPECT_NEAR(student_t975(60), 2.0003, 1e-4);
    EXPECT_NEAR(student_t975(120), 1.9799, 1e-4);
    EXPECT_NEAR(student_t975(100000), 1.95998, 1e-4);
    // Never below the normal quantile, and falling with the degrees of freedom.
    for (unsigned v = 1; v < 500; ++v) ASSERT_GT(student_t975(v), student_t975(v + 1)) << v;
}

std::unique_ptr<StateStatistics> row_of(std::initializer_list<std::uint32_t> cycles) {
    auto row = std::make_unique<StateStatistics>();
    statistics_row_init(*row, 1);
    row->max_call = 1;
    std::uint64_t call = 0;
    for (std::uint32_t c : cycles) statistics_row_add(*row, c, false, ++call);
    return row;
}

TEST(MeanChangeInterval, AroundTheChangeOfTheMean) {
    // Baseline batches 8, 12 (mean 10, variance 8); log batches 11, 13 (mean 12, variance 2).
    const auto baseline = row_of({8, 12});
    const auto log = row_of({11, 13});
    const auto interval = mean_change_interval(*log, *baseline);
    ASSERT_TRUE(interval.has_value());
    // s^2 = (8 + 2) / 2 * 400^2; Welch degrees: 25 / (16 + 1) -> 1; t = 12.706.
    const double half = 12.706 * std::sqrt(5.0) * 400.0 / 4000.0 * 100.0;
    EXPECT_NEAR(interval->low, 20.0 - half, 1e-9);
    EXPECT_NEAR(interval->high, 20.0 + half, 1e-9);
    // Without spread the interval is the change itself.
    const auto flat = mean_change_interval(*row_of({10, 10, 10}), *row_of({8, 8}));
    ASSERT_TRUE(flat.has_value());
    EXPECT_EQ(flat->low, 25.0);
    EXPECT_EQ(flat->high, 25.0);
    // One batch on a side: no interval.
    EXPECT_FALSE(mean_change_interval(*row_of({10}), *row_of({8, 8})).has_value());
    const FigureChanges changes = figure_changes(*log, *baseline);
    ASSERT_TRUE(changes.mean.has_value());
    EXPECT_EQ(*changes.mean, 20.0);
    EXPECT_EQ(*changes.max, (13.0 - 12.0) * 100.0 / 12.0);
}

}  // namespace
}  // namespace cycalc
