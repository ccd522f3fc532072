// Sixteen records of one run at a time: the loads converted side by side and their largest found by
// a reduction (a maximum does not depend on the order), the sum still one float addition after the
// other, in the records' order.
#include "report/wide_records.h"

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
    float group_samples = totals.samples;
    float group_sum = totals.sum;
    float group_peak = totals.peak;
    std::size_t i = 0;
    // Up to eight groups' loads converted into `load` first, then added from there one by one: the
    // additions then wait for nothing but each other.
    constexpr std::size_t GROUPS = 8;
    alignas(64) float load[16 * GROUPS];
    for (;;) {
        std::size_t groups = 0;
        __m512 largest = _mm512_setzero_ps();
        bool other_state = false;
        while (groups < GROUPS && count - i >= 32 && group_samples + static_cast<float>(16 * groups) <= LAST_EXACT_GROUP_START) {
            const __m512i first = _mm512_loadu_si512(values + i);
            const __m512i second = _mm512_loadu_si512(values + i + 16);
            if ((_mm512_mask_cmpneq_epi32_mask(0x5555, first, run_state) |
                 _mm512_mask_cmpneq_epi32_mask(0x5555, second, run_state)) != 0) {
                other_state = true;
                break;
            }
            // Each cycle count (the high half of a 64-bit lane) times 400, exact in 64 bits, then
            // rounded once to float, as exact_mips_float does.
            const __m256 first_loads = _mm512_cvtepi64_ps(_mm512_mul_epu32(_mm512_srli_epi64(first, 32), calls_per_second));
            const __m256 second_loads = _mm512_cvtepi64_ps(_mm512_mul_epu32(_mm512_srli_epi64(second, 32), calls_per_second));
            const __m512 loads = _mm512_insertf32x8(_mm512_castps256_ps512(first_loads), second_loads, 1);
            _mm512_store_ps(load + 16 * groups, loads);
            largest = _mm512_max_ps(largest, loads);
            ++groups;
            i += 32;
        }
        if (groups == 0) break;
        for (std::size_t k = 0; k < 16 * groups; ++k) group_sum = group_sum + load[k];
        group_samples = group_samples + static_cast<float>(16 * groups);  // a whole number to 2^24: exact
        const float block_largest = _mm512_reduce_max_ps(largest);
        group_peak = block_largest > group_peak ? block_largest : group_peak;
        if (other_state || groups < GROUPS) break;
    }
    return RunTotals{group_samples, group_sum, group_peak, i};
}

}  // namespace cycalc

#endif
