// A state's cycle counts as a log-linear histogram: exact below 1024, then 512 buckets per power of
// two, so that a bucket's middle is within 0.1 % of every count in it. Kept in blocks of 128 buckets,
// made at a block's first call, with counts one byte wide until a block's calls need more.
#pragma once

#include <cstddef>
#include <bit>
#include <cstdint>
#include <memory>

namespace cycalc {

// Buckets 0 to 1023 hold one count each; from 1024 on, every power of two 2^e (e = 10 to 31) has
// 512 buckets 2^(e-9) wide. A piece is a power of two's 512 buckets: pieces 0 and 1 the exact
// counts, piece e - 8 the power 2^e.
inline constexpr unsigned HISTOGRAM_PIECE_BUCKETS = 512;
inline constexpr unsigned HISTOGRAM_PIECES = 24;
inline constexpr std::uint32_t HISTOGRAM_BUCKETS = HISTOGRAM_PIECES * HISTOGRAM_PIECE_BUCKETS;
// The largest relative distance of a count from its bucket's representative: half a bucket's width
// over the bucket's lowest count, 2^(e-10) / 2^e.
inline constexpr double HISTOGRAM_RELATIVE_ERROR = 1.0 / 1024.0;

// The storage: a block holds the calls of 128 neighbouring buckets (a quarter of a piece), made at
// the block's first call, so a state whose calls touch few buckets of a power of two pays for one
// block of it rather than the piece.
//
// A block keeps one byte per bucket, the count's low byte, which is all that a call changes until
// the byte wraps; then the count of 256 calls goes to one of four escapes (the escape's bucket
// index + 1, 0 when free, and that count, up to 255), in the 136 bytes that an allocator of 16-byte
// granules with 8 bytes of its own hands out for 128 anyway. A fifth bucket past 255 calls, or one
// past 65,535, gives the block its high part: every bucket's count of 256 calls, 1, 2, 4 or 8 bytes
// each, as wide as the largest needs (the escapes folded into it). A bucket's calls are then
// low + 256 * high.
//
// A block takes its high part only after 1,280 of its calls at least, so however a log's calls
// spread, what they add beside the low bytes stays small; every bucket still counts up to 2^64 - 1.
inline constexpr unsigned HISTOGRAM_BLOCK_BUCKETS = 128;
inline constexpr unsigned HISTOGRAM_BLOCKS = HISTOGRAM_BUCKETS / HISTOGRAM_BLOCK_BUCKETS;
inline constexpr unsigned HISTOGRAM_ESCAPES = 4;
// A block's bytes: [0, 128) the buckets' low bytes, then the escapes' buckets, then their counts.
inline constexpr std::size_t HISTOGRAM_ESCAPE_BUCKETS_AT = HISTOGRAM_BLOCK_BUCKETS;
inline constexpr std::size_t HISTOGRAM_ESCAPE_CARRIES_AT = HISTOGRAM_BLOCK_BUCKETS + HISTOGRAM_ESCAPES;
inline constexpr std::size_t HISTOGRAM_BLOCK_BYTES = HISTOGRAM_BLOCK_BUCKETS + 2 * HISTOGRAM_ESCAPES;

struct LoadHistogram {
    std::unique_ptr<std::uint8_t[]> blocks[HISTOGRAM_BLOCKS];  // null before the block's first call
    std::unique_ptr<std::uint8_t[]> high[HISTOGRAM_BLOCKS];    // null while the escapes suffice
    std::uint8_t high_width[HISTOGRAM_BLOCKS] = {};            // bytes per count of the high part, 0 without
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

// Adds `calls` to a bucket (makes its block at the block's first call, widens it when needed).
void histogram_add_calls(LoadHistogram& histogram, std::uint32_t bucket, std::uint64_t calls);

// One call: a byte's increment in place until it wraps (one call in 256 of a busy bucket), the
// block's first call and the wrap out of line.
inline void histogram_add(LoadHistogram& histogram, std::uint32_t cycles) {
    const std::uint32_t bucket = histogram_bucket(cycles);
    if (std::uint8_t* block = histogram.blocks[bucket / HISTOGRAM_BLOCK_BUCKETS].get()) {
        std::uint8_t& low = block[bucket % HISTOGRAM_BLOCK_BUCKETS];
        if (low != UINT8_MAX) {
            ++low;
            return;
        }
    }
    histogram_add_calls(histogram, bucket, 1);
}

// The calls counted in a bucket.
std::uint64_t histogram_calls(const LoadHistogram& histogram, std::uint32_t bucket);

// The calls of every bucket of block `b`, into `calls` (zeros for a block not made).
void histogram_block_counts(const LoadHistogram& histogram, std::uint32_t b, std::uint64_t* calls);

// Calls `visit(bucket, calls)` for every bucket with calls, lowest first.
template <typename Visit>
void histogram_for_each(const LoadHistogram& histogram, Visit&& visit) {
    std::uint64_t calls[HISTOGRAM_BLOCK_BUCKETS];
    for (std::uint32_t b = 0; b < HISTOGRAM_BLOCKS; ++b) {
        if (!histogram.blocks[b]) continue;
        histogram_block_counts(histogram, b, calls);
        for (std::uint32_t i = 0; i < HISTOGRAM_BLOCK_BUCKETS; ++i) {
            if (calls[i] != 0) visit(b * HISTOGRAM_BLOCK_BUCKETS + i, calls[i]);
        }
    }
}

// Adds every call of `from` to `into`, a block at a time.
void histogram_merge(LoadHistogram& into, const LoadHistogram& from);

// Frees every block: the histogram holds no calls.
void histogram_clear(LoadHistogram& histogram);

// The bytes the histogram's blocks and high parts take (without the allocator's own bookkeeping).
std::size_t histogram_block_bytes(const LoadHistogram& histogram);

// The nearest-rank percentile of the counted calls, in cycles: the representative of the lowest
// bucket whose calls together with all lower ones reach ceil(total * per_100000 / 100000) (at least
// one call), clamped into [min, max]. `per_100000` is the percent times 1000 (99.9 % -> 99900).
// With 10 calls in buckets 5 (x3), 7 (x6), 9 (x1): p50 -> rank 5 -> 7; p90 -> rank 9 -> 7; p99 ->
// rank 10 -> 9.
std::uint64_t histogram_percentile(const LoadHistogram& histogram, std::uint64_t total, std::uint32_t per_100000,
                                   std::uint32_t min, std::uint32_t max);

}  // namespace cycalc
