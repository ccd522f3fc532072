// A state's cycle counts as a log-linear histogram: exact below 1024, then 512 buckets per power of
// two, so that a bucket's middle is within 0.1 % of every count in it. Kept in pieces of one power of
// two each, made when the first count of that power arrives, so a state costs what its counts span.
#pragma once

#include <cstddef>
#include <bit>
#include <cstdint>
#include <memory>

namespace cycalc {

// Buckets 0 to 1023 hold one count each; from 1024 on, every power of two 2^e (e = 10 to 31) has
// 512 buckets 2^(e-9) wide. A piece holds 512 buckets: pieces 0 and 1 the exact counts, piece e - 8
// the power 2^e.
inline constexpr unsigned HISTOGRAM_PIECE_BUCKETS = 512;
inline constexpr unsigned HISTOGRAM_PIECES = 24;
inline constexpr std::uint32_t HISTOGRAM_BUCKETS = HISTOGRAM_PIECES * HISTOGRAM_PIECE_BUCKETS;
// The largest relative distance of a count from its bucket's representative: half a bucket's width
// over the bucket's lowest count, 2^(e-10) / 2^e.
inline constexpr double HISTOGRAM_RELATIVE_ERROR = 1.0 / 1024.0;

// The calls of one bucket piece: 16-bit counts (a piece then takes 1 KiB, and the pieces a state's
// calls touch stay in the processor's nearest caches), and the counts of 2^16 calls, made when a
// count first passes 65535 (at most once per piece). A bucket counts up to 2^48 calls.
struct HistogramPiece {
    std::uint16_t low[HISTOGRAM_PIECE_BUCKETS];
    std::unique_ptr<std::uint32_t[]> high;
};

struct LoadHistogram {
    std::unique_ptr<HistogramPiece> pieces[HISTOGRAM_PIECES];
};

// The bucket of a cycle count (the worked cases in the tests):
//   0 -> 0   1023 -> 1023   1024 -> 1024 (2^10: buckets 2 wide)   1025 -> 1024   1026 -> 1025
//   2047 -> 1535   2048 -> 1536 (2^11: 4 wide)   4294967295 -> 12287
inline std::uint32_t histogram_bucket(std::uint32_t cycles) {
    if (cycles < 1024) return cycles;
    const auto exponent = static_cast<unsigned>(std::bit_width(cycles)) - 1u;
    const std::uint32_t within = (cycles >> (exponent - 9)) - HISTOGRAM_PIECE_BUCKETS;
    return (exponent - 8) * HISTOGRAM_PIECE_BUCKETS + within;
}

// The lowest cycle count of a bucket, and its width.
std::uint32_t histogram_bucket_low(std::uint32_t bucket);
std::uint32_t histogram_bucket_width(std::uint32_t bucket);

// The count a bucket stands for: the count itself below 1024, else the bucket's middle.
//   1000 -> 1000   1024 (1024 and 1025) -> 1025   1536 (2048 to 2051) -> 2050
std::uint64_t histogram_representative(std::uint32_t bucket);

// Adds `calls` to a bucket (allocates its piece when it is the first of that piece).
void histogram_add_calls(LoadHistogram& histogram, std::uint32_t bucket, std::uint64_t calls);

inline void histogram_add(LoadHistogram& histogram, std::uint32_t cycles) {
    const std::uint32_t bucket = histogram_bucket(cycles);
    if (HistogramPiece* piece = histogram.pieces[bucket / HISTOGRAM_PIECE_BUCKETS].get()) {
        std::uint16_t& low = piece->low[bucket % HISTOGRAM_PIECE_BUCKETS];
        if (low != UINT16_MAX) {
            ++low;
            return;
        }
    }
    histogram_add_calls(histogram, bucket, 1);
}

// The calls counted in a bucket.
std::uint64_t histogram_calls(const LoadHistogram& histogram, std::uint32_t bucket);

// Calls `visit(bucket, calls)` for every bucket with calls, lowest first.
template <typename Visit>
void histogram_for_each(const LoadHistogram& histogram, Visit&& visit) {
    for (std::uint32_t p = 0; p < HISTOGRAM_PIECES; ++p) {
        if (!histogram.pieces[p]) continue;
        for (std::uint32_t i = 0; i < HISTOGRAM_PIECE_BUCKETS; ++i) {
            const std::uint32_t bucket = p * HISTOGRAM_PIECE_BUCKETS + i;
            const std::uint64_t calls = histogram_calls(histogram, bucket);
            if (calls != 0) visit(bucket, calls);
        }
    }
}

// The nearest-rank percentile of the counted calls, in cycles: the representative of the lowest
// bucket whose calls together with all lower ones reach ceil(total * per_100000 / 100000) (at least
// one call), clamped into [min, max]. `per_100000` is the percent times 1000 (99.9 % -> 99900).
// With 10 calls in buckets 5 (x3), 7 (x6), 9 (x1): p50 -> rank 5 -> 7; p90 -> rank 9 -> 7; p99 ->
// rank 10 -> 9.
std::uint64_t histogram_percentile(const LoadHistogram& histogram, std::uint64_t total, std::uint32_t per_100000,
                                   std::uint32_t min, std::uint32_t max);

}  // namespace cycalc
