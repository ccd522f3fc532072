// The records of a run applied sixteen at a time with AVX-512: the wide kernel set's shortcut for the
// statistics of long runs, the same sums, peaks and counts as record by record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/portable.h"

namespace cycalc {

// The statistics of a run in progress as the records change them, and the count of values taken.
struct RunTotals {
    float samples;
    float sum;
    float peak;
    std::size_t taken;
};

#if defined(CYCALC_WIDE)
// The records at `values` (state ID and cycle count alternating, `count` values) in groups of 16
// while all 16 are of `state` and the sample count stays at most 2^24 (to there every count is
// exact): each call's load (the exact product, rounded once to float) added to the sum one after the
// other, the largest kept as the peak, 16 added to the sample count; `taken` counts the values.
//   state 1, 16 records {1, 10}, totals {3, 4000, 4000} -> {19, 68000, 4000}, taken 32
//   the same with a record of state 2 among them        -> {3, 4000, 4000}, taken 0
CYCALC_WIDE_TARGET RunTotals apply_record_groups_wide(std::uint32_t state, const std::uint32_t* values, std::size_t count,
                                                      RunTotals totals);
#endif

}  // namespace cycalc
