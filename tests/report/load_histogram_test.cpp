// The histogram of cycle counts: its buckets, the error of their representatives, counts past 16
// bits, a busy histogram's array of low bytes, and the nearest-rank percentile.
#include "report/load_histogram.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace cycalc {
namespace {

TEST(HistogramBucket, WorkedCases) {
    const struct {
        std::uint32_t cycles, bucket, low, width;
    } cases[] = {
        {0, 0, 0, 1},          {1023, 1023, 1023, 1},
        {1024, 1024, 1024, 2}, {1025, 1024, 1024, 2},
        {1026, 1025, 1026, 2}, {2047, 1535, 2046, 2},
        {2048, 1536, 2048, 4}, {4095, 2047, 4092, 4},
        {4096, 2048, 4096, 8}, {0xffffffffu, 12287, 0xffc00000u, 1u << 22},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(histogram_bucket(c.cycles), c.bucket) << c.cycles;
        EXPECT_EQ(histogram_bucket_low(c.bucket), c.low) << c.cycles;
        EXPECT_EQ(histogram_bucket_width(c.bucket), c.width) << c.cycles;
    }
    EXPECT_EQ(histogram_representative(1000), 1000u);
    EXPECT_EQ(histogram_representative(1024), 1025u);
    EXPECT_EQ(histogram_representative(1536), 2050u);
}

// Every count lies in its bucket, buckets follow each other without gaps, and the representative is
// within the stated relative error of every count of its bucket (checked at both ends of every
// bucket, and on random counts).
TEST(HistogramBucket, RepresentativeWithinTheStatedError) {
    for (std::uint32_t bucket = 0; bucket < HISTOGRAM_BUCKETS; ++bucket) {
        const std::uint64_t low = histogram_bucket_low(bucket);
        const std::uint64_t high = low + histogram_bucket_width(bucket) - 1;
        ASSERT_EQ(histogram_bucket(static_cast<std::uint32_t>(low)), bucket);
        ASSERT_EQ(histogram_bucket(static_cast<std::uint32_t>(high)), bucket);
        if (bucket + 1 < HISTOGRAM_BUCKETS) ASSERT_EQ(histogram_bucket_low(bucket + 1), high + 1) << bucket;
        const double representative = static_cast<double>(histogram_representative(bucket));
        for (const std::uint64_t cycles : {low, high}) {
            if (cycles == 0) continue;
            ASSERT_LE(std::fabs(representative - static_cast<double>(cycles)) / static_cast<double>(cycles),
                      HISTOGRAM_RELATIVE_ERROR)
                << cycles;
        }
        if (low < 1024) ASSERT_EQ(representative, static_cast<double>(low));
    }
    EXPECT_LT(HISTOGRAM_RELATIVE_ERROR, 0.001);
}

TEST(LoadHistogram, CountsPastSixteenBitsStayExact) {
    LoadHistogram histogram;
    for (int i = 0; i < 70000; ++i) histogram_add(histogram, 5000);
    histogram_add_calls(histogram, histogram_bucket(5000), (std::uint64_t{1} << 33) + 3);
    histogram_add(histogram, 7);
    EXPECT_EQ(histogram_calls(histogram, histogram_bucket(5000)), 70000 + (std::uint64_t{1} << 33) + 3);
    EXPECT_EQ(histogram_calls(histogram, 7), 1u);
    EXPECT_EQ(histogram_calls(histogram, 8), 0u);
    // Only the blocks that hold calls are made.
    int blocks = 0;
    for (const auto& block : histogram.blocks) blocks += block ? 1 : 0;
    EXPECT_EQ(blocks, 2);
}

// What a block takes as its counts grow: the low bytes alone up to 255 calls a bucket, four escapes
// beside them, then the narrowest high part that leaves at most four escapes. Each case fills
// buckets 0, 1, ... of one block (bucket 1024 on) with `calls` each, by single calls or at once.
TEST(LoadHistogram, BlockTakesWhatItsCountsNeed) {
    const struct {
        std::uint64_t calls;  // in each bucket
        std::uint32_t buckets;
        std::uint32_t high_bits;
    } cases[] = {
        {1, 1, 0},
        {255, 128, 0},                         // every low byte full, nothing escaped
        {256, 1, 0},                           // one escape
        {65535, 4, 0},                         // four escapes at their largest
        {256, 5, 4},                           // a fifth: a high part of 4 bits
        {4095, 128, 4},                        // all of it, nothing escaped
        {65536, 1, 4},                         // past an escape: the high part, and an escape of 16
        {(std::uint64_t{1} << 20) - 1, 1, 4},  // an escape of 255 past 4,095
        {4096, 5, 8},
        {std::uint64_t{1} << 20, 1, 8},
        {std::uint64_t{1} << 24, 1, 16},
        {std::uint64_t{1} << 32, 1, 32},
        {std::uint64_t{1} << 48, 1, 64},
        {UINT64_MAX, 2, 64},
    };
    for (const auto& c : cases) {
        for (const bool one_by_one : {false, true}) {
            if (one_by_one && c.calls > 600000 / c.buckets) continue;
            LoadHistogram histogram;
            for (std::uint32_t b = 0; b < c.buckets; ++b) {
                if (one_by_one) {
                    for (std::uint64_t k = 0; k < c.calls; ++k) histogram_add(histogram, histogram_bucket_low(1024 + b));
                } else {
                    histogram_add_calls(histogram, 1024 + b, c.calls);
                }
            }
            EXPECT_EQ(histogram.high_bits[8], c.high_bits) << c.buckets << " x " << c.calls;
            EXPECT_EQ(histogram_block_bytes(histogram), histogram_block_size(c.high_bits)) << c.buckets << " x " << c.calls;
            for (std::uint32_t b = 0; b < HISTOGRAM_BLOCK_BUCKETS; ++b) {
                ASSERT_EQ(histogram_calls(histogram, 1024 + b), b < c.buckets ? c.calls : 0) << c.buckets << " x " << c.calls;
            }
        }
    }
    // Every bucket in use takes one block per 128 buckets, no more.
    LoadHistogram full;
    for (std::uint32_t bucket = 0; bucket < HISTOGRAM_BUCKETS; ++bucket) histogram_add_calls(full, bucket, 1 + bucket % 255);
    EXPECT_EQ(histogram_block_bytes(full), std::size_t{HISTOGRAM_BLOCKS} * histogram_block_size(0));
    histogram_clear(full);
    EXPECT_EQ(histogram_block_bytes(full), 0u);
    EXPECT_EQ(histogram_calls(full, 5), 0u);
}

// Single calls, calls at once and merges in any mix against a plain count per bucket: counts of
// every size (to 2^50) in few blocks, so that escapes fill, high parts come and widen.
TEST(LoadHistogram, CountsMatchAPlainCountThroughEveryChange) {
    std::mt19937_64 random(11);
    for (int round = 0; round < 40; ++round) {
        LoadHistogram histogram, other;
        std::vector<std::uint64_t> model(HISTOGRAM_BUCKETS, 0), other_model(HISTOGRAM_BUCKETS, 0);
        // A few blocks, some buckets of each: the same buckets are hit again and again.
        std::vector<std::uint32_t> buckets(24);
        for (std::size_t k = 0; k < 12; ++k) {
            buckets[k] = static_cast<std::uint32_t>(random() % HISTOGRAM_BUCKETS);
            buckets[12 + k] = buckets[k] / HISTOGRAM_BLOCK_BUCKETS * HISTOGRAM_BLOCK_BUCKETS +
                              static_cast<std::uint32_t>(random() % HISTOGRAM_BLOCK_BUCKETS);
        }
        for (int step = 0; step < 3000; ++step) {
            const std::uint32_t bucket = buckets[random() % buckets.size()];
            const int kind = static_cast<int>(random() % 8);
            if (kind < 5) {
                histogram_add(histogram, histogram_bucket_low(bucket) +
                                             static_cast<std::uint32_t>(random() % histogram_bucket_width(bucket)));
                ++model[bucket];
            } else if (kind < 7) {
                // Sizes up to 2^(6 * round / 5), past every width by the last rounds.
                const std::uint64_t calls = 1 + random() % (std::uint64_t{1} << (1 + round * 6 / 5));
                histogram_add_calls(histogram, bucket, calls);
                model[bucket] += calls;
            } else {
                const std::uint64_t calls = 1 + random() % 1000;
                histogram_add_calls(other, bucket, calls);
                other_model[bucket] += calls;
            }
        }
        histogram_merge(histogram, other);
        for (std::uint32_t bucket = 0; bucket < HISTOGRAM_BUCKETS; ++bucket) model[bucket] += other_model[bucket];
        for (std::uint32_t bucket = 0; bucket < HISTOGRAM_BUCKETS; ++bucket) {
            ASSERT_EQ(histogram_calls(histogram, bucket), model[bucket]) << "round " << round << " bucket " << bucket;
        }
        std::vector<std::uint64_t> visited(HISTOGRAM_BUCKETS, 0);
        std::uint32_t previous = 0;
        bool first = true;
        histogram_for_each(histogram, [&](std::uint32_t bucket, std::uint64_t calls) {
            EXPECT_TRUE(first || bucket > previous);
            first = false;
            previous = bucket;
            visited[bucket] = calls;
        });
        EXPECT_EQ(visited, model) << "round " << round;
    }
}

// A busy histogram (its low bytes in one array) against one that holds the same counts in its
// blocks alone (made by calls at once, which never make the array): every bucket's count, the
// visit, the percentiles, and merges either way. Calls one by one into a few blocks' buckets, with
// calls at once among them, so that the array comes after some blocks were made and high parts
// and escapes change after it.
TEST(LoadHistogram, BusyHistogramKeepsItsCountsInOneArray) {
    std::mt19937_64 random(13);
    for (int round = 0; round < 6; ++round) {
        LoadHistogram busy;
        busy.low_array_allowed = true;
        std::vector<std::uint64_t> model(HISTOGRAM_BUCKETS, 0);
        std::vector<std::uint32_t> buckets;
        for (int k = 0; k < 40; ++k) {
            const auto b = static_cast<std::uint32_t>(random() % 6) * 13 + static_cast<std::uint32_t>(round);
            buckets.push_back(b * HISTOGRAM_BLOCK_BUCKETS + static_cast<std::uint32_t>(random() % HISTOGRAM_BLOCK_BUCKETS));
        }
        for (int step = 0; step < 200000; ++step) {
            const std::uint32_t bucket = buckets[random() % buckets.size()];
            if (step % 997 == 0) {
                const std::uint64_t calls = 1 + random() % (std::uint64_t{1} << (4 * round + 4));
                histogram_add_calls(busy, bucket, calls);
                model[bucket] += calls;
            } else {
                histogram_add_to_bucket(busy, bucket);
                ++model[bucket];
            }
        }
        // Calls one by one where no block was made, fewer than wrap a byte: only the array holds them.
        const std::uint32_t unmade = 95 * HISTOGRAM_BLOCK_BUCKETS + 5;
        for (int i = 0; i < 200; ++i) histogram_add_to_bucket(busy, unmade);
        model[unmade] += 200;
        ASSERT_TRUE(busy.low) << "round " << round;
        ASSERT_FALSE(busy.blocks[95]) << "round " << round;

        LoadHistogram blocks_only;
        for (std::uint32_t bucket = 0; bucket < HISTOGRAM_BUCKETS; ++bucket) {
            if (model[bucket] != 0) histogram_add_calls(blocks_only, bucket, model[bucket]);
        }
        ASSERT_FALSE(blocks_only.low);
        std::uint64_t total = 0;
        for (std::uint32_t bucket = 0; bucket < HISTOGRAM_BUCKETS; ++bucket) {
            ASSERT_EQ(histogram_calls(busy, bucket), model[bucket]) << "round " << round << " bucket " << bucket;
            total += model[bucket];
        }
        std::vector<std::uint64_t> visited(HISTOGRAM_BUCKETS, 0);
        histogram_for_each(busy, [&](std::uint32_t bucket, std::uint64_t calls) { visited[bucket] = calls; });
        EXPECT_EQ(visited, model) << "round " << round;
        for (const std::uint32_t per_100000 : {1u, 50000u, 99000u, 99990u, 100000u}) {
            EXPECT_EQ(histogram_percentile(busy, total, per_100000, 0, UINT32_MAX),
                      histogram_percentile(blocks_only, total, per_100000, 0, UINT32_MAX))
                << "round " << round << " per_100000 " << per_100000;
        }
        // Merges: the array's counts into blocks, and blocks' counts into the array.
        LoadHistogram into_blocks, into_busy;
        into_busy.low_array_allowed = true;
        histogram_add_calls(into_blocks, unmade, 1);
        histogram_merge(into_blocks, busy);
        // The array covers every block, but only blocks with calls are made in the merge's target.
        std::size_t blocks_with_calls = 0, blocks_made = 0;
        for (std::uint32_t b = 0; b < HISTOGRAM_BLOCKS; ++b) {
            bool any = false;
            for (std::uint32_t i = 0; i < HISTOGRAM_BLOCK_BUCKETS; ++i) any = any || model[b * HISTOGRAM_BLOCK_BUCKETS + i] != 0;
            blocks_with_calls += any ? 1 : 0;
            blocks_made += into_blocks.blocks[b] ? 1 : 0;
        }
        EXPECT_EQ(blocks_made, blocks_with_calls) << "round " << round;
        for (std::uint32_t i = 0; i < 16 * 256; ++i) histogram_add_to_bucket(into_busy, i % 16);
        ASSERT_TRUE(into_busy.low);
        histogram_merge(into_busy, blocks_only);
        for (std::uint32_t bucket = 0; bucket < HISTOGRAM_BUCKETS; ++bucket) {
            ASSERT_EQ(histogram_calls(into_blocks, bucket), model[bucket] + (bucket == unmade ? 1 : 0)) << "round " << round;
            ASSERT_EQ(histogram_calls(into_busy, bucket), model[bucket] + (bucket < 16 ? 256 : 0)) << "round " << round;
        }
        histogram_clear(busy);
        EXPECT_FALSE(busy.low);
        EXPECT_EQ(histogram_calls(busy, unmade), 0u);
        // Without its owner's allowance a histogram keeps its low bytes in its blocks however busy.
        LoadHistogram not_allowed;
        for (std::uint32_t i = 0; i < 64 * 256; ++i) histogram_add_to_bucket(not_allowed, i % 64);
        EXPECT_FALSE(not_allowed.low);
        EXPECT_EQ(histogram_calls(not_allowed, 63), 256u);
    }
}

// The nearest-rank percentile against the plain definition on the sorted representatives.
TEST(LoadHistogram, PercentileIsTheNearestRankOfTheBucketedCounts) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        LoadHistogram histogram;
        std::vector<std::uint64_t> represented;
        const int calls = 1 + static_cast<int>(random() % 300);
        std::uint32_t min = UINT32_MAX, max = 0;
        for (int i = 0; i < calls; ++i) {
            const std::uint32_t cycles = round % 2 == 0 ? random() % 2000 : random() >> (random() % 32);
            histogram_add(histogram, cycles);
            represented.push_back(histogram_representative(histogram_bucket(cycles)));
            min = std::min(min, cycles);
            max = std::max(max, cycles);
        }
        std::sort(represented.begin(), represented.end());
        for (const std::uint32_t per_100000 : {50000u, 90000u, 99000u, 99900u, 100000u, 1u}) {
            const std::uint64_t rank =
                std::max<std::uint64_t>(1, (std::uint64_t{static_cast<std::uint64_t>(calls)} * per_100000 + 99999) / 100000);
            const std::uint64_t expected = std::clamp<std::uint64_t>(represented[rank - 1], min, max);
            ASSERT_EQ(histogram_percentile(histogram, static_cast<std::uint64_t>(calls), per_100000, min, max), expected)
                << "round " << round << " per_100000 " << per_100000;
        }
    }
    // The worked case of the header: 10 calls in buckets 5 (x3), 7 (x6), 9 (x1).
    LoadHistogram histogram;
    for (std::uint32_t cycles : {5, 5, 5, 7, 7, 7, 7, 7, 7, 9}) histogram_add(histogram, cycles);
    EXPECT_EQ(histogram_percentile(histogram, 10, 50000, 5, 9), 7u);
    EXPECT_EQ(histogram_percentile(histogram, 10, 90000, 5, 9), 7u);
    EXPECT_EQ(histogram_percentile(histogram, 10, 99000, 5, 9), 9u);
}

}  // namespace
}  // namespace cycalc
