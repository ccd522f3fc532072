// The histogram's buckets, pieces and percentiles.
#include "report/load_histogram.h"

namespace cycalc {

std::uint32_t histogram_bucket_low(std::uint32_t bucket) {
    if (bucket < 1024) return bucket;
    const std::uint32_t shift = bucket / HISTOGRAM_PIECE_BUCKETS + 8 - 9;
    return (HISTOGRAM_PIECE_BUCKETS + bucket % HISTOGRAM_PIECE_BUCKETS) << shift;
}

std::uint32_t histogram_bucket_width(std::uint32_t bucket) {
    return bucket < 1024 ? 1u : 1u << (bucket / HISTOGRAM_PIECE_BUCKETS + 8 - 9);
}

std::uint64_t histogram_representative(std::uint32_t bucket) {
    return std::uint64_t{histogram_bucket_low(bucket)} + histogram_bucket_width(bucket) / 2;
}

void histogram_add_calls(LoadHistogram& histogram, std::uint32_t bucket, std::uint64_t calls) {
    std::unique_ptr<HistogramPiece>& piece = histogram.pieces[bucket / HISTOGRAM_PIECE_BUCKETS];
    if (!piece) piece.reset(new HistogramPiece{});  // zeroed
    const std::uint32_t i = bucket % HISTOGRAM_PIECE_BUCKETS;
    const std::uint64_t sum = std::uint64_t{piece->low[i]} + (calls & UINT16_MAX);
    const std::uint64_t high = (calls >> 16) + (sum >> 16);
    piece->low[i] = static_cast<std::uint16_t>(sum);
    if (high == 0) return;
    if (!piece->high) piece->high.reset(new std::uint32_t[HISTOGRAM_PIECE_BUCKETS]{});
    piece->high[i] += static_cast<std::uint32_t>(high);
}

std::uint64_t histogram_calls(const LoadHistogram& histogram, std::uint32_t bucket) {
    const HistogramPiece* piece = histogram.pieces[bucket / HISTOGRAM_PIECE_BUCKETS].get();
    if (piece == nullptr) return 0;
    const std::uint32_t i = bucket % HISTOGRAM_PIECE_BUCKETS;
    const std::uint64_t high = piece->high ? piece->high[i] : 0;
    return high << 16 | piece->low[i];
}

std::uint64_t histogram_percentile(const LoadHistogram& histogram, std::uint64_t total, std::uint32_t per_100000,
                                   std::uint32_t min, std::uint32_t max) {
    // The rank in exact integers: total * per_100000 passes 64 bits for logs of 2^47 calls.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(total) * per_100000;
    std::uint64_t rank = static_cast<std::uint64_t>((scaled + 99999) / 100000);
    if (rank == 0) rank = 1;
    std::uint64_t below = 0;
    std::uint64_t found = max;
    bool done = false;
    histogram_for_each(histogram, [&](std::uint32_t bucket, std::uint64_t calls) {
        if (done) return;
        below += calls;
        if (below >= rank) {
            found = histogram_representative(bucket);
            done = true;
        }
    });
    if (found < min) found = min;
    if (found > max) found = max;
    return found;
}

}  // namespace cycalc
