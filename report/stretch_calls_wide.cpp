// A stretch's calls with AVX-512: sixteen records' states compared, their buckets found and their
// sum and extremes kept side by side; then each call's byte in the histogram, one by one.
#include "report/stretch_calls.h"

#include <bit>

#include "platform/portable.h"

#if defined(CYCALC_WIDE)

CYCALC_WIDE_HEADERS_WARNINGS_OFF

namespace cycalc {

namespace {

// The buckets of sixteen counts, as histogram_bucket gives them. The highest bit's index is the
// exponent of the count as a float rounded toward zero (which never rounds up to the next power):
//   1000 | 512 -> 1000.0f, exponent 127 + 9 -> shift 0 -> bucket 1000
//   4294967295 -> 4294967040.0f, exponent 127 + 31 -> shift 22 -> 11264 + 1023 = 12287
CYCALC_WIDE_TARGET __m512i histogram_buckets(__m512i cycles) {
    const __m512 as_float = _mm512_cvt_roundepu32_ps(_mm512_or_si512(cycles, _mm512_set1_epi32(HISTOGRAM_PIECE_BUCKETS)),
                                                     _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m512i shift = _mm512_sub_epi32(_mm512_srli_epi32(_mm512_castps_si512(as_float), 23), _mm512_set1_epi32(127 + 9));
    return _mm512_add_epi32(_mm512_slli_epi32(shift, 9), _mm512_srlv_epi32(cycles, shift));
}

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
    alignas(64) std::uint32_t buckets[16];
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
        _mm512_store_si512(buckets, histogram_buckets(cycles));
        if (std::uint8_t* const lows = histogram.low.get()) {
            for (unsigned i = 0; i < taken; ++i) histogram_add_to_low_byte(histogram, lows, buckets[i]);
        } else {
            for (unsigned i = 0; i < taken; ++i) histogram_add_to_bucket(histogram, buckets[i]);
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
