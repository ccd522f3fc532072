// Batch means: slots that merge in pairs when full, the same for single calls and for stretches.
#include "report/batch_means.h"

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace cycalc {
namespace {

TEST(BatchMeans, MergeInPairsWhenFull) {
    // calls -> whole batches, batch size, calls in the open batch
    const struct {
        std::uint64_t calls, batches, size, open;
    } cases[] = {
        {1, 1, 1, 0}, {64, 64, 1, 0}, {65, 32, 2, 1}, {66, 33, 2, 0}, {1000, 62, 16, 8}, {4096, 64, 64, 0},
    };
    for (const auto& c : cases) {
        BatchMeans means;
        batch_means_init(means);
        std::uint64_t total = 0;
        for (std::uint64_t i = 0; i < c.calls; ++i) {
            batch_means_add(means, static_cast<std::uint32_t>(i));
            total += i;
        }
        EXPECT_EQ(means.batches, c.batches) << c.calls;
        EXPECT_EQ(means.batch_size, c.size) << c.calls;
        EXPECT_EQ(means.open_calls, c.open) << c.calls;
        // Nothing is lost in the merges: the batches and the open one hold every cycle, in order.
        std::uint64_t kept = means.open_sum;
        for (std::size_t i = 0; i < means.batches; ++i) kept += means.sums[i];
        EXPECT_EQ(kept, total) << c.calls;
        if (means.batches > 0) {
            const std::uint64_t k = means.batch_size;
            EXPECT_EQ(means.sums[0], k * (k - 1) / 2) << c.calls;  // the first k calls: 0 + 1 + ... + k-1
        }
    }
}

TEST(BatchMeans, StretchesGiveWhatSingleCallsGive) {
    std::mt19937 random(11);
    for (const std::size_t stretch : {1, 3, 64, 1000}) {
        std::vector<std::uint32_t> values;
        for (int i = 0; i < 5000; ++i) {
            values.push_back(1);
            values.push_back(random());
        }
        BatchMeans a, b;
        batch_means_init(a);
        batch_means_init(b);
        for (std::size_t i = 0; i < values.size(); i += 2) batch_means_add(a, values[i + 1]);
        for (std::size_t i = 0; i < values.size() / 2; i += stretch) {
            batch_means_add_records(b, values.data() + 2 * i, std::min(stretch, values.size() / 2 - i));
        }
        ASSERT_EQ(a.batches, b.batches);
        ASSERT_EQ(a.batch_size, b.batch_size);
        ASSERT_EQ(a.open_sum, b.open_sum);
        for (std::size_t i = 0; i < a.batches; ++i) ASSERT_EQ(a.sums[i], b.sums[i]);
    }
}

TEST(BatchMeans, Spread) {
    BatchMeans means;
    batch_means_init(means);
    for (std::uint32_t cycles : {2, 4, 6}) batch_means_add(means, cycles);
    const BatchSpread spread = batch_spread(means);
    EXPECT_EQ(spread.batches, 3u);
    EXPECT_DOUBLE_EQ(spread.mean, 4.0);
    EXPECT_DOUBLE_EQ(spread.variance, 4.0);  // (4 + 0 + 4) / 2
}

}  // namespace
}  // namespace cycalc
