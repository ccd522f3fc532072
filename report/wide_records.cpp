// Sixteen records of one run at a time: the loads converted side by side, their largest found by a
// reduction (a maximum does not depend on the order), and their sum added as whole spacings of the
// float sum (report/in_order_sum.h), which gives what one float addition after the other gives.
#include "report/wide_records.h"

#include "report/in_order_sum.h"
#include "report/mips.h"

#if defined(CYCALC_WIDE)

CYCALC_WIDE_HEADERS_WARNINGS_OFF

namespace cycalc {

CYCALC_WIDE_TARGET RunTotals apply_record_groups_wide(std::uint32_t state, const std::uint32_t* values, std::size_t count,
                                                      RunTotals totals) {
    // Up to this count, 16 more stay exact: every whole number to 2^24 is a float.
    constexpr float LAST_EXACT_GROUP_START = 16777216.0f - 16.0f;
    const __m512i run_state = _mm512_set1_epi32(static_cast<int>(state));
    const __m512i calls_per_second = _mm512_set1_epi64(static_cast<long long>(CALLS_PER_SECOND));
    InOrderSum sum = in_order_sum(totals.sum);
    float samples = totals.samples;
    __m512 largest = _mm512_setzero_ps();
    std::size_t i = 0;
    while (count - i >= 32 && samples <= LAST_EXACT_GROUP_START) {
        const __m512i first = _mm512_loadu_si512(values + i);
        const __m512i second = _mm512_loadu_si512(values + i + 16);
        if ((_mm512_mask_cmpneq_epi32_mask(0x5555, first, run_state) |
             _mm512_mask_cmpneq_epi32_mask(0x5555, second, run_state)) != 0) {
            break;
        }
        // Each cycle count (the high half of a 64-bit lane) times 400, exact in 64 bits, then
        // rounded once to float, as exact_mips_float does.
        const __m256 first_loads = _mm512_cvtepi64_ps(_mm512_mul_epu32(_mm512_srli_epi64(first, 32), calls_per_second));
        const __m256 second_loads = _mm512_cvtepi64_ps(_mm512_mul_epu32(_mm512_srli_epi64(second, 32), calls_per_second));
        add_in_order(sum, first_loads, second_loads);
        largest = _mm512_max_ps(largest, _mm512_insertf32x8(_mm512_castps256_ps512(first_loads), second_loads, 1));
        samples = samples + 16.0f;  // a whole number to 2^24: exact
        i += 32;
    }
    if (i == 0) return RunTotals{totals.samples, totals.sum, totals.peak, 0};
    const float group_peak = _mm512_reduce_max_ps(largest);
    return RunTotals{samples, in_order_sum_value(sum), group_peak > totals.peak ? group_peak : totals.peak, i};
}

}  // namespace cycalc

#endif
