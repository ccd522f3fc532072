// A state's cycle counts as a log-linear histogram: exact below 1024, then 512 buckets per power of
// two, so that a bucket's middle is within 0.1 % of every count in it. Kept in blocks of 128 buckets,
// made at a block's first call (of a busy histogram, at its first byte's wrap), with counts one byte
// wide until a block's calls need more.
#pragma once

#include <cstddef>
#include <bit>
#include <cstdint>
#include <memory>

#include "platform/portable.h"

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

// The storage: a block holds the calls of 128 neighbouring buckets (a quarter of a piece), made when
// first needed, so that a state whose calls touch few buckets of a power of two pays for
// one block of it rather than the piece. A block's bytes:
//   [0, 128)     each bucket's low byte: all that a call changes until the byte wraps
//   [128, 132)   the buckets of four escapes (index + 1, 0 when free)
//   [132, 136)   the escapes' counts: what their buckets hold past the high part, up to 255
//   [136, ...)   the high part, `high_bits` per bucket (0, 4, 8, 16, 32 or 64 bits): the count of
//                256 calls below the escape's share
// so a bucket's calls are low + 2^8 * high + 2^(8 + high_bits) * escape. A block starts with no high
// part (136 bytes: what an allocator of 16-byte granules with 8 bytes of its own hands out for 128
// anyway); when a fifth bucket needs an escape, or an escape passes 255, the block is written anew
// with the narrowest high part that leaves at most four escapes (histogram_block_high_bits).
//
// A block therefore takes a high part only after 1,280 of its calls at least, and more than 4 bits of
// it only after 5 * 4,096: the blocks stay about one byte per bucket whatever a log's shape, until its
// buckets hold thousands of calls each. Every bucket still counts up to 2^64 - 1.
//
// A busy histogram (its low bytes wrapped HISTOGRAM_LOW_ARRAY_AFTER_WRAPS times, as by 4,096 calls
// in one bucket) whose owner allows it moves every bucket's low byte into one array of
// HISTOGRAM_BUCKETS bytes, `low`: a call then finds its byte at once, without its block's pointer on
// the way, and a block is made only when one of its bytes first wraps. The blocks' own low bytes are
// then unused (zero). The owner allows it for a bounded number of histograms (the first states'
// rows), so that the arrays' 12 KiB each stay bounded too.
inline constexpr unsigned HISTOGRAM_BLOCK_BUCKETS = 128;
inline constexpr unsigned HISTOGRAM_BLOCKS = HISTOGRAM_BUCKETS / HISTOGRAM_BLOCK_BUCKETS;
inline constexpr unsigned HISTOGRAM_ESCAPES = 4;
inline constexpr std::size_t HISTOGRAM_ESCAPE_BUCKETS_AT = HISTOGRAM_BLOCK_BUCKETS;
inline constexpr std::size_t HISTOGRAM_ESCAPE_CARRIES_AT = HISTOGRAM_ESCAPE_BUCKETS_AT + HISTOGRAM_ESCAPES;
inline constexpr std::size_t HISTOGRAM_HIGH_AT = HISTOGRAM_ESCAPE_CARRIES_AT + HISTOGRAM_ESCAPES;

inline constexpr unsigned HISTOGRAM_LOW_ARRAY_AFTER_WRAPS = 16;

struct LoadHistogram {
    std::unique_ptr<std::uint8_t[]> blocks[HISTOGRAM_BLOCKS];  // null before the block is needed
    std::unique_ptr<std::uint8_t[]> low;                       // every bucket's low byte, once busy
    std::uint8_t high_bits[HISTOGRAM_BLOCKS] = {};             // the width of each block's high part
    std::uint8_t wraps = 0;                                    // low bytes wrapped before `low` was made
    bool low_array_allowed = false;                            // the owner's: `low` may be made
};

// The bytes of a block whose high part has `high_bits` per bucket: 136, 200, 264, 392, 648 or 1160.
constexpr std::size_t histogram_block_size(unsigned high_bits) {
    return HISTOGRAM_HIGH_AT + std::size_t{HISTOGRAM_BLOCK_BUCKETS} * high_bits / 8;
}

// The bucket of a cycle count (the worked cases in the tests):
//   0 -> 0   1023 -> 1023   1024 -> 1024 (2^10: buckets 2 wide)   1025 -> 1024   1026 -> 1025
//   2047 -> 1535   2048 -> 1536 (2^11: 4 wide)   4294967295 -> 12287
// Without a branch: with s = max(exponent - 9, 0) (bit 9 set first, so that counts below 1024 take
// s = 0), the bucket is 512 s + (cycles >> s); from 1024 on that is (exponent - 8) * 512 + the
// count's 9 bits below its highest, as the pieces above have it.
inline std::uint32_t histogram_bucket(std::uint32_t cycles) {
    const unsigned shift = highest_bit_index(cycles | HISTOGRAM_PIECE_BUCKETS) - 9;
    return shift * HISTOGRAM_PIECE_BUCKETS + (cycles >> shift);
}

// The lowest cycle count of a bucket, and its width.
std::uint32_t histogram_bucket_low(std::uint32_t bucket);
std::uint32_t histogram_bucket_width(std::uint32_t bucket);

// The count a bucket stands for: the count itself below 1024, else the bucket's middle.
//   1000 -> 1000   1024 (1024 and 1025) -> 1025   1536 (2048 to 2051) -> 2050
std::uint64_t histogram_representative(std::uint32_t bucket);

// Adds `calls` to a bucket (makes its block when it has none, widens it when needed).
void histogram_add_calls(LoadHistogram& histogram, std::uint32_t bucket, std::uint64_t calls);

// The 256 calls a bucket's low byte dropped when an increment wrapped it from 255 to 0, added to the
// rest of its count; the histogram's low bytes go into one array once it is busy.
void histogram_add_wrapped(LoadHistogram& histogram, std::uint32_t bucket);

// One call in its bucket: a byte's increment in place; the block's first call, and the increment
// that wraps the byte (one call in 256 of a busy bucket), out of line:
//   low 255, high 3 -> low 0, high 3 (the increment) -> 256 added: low 0, high 4
inline void histogram_add_to_bucket(LoadHistogram& histogram, std::uint32_t bucket) {
    std::uint8_t* low;
    if (histogram.low) {
        low = histogram.low.get() + bucket;
    } else if (std::uint8_t* block = histogram.blocks[bucket / HISTOGRAM_BLOCK_BUCKETS].get()) {
        low = block + bucket % HISTOGRAM_BLOCK_BUCKETS;
    } else {
        histogram_add_calls(histogram, bucket, 1);
        return;
    }
    if (++*low == 0) histogram_add_wrapped(histogram, bucket);
}

// One call in its bucket of a busy histogram, whose array of low bytes `lows` (histogram.low, which
// stays where it is once made) a loop over many calls fetches once.
inline void histogram_add_to_low_byte(LoadHistogram& histogram, std::uint8_t* lows, std::uint32_t bucket) {
    if (++lows[bucket] == 0) histogram_add_wrapped(histogram, bucket);
}

// One call of `cycles`.
inline void histogram_add(LoadHistogram& histogram, std::uint32_t cycles) {
    histogram_add_to_bucket(histogram, histogram_bucket(cycles));
}

// The calls counted in a bucket.
std::uint64_t histogram_calls(const LoadHistogram& histogram, std::uint32_t bucket);

// The narrowest high part (in bits per bucket, at least `at_least`) with which a block holds the
// counts `calls` of its buckets: at most four counts past what low byte and high part hold, each
// at most 255 times 2^(8 + bits) past it.
//   all below 256, or up to four up to 65,535 -> 0    five of 256 to 4,095 -> 4
//   one of 65,536 -> 4 (its escape: 16)               five of 4,096 -> 8     one of 2^20 -> 8
//   one of 2^24 -> 16                                 one of 2^32 -> 32      one of 2^48 -> 64
unsigned histogram_block_high_bits(const std::uint64_t* calls, unsigned at_least);

// Whether block `b`'s buckets may hold calls: its block is made, or the low bytes are in one array.
inline bool histogram_block_may_hold_calls(const LoadHistogram& histogram, std::uint32_t b) {
    return histogram.blocks[b] || histogram.low;
}

// The calls of every bucket of block `b`, into `calls` (for a block not made, zeros, or the array's
// low bytes of a busy histogram).
void histogram_block_counts(const LoadHistogram& histogram, std::uint32_t b, std::uint64_t* calls);

// Calls `visit(bucket, calls)` for every bucket with calls, lowest first.
template <typename Visit>
void histogram_for_each(const LoadHistogram& histogram, Visit&& visit) {
    std::uint64_t calls[HISTOGRAM_BLOCK_BUCKETS];
    for (std::uint32_t b = 0; b < HISTOGRAM_BLOCKS; ++b) {
        if (!histogram_block_may_hold_calls(histogram, b)) continue;
        histogram_block_counts(histogram, b, calls);
        for (std::uint32_t i = 0; i < HISTOGRAM_BLOCK_BUCKETS; ++i) {
            if (calls[i] != 0) visit(b * HISTOGRAM_BLOCK_BUCKETS + i, calls[i]);
        }
    }
}

// Adds every call of `from` to `into`, a block at a time.
void histogram_merge(LoadHistogram& into, const LoadHistogram& from);

// Frees every block and the low bytes: the histogram holds no calls (and keeps its owner's allowance).
void histogram_clear(LoadHistogram& histogram);

// The bytes the histogram's blocks take (without the allocator's own bookkeeping, and without the
// array of low bytes).
std::size_t histogram_block_bytes(const LoadHistogram& histogram);

// The nearest-rank percentile of the counted calls, in cycles: the representative of the lowest
// bucket whose calls together with all lower ones reach ceil(total * per_100000 / 100000) (at least
// one call), clamped into [min, max]. `per_100000` is the percent times 1000 (99.9 % -> 99900).
// With 10 calls in buckets 5 (x3), 7 (x6), 9 (x1): p50 -> rank 5 -> 7; p90 -> rank 9 -> 7; p99 ->
// rank 10 -> 9.
std::uint64_t histogram_percentile(const LoadHistogram& histogram, std::uint64_t total, std::uint32_t per_100000,
                                   std::uint32_t min, std::uint32_t max);

}  // namespace cycalc
