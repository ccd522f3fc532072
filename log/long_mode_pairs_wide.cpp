// Long mode's values from the halves of parsed blocks with AVX-512: sixteen plain pairs at a time,
// the low and high halves taken apart by two permutes.
#include "log/long_mode_pairs_kernel.h"

namespace cycalc {

#if defined(CYCALC_WIDE)

CYCALC_WIDE_HEADERS_WARNINGS_OFF

namespace {

// Sixteen pairs at a time (log/long_mode_pairs_kernel.h's GROUPS).
CYCALC_WIDE_TARGET std::size_t pair_sixteen_at_a_time(const std::uint32_t* halves, std::size_t count, std::uint32_t* values) {
    const __m512i even = _mm512_set_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
    const __m512i odd = _mm512_add_epi32(even, _mm512_set1_epi32(1));
    const __m512i not_plain_low = _mm512_set1_epi32(static_cast<int>(NOT_PLAIN_LOW));
    const __m512i general_line = _mm512_set1_epi32(static_cast<int>(GENERAL_LINE));
    std::size_t taken = 0;
    for (; count - taken >= 32; taken += 32) {
        const __m512i first = _mm512_loadu_si512(halves + taken);
        const __m512i second = _mm512_loadu_si512(halves + taken + 16);
        const __m512i lows = _mm512_permutex2var_epi32(first, even, second);
        const __m512i highs = _mm512_permutex2var_epi32(first, odd, second);
        if ((_mm512_test_epi32_mask(lows, not_plain_low) | _mm512_test_epi32_mask(highs, general_line)) != 0) break;
        // The shift drops the high half's flags above its 16 bits, as plain_pair's mask does.
        _mm512_storeu_si512(values + taken / 2, _mm512_or_si512(_mm512_slli_epi32(highs, 16), lows));
    }
    return taken;
}

struct SixteenPairs {
    static std::size_t pair_groups(const std::uint32_t* halves, std::size_t count, std::uint32_t* values) {
        return pair_sixteen_at_a_time(halves, count, values);
    }
};

}  // namespace

CYCALC_WIDE_TARGET std::size_t pair_block_halves_wide(const char* block, std::uint32_t* halves, const std::uint32_t* starts,
                                                      std::size_t count, PendingLowLine& pending) {
    return pair_block_halves_with<SixteenPairs>(block, halves, starts, count, pending);
}

#else

// A build without the wide code: the plain pairing under this name too (the set is never chosen).
std::size_t pair_block_halves_wide(const char* block, std::uint32_t* halves, const std::uint32_t* starts, std::size_t count,
                                   PendingLowLine& pending) {
    return pair_block_halves_with<EightPairs>(block, halves, starts, count, pending);
}

#endif

}  // namespace cycalc
