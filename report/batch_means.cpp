// Merging the batches, and their spread.
#include "report/batch_means.h"

namespace cycalc {

void batch_means_init(BatchMeans& means) {
    // Batches start one call long, with nothing stored yet.
    means.batch_size = 1;
    means.open_calls = 0;
    means.open_sum = 0;
    means.batches = 0;
}

void batch_means_merge(BatchMeans& means) {
    // Slot i is written only after slots 2i and 2i + 1 are read, and both are at least i, so the
    // merge can work in place. The 64 full slots become 32.
    for (std::size_t i = 0; i < BATCH_SLOTS / 2; ++i) means.sums[i] = means.sums[2 * i] + means.sums[2 * i + 1];
    means.batches = BATCH_SLOTS / 2;
    means.batch_size *= 2;
}

void batch_means_add_records(BatchMeans& means, const std::uint32_t* values, std::size_t count) {
    while (count > 0) {
        const std::uint64_t room = means.batch_size - means.open_calls;
        // The records alternate state and cycles, so the cycles are at the odd places, and
        // `values` moves on two per record.
        const std::size_t take = room < count ? static_cast<std::size_t>(room) : count;
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < take; ++i) sum += values[2 * i + 1];
        means.open_sum += sum;
        means.open_calls += take;
        values += 2 * take;
        count -= take;
        // The batch is not full, so every record has been used and the loop ends.
        if (means.open_calls < means.batch_size) continue;
        // As batch_means_add at the call that fills the batch.
        if (means.batches == BATCH_SLOTS) batch_means_merge(means);
        // The merge doubled the batch size, so the open batch keeps filling.
        if (means.open_calls < means.batch_size) continue;
        means.sums[means.batches++] = means.open_sum;
        means.open_calls = 0;
        means.open_sum = 0;
    }
}

BatchSpread batch_spread(const BatchMeans& means) {
    BatchSpread spread{means.batches, 0.0, 0.0};
    if (means.batches == 0) return spread;
    const double size = static_cast<double>(means.batch_size);
    double total = 0.0;
    for (std::size_t i = 0; i < means.batches; ++i) total += static_cast<double>(means.sums[i]) / size;
    spread.mean = total / static_cast<double>(means.batches);
    // With fewer than two whole batches the variance stays 0. The open batch never counts.
    if (means.batches < 2) return spread;
    double squares = 0.0;
    for (std::size_t i = 0; i < means.batches; ++i) {
        const double d = static_cast<double>(means.sums[i]) / size - spread.mean;
        squares += d * d;
    }
    spread.variance = squares / static_cast<double>(means.batches - 1);
    return spread;
}

}  // namespace cycalc
