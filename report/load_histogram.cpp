// The histogram's buckets, its blocks (made, escaped into, given their high parts) and percentiles.
#include "report/load_histogram.h"

#include <cstring>

namespace cycalc {

namespace {

// The bytes per count a high part needs for `high` (a count of 256 calls): 1, 2, 4 or 8.
unsigned width_for(std::uint64_t high) {
    if (high <= UINT8_MAX) return 1;
    if (high <= UINT16_MAX) return 2;
    if (high <= UINT32_MAX) return 4;
    return 8;
}

std::uint64_t load_high(const std::uint8_t* high, unsigned width, std::uint32_t i) {
    switch (width) {
        case 1:
            return high[i];
        case 2: {
            std::uint16_t count;
            std::memcpy(&count, high + 2 * i, sizeof count);
            return count;
        }
        case 4: {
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

void store_high(std::uint8_t* high, unsigned width, std::uint32_t i, std::uint64_t count) {
    if (width == 1) {
        high[i] = static_cast<std::uint8_t>(count);
    } else if (width == 2) {
        const auto narrow = static_cast<std::uint16_t>(count);
        std::memcpy(high + 2 * i, &narrow, sizeof narrow);
    } else if (width == 4) {
        const auto narrow = static_cast<std::uint32_t>(count);
        std::memcpy(high + 4 * i, &narrow, sizeof narrow);
    } else {
        std::memcpy(high + 8 * i, &count, sizeof count);
    }
}

// Sets bucket `i` of a block without high part to `calls` (at most 65,535). False when the count
// needs an escape and all four hold other buckets: the block is then left as it was.
bool store_escaped(std::uint8_t* block, std::uint32_t i, std::uint64_t calls) {
    std::uint8_t* escaped = block + HISTOGRAM_ESCAPE_BUCKETS_AT;
    std::uint8_t* carries = block + HISTOGRAM_ESCAPE_CARRIES_AT;
    std::size_t own = HISTOGRAM_ESCAPES, vacant = HISTOGRAM_ESCAPES;
    for (std::size_t e = 0; e < HISTOGRAM_ESCAPES; ++e) {
        if (escaped[e] == i + 1) own = e;
        if (escaped[e] == 0 && vacant == HISTOGRAM_ESCAPES) vacant = e;
    }
    if (calls <= UINT8_MAX) {
        block[i] = static_cast<std::uint8_t>(calls);
        if (own != HISTOGRAM_ESCAPES) escaped[own] = carries[own] = 0;
        return true;
    }
    const std::size_t e = own != HISTOGRAM_ESCAPES ? own : vacant;
    if (e == HISTOGRAM_ESCAPES) return false;
    block[i] = static_cast<std::uint8_t>(calls);
    escaped[e] = static_cast<std::uint8_t>(i + 1);
    carries[e] = static_cast<std::uint8_t>(calls >> 8);
    return true;
}

// The high part block `b` needs for `calls`: none (0) while the escapes hold every count past 255,
// else as wide as the largest count of 256 calls needs, and never narrower than the one it has.
unsigned high_width_for(const LoadHistogram& histogram, std::uint32_t b, const std::uint64_t* calls) {
    std::uint64_t largest = 0;
    std::size_t escapes = 0;
    for (std::uint32_t i = 0; i < HISTOGRAM_BLOCK_BUCKETS; ++i) {
        if (calls[i] > largest) largest = calls[i];
        escapes += calls[i] > UINT8_MAX ? 1 : 0;
    }
    const unsigned width = histogram.high_width[b];
    if (width == 0 && escapes <= HISTOGRAM_ESCAPES && largest <= UINT16_MAX) return 0;
    const unsigned needed = width_for(largest >> 8);
    return needed > width ? needed : width;
}

// Writes the calls of every bucket of a made block `b`, with a high part of `width` bytes per count
// (0: none, the escapes hold the counts past 255), made anew when its width changes.
void store_block(LoadHistogram& histogram, std::uint32_t b, unsigned width, const std::uint64_t* calls) {
    std::uint8_t* block = histogram.blocks[b].get();
    std::memset(block + HISTOGRAM_ESCAPE_BUCKETS_AT, 0, 2 * HISTOGRAM_ESCAPES);
    if (histogram.high_width[b] != width) {
        histogram.high[b].reset(width == 0 ? nullptr : new std::uint8_t[std::size_t{HISTOGRAM_BLOCK_BUCKETS} * width]);
        histogram.high_width[b] = static_cast<std::uint8_t>(width);
    }
    std::uint8_t* high = histogram.high[b].get();
    for (std::uint32_t i = 0; i < HISTOGRAM_BLOCK_BUCKETS; ++i) {
        if (width == 0) {
            store_escaped(block, i, calls[i]);  // holds: high_width_for left room in the escapes
        } else {
            block[i] = static_cast<std::uint8_t>(calls[i]);
            store_high(high, width, i, calls[i] >> 8);
        }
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

void histogram_add_calls(LoadHistogram& histogram, std::uint32_t bucket, std::uint64_t calls) {
    const std::uint32_t b = bucket / HISTOGRAM_BLOCK_BUCKETS;
    const std::uint32_t i = bucket % HISTOGRAM_BLOCK_BUCKETS;
    if (!histogram.blocks[b]) histogram.blocks[b].reset(new std::uint8_t[HISTOGRAM_BLOCK_BYTES]{});  // zeroed: no calls
    // A bucket holds at most the calls of a log, fewer than 2^64.
    const std::uint64_t total = histogram_calls(histogram, bucket) + calls;
    std::uint8_t* block = histogram.blocks[b].get();
    const unsigned width = histogram.high_width[b];
    if (width == 0 && total <= UINT16_MAX && store_escaped(block, i, total)) return;
    if (width != 0 && width_for(total >> 8) <= width) {
        block[i] = static_cast<std::uint8_t>(total);
        store_high(histogram.high[b].get(), width, i, total >> 8);
        return;
    }
    // Out of escapes, or past what the high part holds: the block written anew.
    std::uint64_t counts[HISTOGRAM_BLOCK_BUCKETS];
    histogram_block_counts(histogram, b, counts);
    counts[i] = total;
    store_block(histogram, b, high_width_for(histogram, b, counts), counts);
}

std::uint64_t histogram_calls(const LoadHistogram& histogram, std::uint32_t bucket) {
    const std::uint32_t b = bucket / HISTOGRAM_BLOCK_BUCKETS;
    const std::uint32_t i = bucket % HISTOGRAM_BLOCK_BUCKETS;
    const std::uint8_t* block = histogram.blocks[b].get();
    if (block == nullptr) return 0;
    if (histogram.high_width[b] != 0) return block[i] + (load_high(histogram.high[b].get(), histogram.high_width[b], i) << 8);
    std::uint64_t calls = block[i];
    for (std::size_t e = 0; e < HISTOGRAM_ESCAPES; ++e) {
        if (block[HISTOGRAM_ESCAPE_BUCKETS_AT + e] == i + 1) calls += std::uint64_t{block[HISTOGRAM_ESCAPE_CARRIES_AT + e]} << 8;
    }
    return calls;
}

void histogram_block_counts(const LoadHistogram& histogram, std::uint32_t b, std::uint64_t* calls) {
    const std::uint8_t* block = histogram.blocks[b].get();
    if (block == nullptr) {
        for (std::uint32_t i = 0; i < HISTOGRAM_BLOCK_BUCKETS; ++i) calls[i] = 0;
        return;
    }
    for (std::uint32_t i = 0; i < HISTOGRAM_BLOCK_BUCKETS; ++i) calls[i] = block[i];
    const unsigned width = histogram.high_width[b];
    if (width != 0) {
        const std::uint8_t* high = histogram.high[b].get();
        for (std::uint32_t i = 0; i < HISTOGRAM_BLOCK_BUCKETS; ++i) calls[i] += load_high(high, width, i) << 8;
        return;
    }
    for (std::size_t e = 0; e < HISTOGRAM_ESCAPES; ++e) {
        const std::uint8_t bucket = block[HISTOGRAM_ESCAPE_BUCKETS_AT + e];
        if (bucket != 0) calls[bucket - 1] += std::uint64_t{block[HISTOGRAM_ESCAPE_CARRIES_AT + e]} << 8;
    }
}

void histogram_merge(LoadHistogram& into, const LoadHistogram& from) {
    std::uint64_t calls[HISTOGRAM_BLOCK_BUCKETS];
    std::uint64_t added[HISTOGRAM_BLOCK_BUCKETS];
    for (std::uint32_t b = 0; b < HISTOGRAM_BLOCKS; ++b) {
        if (!from.blocks[b]) continue;
        if (!into.blocks[b]) into.blocks[b].reset(new std::uint8_t[HISTOGRAM_BLOCK_BYTES]{});
        histogram_block_counts(into, b, calls);
        histogram_block_counts(from, b, added);
        for (std::uint32_t i = 0; i < HISTOGRAM_BLOCK_BUCKETS; ++i) calls[i] += added[i];
        store_block(into, b, high_width_for(into, b, calls), calls);
    }
}

void histogram_clear(LoadHistogram& histogram) {
    for (std::uint32_t b = 0; b < HISTOGRAM_BLOCKS; ++b) {
        histogram.blocks[b].reset();
        histogram.high[b].reset();
        histogram.high_width[b] = 0;
    }
}

std::size_t histogram_block_bytes(const LoadHistogram& histogram) {
    std::size_t bytes = 0;
    for (std::uint32_t b = 0; b < HISTOGRAM_BLOCKS; ++b) {
        if (histogram.blocks[b]) bytes += HISTOGRAM_BLOCK_BYTES;
        bytes += std::size_t{HISTOGRAM_BLOCK_BUCKETS} * histogram.high_width[b];
    }
    return bytes;
}

std::uint64_t histogram_percentile(const LoadHistogram& histogram, std::uint64_t total, std::uint32_t per_100000,
                                   std::uint32_t min, std::uint32_t max) {
    // The rank in exact integers: total * per_100000 passes 64 bits for logs of 2^47 calls.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(total) * per_100000;
    std::uint64_t rank = static_cast<std::uint64_t>((scaled + 99999) / 100000);
    if (rank == 0) rank = 1;
    // The lowest bucket that reaches the rank, a block at a time; the blocks above it unread.
    std::uint64_t below = 0;
    std::uint64_t found = max;
    bool done = false;
    std::uint64_t calls[HISTOGRAM_BLOCK_BUCKETS];
    for (std::uint32_t b = 0; b < HISTOGRAM_BLOCKS && !done; ++b) {
        if (!histogram.blocks[b]) continue;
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
