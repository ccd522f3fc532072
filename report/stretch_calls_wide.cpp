// A stretch's calls with AVX-512: sixteen records' states compared and their sum and extremes kept
// side by side; then each call's bucket and its byte in the histogram, one by one.
#include "report/stretch_calls.h"

#include <bit>

#include "platform/portable.h"

#if defined(CYCALC_WIDE)

CYCALC_WIDE_HEADERS_WARNINGS_OFF

namespace cycalc {

namespace {

// The mask of the first `records` records' values (two each) among the eight of a vector.
constexpr __mmask16 value_mask(std::size_t records) {
    return records >= 8 ? static_cast<__mmask16>(0xffff) : static_cast<__mmask16>((1u << (2 * records)) - 1);
}

// The stretch sixteen records at a time.
CYCALC_WIDE_TARGET CYCALC_NOINLINE StretchCalls take_stretch_groups(LoadHistogram& histogram, const std::uint32_t* values,
                                                                    std::size_t limit) {
    const __m512i even = _mm512_set_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
    const __m512i odd = _mm512_add_epi32(even, _mm512_set1_epi32(1));
    const __m512i state = _mm512_set1_epi32(static_cast<int>(values[0]));
    __m512i min = _mm512_set1_epi32(-1);
    __m512i max = _mm512_setzero_si512();
    __m512i sum = _mm512_setzero_si512();
    std::size_t end = 0;
    for (;;) {
        // Up to sixteen records, none past the limit: masked loads read nothing beyond it.
        const std::size_t records = limit - end < 16 ? limit - end : 16;
        const std::uint32_t* const at = values + 2 * end;
        const __m512i low = _mm512_maskz_loadu_epi32(value_mask(records), at);
        const __m512i high = _mm512_maskz_loadu_epi32(records > 8 ? value_mask(records - 8) : 0, at + 16);
        const __m512i states = _mm512_permutex2var_epi32(low, even, high);
        const __m512i cycles = _mm512_permutex2var_epi32(low, odd, high);
        const auto loaded = static_cast<__mmask16>(records == 16 ? 0xffff : (1u << records) - 1);
        const unsigned same = _mm512_mask_cmpeq_epi32_mask(loaded, states, state);
        // The records before the first of another state (or the first not loaded).
        const auto taken = static_cast<unsigned>(std::countr_one(same));
        const auto take = static_cast<__mmask16>(taken == 16 ? 0xffff : (1u << taken) - 1);
        min = _mm512_mask_min_epu32(min, take, min, cycles);
        max = _mm512_mask_max_epu32(max, take, max, cycles);
        sum = _mm512_add_epi64(sum, _mm512_maskz_cvtepu32_epi64(static_cast<__mmask8>(take), _mm512_castsi512_si256(cycles)));
        sum = _mm512_add_epi64(
            sum, _mm512_maskz_cvtepu32_epi64(static_cast<__mmask8>(take >> 8), _mm512_extracti64x4_epi64(cycles, 1)));
        // Each call's bucket from its count, a few scalar instructions: buckets found sixteen at a
        // time in a vector, stored and loaded one by one, cost more, as a load from part of a wide
        // store may wait until the store is done.
        if (std::uint8_t* const lows = histogram.low.get()) {
            for (unsigned i = 0; i < taken; ++i) histogram_add_to_low_byte(histogram, lows, histogram_bucket(at[2 * i + 1]));
        } else {
            for (unsigned i = 0; i < taken; ++i) histogram_add_to_bucket(histogram, histogram_bucket(at[2 * i + 1]));
        }
        // The next group's place follows the branch, which foresees whole groups: it does not wait
        // for this group's loads, compare and mask, as `end += taken` would.
        if (taken < records) {
            end += taken;
            break;
        }
        end += records;
        if (end == limit) break;
    }
    return StretchCalls{end, static_cast<std::uint64_t>(_mm512_reduce_add_epi64(sum)), _mm512_reduce_min_epu32(min),
                        _mm512_reduce_max_epu32(max)};
}

}  // namespace

StretchCalls take_stretch_calls_wide(LoadHistogram& histogram, const std::uint32_t* values, std::size_t limit) {
    // A stretch that ends within its first sixteen records costs less one by one than the set-up of
    // the vectors and their sums at the end (the sixteenth record's state, values[30], first: it says most).
    if (limit < 16 || values[30] != values[0]) return take_stretch_calls_plain(histogram, values, limit);
    return take_stretch_groups(histogram, values, limit);
}

}  // namespace cycalc

#else

namespace cycalc {

// A build without the wide code: the plain kernel under this name too (the set is never chosen).
StretchCalls take_stretch_calls_wide(LoadHistogram& histogram, const std::uint32_t* values, std::size_t limit) {
    return take_stretch_calls_plain(histogram, values, limit);
}

}  // namespace cycalc

#endif
