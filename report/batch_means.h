// Batch means of a state's calls in constant memory: consecutive calls are alike (neighbouring
// frames), so their spread says little about the mean's; the means of long batches of consecutive
// calls are nearly independent, and their spread does.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cycalc {

// Up to BATCH_SLOTS whole batches of `batch_size` calls each. The batches start one call long; when
// all slots are full, neighbours merge in pairs and from then on a batch takes twice as many calls.
// With 64 slots, after 1,000 calls: 62 batches of 16 calls, 8 calls in the open batch.
inline constexpr std::size_t BATCH_SLOTS = 64;

struct BatchMeans {
    std::uint64_t batch_size;         // calls per whole batch
    std::uint64_t open_calls;         // calls in the batch being filled
    std::uint64_t open_sum;           // its cycles: fits 64 bits while a batch holds fewer than 2^32 calls
    std::size_t batches;              // whole batches in `sums`
    std::uint64_t sums[BATCH_SLOTS];  // the cycles of each whole batch
};

void batch_means_init(BatchMeans& means);

// Merges neighbouring batches in pairs and doubles the batch size (all slots full).
void batch_means_merge(BatchMeans& means);

inline void batch_means_add(BatchMeans& means, std::uint32_t cycles) {
    means.open_sum += cycles;
    if (++means.open_calls < means.batch_size) return;
    if (means.batches == BATCH_SLOTS) batch_means_merge(means);
    if (means.open_calls < means.batch_size) return;  // the merge doubled the size: the batch goes on
    means.sums[means.batches++] = means.open_sum;
    means.open_calls = 0;
    means.open_sum = 0;
}

// The same for `count` records of a log's values (state ID and cycles alternating), all of the row's
// state: the calls are summed a batch at a time.
void batch_means_add_records(BatchMeans& means, const std::uint32_t* values, std::size_t count);

// The same when the caller has summed the records' cycles (`sum`): a stretch that ends within the
// open batch, the common case once batches are long, is then added without a second look at them.
inline void batch_means_add_summed(BatchMeans& means, const std::uint32_t* values, std::size_t count, std::uint64_t sum) {
    if (means.open_calls + count < means.batch_size) {
        means.open_calls += count;
        means.open_sum += sum;
        return;
    }
    batch_means_add_records(means, values, count);
}

// The mean and the variance of the whole batches' means, in cycles (variance with n - 1).
struct BatchSpread {
    std::size_t batches;
    double mean;
    double variance;
};
BatchSpread batch_spread(const BatchMeans& means);

}  // namespace cycalc
