// Merging the batches, and their spread.
#include "report/batch_means.h"

namespace cycalc {

void batch_means_init(BatchMeans& means) {
    means.batch_size = 1;
    means.open_calls = 0;
    means.open_sum = 0;
    means.batches = 0;
}

void batch_means_merge(BatchMeans& means) {
    for (std::size_t i = 0; i < BATCH_SLOTS / 2; ++i) means.sums[i] = means.sums[2 * i] + means.sums[2 * i + 1];
    means.batches = BATCH_SLOTS / 2;
    means.batch_size *= 2;
}

BatchSpread batch_spread(const BatchMeans& means) {
    BatchSpread spread{means.batches, 0.0, 0.0};
    if (means.batches == 0) return spread;
    const double size = static_cast<double>(means.batch_size);
    double total = 0.0;
    for (std::size_t i = 0; i < means.batches; ++i) total += static_cast<double>(means.sums[i]) / size;
    spread.mean = total / static_cast<double>(means.batches);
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
