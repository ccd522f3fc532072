// The calls of a stretch of one state's records, taken at once into the state's histogram: how many,
// their sum and their extremes. One kernel per set, chosen with the others (setup/kernels.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "report/load_histogram.h"

namespace cycalc {

struct StretchCalls {
    std::size_t count;  // records taken
    std::uint64_t sum;  // their cycles: fewer than 2^32 records in a stretch, so no overflow
    std::uint32_t min;
    std::uint32_t max;
};

// Takes the first record of `values` (state ID and cycles alternating) and those after it of the
// same state, at most `limit` (at least 1) records: each call into `histogram`. Reads no value past
// the `limit` records.
//   values {7, 10, 7, 30, 8, 5}, limit 3 -> count 2, sum 40, min 10, max 30 (buckets 10 and 30)
//   the same, limit 1                    -> count 1, sum 10, min 10, max 10
using TakeStretchCalls = StretchCalls (*)(LoadHistogram& histogram, const std::uint32_t* values, std::size_t limit);
// Every processor's: one record at a time.
StretchCalls take_stretch_calls_plain(LoadHistogram& histogram, const std::uint32_t* values, std::size_t limit);
// AVX-512: the state compares, buckets, sum and extremes of sixteen records at a time, then each
// call's histogram byte.
StretchCalls take_stretch_calls_wide(LoadHistogram& histogram, const std::uint32_t* values, std::size_t limit);

// The index of the first of the records that holds `cycles` (one of them does).
inline std::size_t first_record_with(const std::uint32_t* values, std::uint32_t cycles) {
    std::size_t at = 0;
    while (values[2 * at + 1] != cycles) ++at;
    return at;
}

}  // namespace cycalc
