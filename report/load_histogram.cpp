// The histogram's buckets, its blocks (made, escaped into, written anew with a wider high part) and
// percentiles.
#include "report/load_histogram.h"

#include <cstring>

#include "platform/portable.h"

namespace cycalc {

namespace {

// What the low byte and a high part of `bits` hold of a count: 2^(8 + bits) - 1 (all of it at 64).
std::uint64_t regular_limit(unsigned bits) { return bits >= 56 ? UINT64_MAX : (std::uint64_t{1} << (8 + bits)) - 1; }

std::uint64_t load_high(const std::uint8_t* high, unsigned bits, std::size_t i) {
    switch (bits) {
        case 4:
            return (high[i / 2] >> (4 * (i % 2))) & 0xf;
        case 8:
            return high[i];
        case 16: {
            std::uint16_t count;
            std::memcpy(&count, high + 2 * i, sizeof count);
            return count;
        }
        case 32: {
            std::uint32_t count;
            std::memcpy(&count, high + 4 * i, sizeof count);
            return count;
        }
        default: {
            std::uint64_t count;
            std::memcpy(&count, high + 8 * i, sizeof count);
            return count;
        }
    }
}

// Stores `count` (below 2^bits) as bucket i's high part.
void store_high(std::uint8_t* high, unsigned bits, std::size_t i, std::uint64_t count) {
    if (bits == 4) {
        const unsigned shift = 4 * (i % 2);
        high[i / 2] = static_cast<std::uint8_t>((high[i / 2] & ~(0xfu << shift)) | (static_cast<unsigned>(count) << shift));
    } else if (bits == 8) {
        high[i] = static_cast<std::uint8_t>(count);
    } else if (bits == 16) {
        const auto narrow = static_cast<std::uint16_t>(count);
        std::memcpy(high + 2 * i, &narrow, sizeof narrow);
    } else if (bits == 32) {
        const auto narrow = static_cast<std::uint32_t>(count);
        std::memcpy(high + 4 * i, &narrow, sizeof narrow);
    } else {
        std::memcpy(high + 8 * i, &count, sizeof count);
    }
}

// Where block b's 128 low bytes are: in the array of low bytes once there is one, else in the block
// (null for a block not made).
std::uint8_t* low_bytes(const LoadHistogram& histogram, std::uint32_t b) {
    return histogram.low ? histogram.low.get() + std::size_t{b} * HISTOGRAM_BLOCK_BUCKETS : histogram.blocks[b].get();
}

// Sets bucket i of a block with a high part of `bits` to `calls`, taking or freeing its escape; its
// low byte is lows[i]. False when the count needs an escape and none is free, or more than an escape
// holds: the block is then left as it was.
bool store_count(std::uint8_t* block, std::uint8_t* lows, unsigned bits, std::uint32_t i, std::uint64_t calls) {
    std::uint8_t* escaped = block + HISTOGRAM_ESCAPE_BUCKETS_AT;
    std::uint8_t* carries = block + HISTOGRAM_ESCAPE_CARRIES_AT;
    std::size_t own = HISTOGRAM_ESCAPES, vacant = HISTOGRAM_ESCAPES;
    for (std::size_t e = 0; e < HISTOGRAM_ESCAPES; ++e) {
        if (escaped[e] == i + 1) own = e;
        if (escaped[e] == 0 && vacant == HISTOGRAM_ESCAPES) vacant = e;
    }
    const std::uint64_t limit = regular_limit(bits);
    std::size_t e = HISTOGRAM_ESCAPES;
    if (calls > limit) {
        if ((calls >> (8 + bits)) > UINT8_MAX) return false;
        e = own != HISTOGRAM_ESCAPES ? own : vacant;
        if (e == HISTOGRAM_ESCAPES) return false;
    }
    lows[i] = static_cast<std::uint8_t>(calls);
    if (bits != 0) store_high(block + HISTOGRAM_HIGH_AT, bits, i, (calls & limit) >> 8);
    if (own != HISTOGRAM_ESCAPES) escaped[own] = carries[own] = 0;
    if (e != HISTOGRAM_ESCAPES) {
        escaped[e] = static_cast<std::uint8_t>(i + 1);
        carries[e] = static_cast<std::uint8_t>(calls >> (8 + bits));
    }
    return true;
}

// Writes the calls of every bucket of block b with a high part of `bits` (from
// histogram_block_high_bits, so every count fits), the block made anew when its size changes.
void store_block(LoadHistogram& histogram, std::uint32_t b, unsigned bits, const std::uint64_t* calls) {
    if (!histogram.blocks[b] || histogram.high_bits[b] != bits) {
        histogram.blocks[b].reset(new std::uint8_t[histogram_block_size(bits)]{});
        histogram.high_bits[b] = static_cast<std::uint8_t>(bits);
    } else {
        std::memset(histogram.blocks[b].get() + HISTOGRAM_ESCAPE_BUCKETS_AT, 0, std::size_t{2} * HISTOGRAM_ESCAPES);
    }
    std::uint8_t* const lows = low_bytes(histogram, b);
    for (std::uint32_t i = 0; i < HISTOGRAM_BLOCK_BUCKETS; ++i) store_count(histogram.blocks[b].get(), lows, bits, i, calls[i]);
}

// Moves every bucket's low byte into one array: made blocks give theirs (and keep zeros).
void make_low_bytes(LoadHistogram& histogram) {
    histogram.low.reset(new std::uint8_t[HISTOGRAM_BUCKETS]{});
    for (std::uint32_t b = 0; b < HISTOGRAM_BLOCKS; ++b) {
        std::uint8_t* const block = histogram.blocks[b].get();
        if (block == nullptr) continue;
        std::memcpy(histogram.low.get() + std::size_t{b} * HISTOGRAM_BLOCK_BUCKETS, block, HISTOGRAM_BLOCK_BUCKETS);
        std::memset(block, 0, HISTOGRAM_BLOCK_BUCKETS);
    }
}

}  // namespace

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

unsigned histogram_block_high_bits(const std::uint64_t* calls, unsigned at_least) {
    for (const unsigned bits : {0u, 4u, 8u, 16u, 32u}) {
        if (bits < at_least) continue;
        const std::uint64_t limit = regular_limit(bits);
        std::size_t escapes = 0;
        bool fits = true;
        for (std::uint32_t i = 0; i < HISTOGRAM_BLOCK_BUCKETS && fits; ++i) {
            if (calls[i] <= limit) continue;
            ++escapes;
            fits = escapes <= HISTOGRAM_ESCAPES && (calls[i] >> (8 + bits)) <= UINT8_MAX;
        }
        if (fits) return bits;
    }
    return 64;
}

void histogram_add_calls(LoadHistogram& histogram, std::uint32_t bucket, std::uint64_t calls) {
    const std::uint32_t b = bucket / HISTOGRAM_BLOCK_BUCKETS;
    const std::uint32_t i = bucket % HISTOGRAM_BLOCK_BUCKETS;
    if (!histogram.blocks[b]) {
        histogram.blocks[b].reset(new std::uint8_t[histogram_block_size(0)]{});  // zeroed: no calls
        histogram.high_bits[b] = 0;
    }
    // A bucket holds at most the calls of a log, fewer than 2^64.
    const std::uint64_t total = histogram_calls(histogram, bucket) + calls;
    if (store_count(histogram.blocks[b].get(), low_bytes(histogram, b), histogram.high_bits[b], i, total)) return;
    // Out of escapes, or past one: the block written anew with a wider high part.
    std::uint64_t counts[HISTOGRAM_BLOCK_BUCKETS];
    histogram_block_counts(histogram, b, counts);
    counts[i] = total;
    store_block(histogram, b, histogram_block_high_bits(counts, histogram.high_bits[b]), counts);
}

void histogram_add_wrapped(LoadHistogram& histogram, std::uint32_t bucket) {
    histogram_add_calls(histogram, bucket, 256);
    if (histogram.low_array_allowed && !histogram.low && ++histogram.wraps == HISTOGRAM_LOW_ARRAY_AFTER_WRAPS) {
        make_low_bytes(histogram);
    }
}

std::uint64_t histogram_calls(const LoadHistogram& histogram, std::uint32_t bucket) {
    const std::uint32_t b = bucket / HISTOGRAM_BLOCK_BUCKETS;
    const std::uint32_t i = bucket % HISTOGRAM_BLOCK_BUCKETS;
    const std::uint8_t* block = histogram.blocks[b].get();
    if (block == nullptr) return histogram.low ? histogram.low[bucket] : 0;
    const unsigned bits = histogram.high_bits[b];
    std::uint64_t calls = low_bytes(histogram, b)[i];
    if (bits != 0) calls += load_high(block + HISTOGRAM_HIGH_AT, bits, i) << 8;
    for (std::size_t e = 0; e < HISTOGRAM_ESCAPES; ++e) {
        if (block[HISTOGRAM_ESCAPE_BUCKETS_AT + e] == i + 1) {
            calls += std::uint64_t{block[HISTOGRAM_ESCAPE_CARRIES_AT + e]} << (8 + bits);
        }
    }
    return calls;
}

void histogram_block_counts(const LoadHistogram& histogram, std::uint32_t b, std::uint64_t* calls) {
    const std::uint8_t* block = histogram.blocks[b].get();
    const std::uint8_t* const lows = low_bytes(histogram, b);
    if (block == nullptr) {
        for (std::uint32_t i = 0; i < HISTOGRAM_BLOCK_BUCKETS; ++i) calls[i] = lows != nullptr ? lows[i] : 0;
        return;
    }
    const unsigned bits = histogram.high_bits[b];
    for (std::uint32_t i = 0; i < HISTOGRAM_BLOCK_BUCKETS; ++i) calls[i] = lows[i];
    if (bits != 0) {
        for (std::uint32_t i = 0; i < HISTOGRAM_BLOCK_BUCKETS; ++i)
            calls[i] += load_high(block + HISTOGRAM_HIGH_AT, bits, i) << 8;
    }
    for (std::size_t e = 0; e < HISTOGRAM_ESCAPES; ++e) {
        const std::uint8_t bucket = block[HISTOGRAM_ESCAPE_BUCKETS_AT + e];
        if (bucket != 0) calls[bucket - 1] += std::uint64_t{block[HISTOGRAM_ESCAPE_CARRIES_AT + e]} << (8 + bits);
    }
}

void histogram_merge(LoadHistogram& into, const LoadHistogram& from) {
    std::uint64_t calls[HISTOGRAM_BLOCK_BUCKETS];
    std::uint64_t added[HISTOGRAM_BLOCK_BUCKETS];
    for (std::uint32_t b = 0; b < HISTOGRAM_BLOCKS; ++b) {
        if (!histogram_block_may_hold_calls(from, b)) continue;
        histogram_block_counts(from, b, added);
        // A busy histogram's array covers every block: merge only those that hold calls.
        bool any = false;
        for (std::uint32_t i = 0; i < HISTOGRAM_BLOCK_BUCKETS; ++i) any = any || added[i] != 0;
        if (!any) continue;
        histogram_block_counts(into, b, calls);
        for (std::uint32_t i = 0; i < HISTOGRAM_BLOCK_BUCKETS; ++i) calls[i] += added[i];
        store_block(into, b, histogram_block_high_bits(calls, into.blocks[b] ? into.high_bits[b] : 0), calls);
    }
}

void histogram_clear(LoadHistogram& histogram) {
    for (std::uint32_t b = 0; b < HISTOGRAM_BLOCKS; ++b) {
        histogram.blocks[b].reset();
        histogram.high_bits[b] = 0;
    }
    histogram.low.reset();
    histogram.wraps = 0;
}

std::size_t histogram_block_bytes(const LoadHistogram& histogram) {
    std::size_t bytes = 0;
    for (std::uint32_t b = 0; b < HISTOGRAM_BLOCKS; ++b) {
        if (histogram.blocks[b]) bytes += histogram_block_size(histogram.high_bits[b]);
    }
    return bytes;
}

std::uint64_t histogram_percentile(const LoadHistogram& histogram, std::uint64_t total, std::uint32_t per_100000,
                                   std::uint32_t min, std::uint32_t max) {
    // The rank in exact integers: total * per_100000 passes 64 bits for logs of 2^47 calls.
    const Uint128 scaled = static_cast<Uint128>(total) * per_100000;
    std::uint64_t rank = static_cast<std::uint64_t>((scaled + 99999) / 100000);
    if (rank == 0) rank = 1;
    // The lowest bucket that reaches the rank, a block at a time; the blocks above it unread.
    std::uint64_t below = 0;
    std::uint64_t found = max;
    bool done = false;
    std::uint64_t calls[HISTOGRAM_BLOCK_BUCKETS];
    for (std::uint32_t b = 0; b < HISTOGRAM_BLOCKS && !done; ++b) {
        if (!histogram_block_may_hold_calls(histogram, b)) continue;
        histogram_block_counts(histogram, b, calls);
        for (std::uint32_t i = 0; i < HISTOGRAM_BLOCK_BUCKETS && !done; ++i) {
            below += calls[i];
            if (below >= rank) {
                found = histogram_representative(b * HISTOGRAM_BLOCK_BUCKETS + i);
                done = true;
            }
        }
    }
    if (found < min) found = min;
    if (found > max) found = max;
    return found;
}

}  // namespace cycalc
