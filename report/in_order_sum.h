// A run's float sum of loads taken sixteen loads at a time, with the very result of one rounded
// float addition after the other, for the wide kernel set.
#pragma once

#include <cmath>

#include "platform/portable.h"

namespace cycalc {

// Where a float sum s lies between 2^e and 2^(e+1), the floats are the multiples of the spacing
// u = 2^(e-23), s among them. A rounded addition s + x then gives s plus x rounded to a multiple of
// u, whatever s is, unless x lies exactly halfway between two multiples (the sum then goes to the
// even multiple, which depends on s) or the sum leaves the stretch (the spacing changes). While
// neither happens, loads add as whole numbers of u, in any order, without waiting for each other.
// Below 2^24 every whole number is a float: a whole sum there has spacing 1 (loads are whole).
//   sum 2^30 (u = 128), loads 100 and 50 -> 2^30 + 128 (100 rounds up to 128, 50 down to 0)
//   then a load of 64, halfway: added one by one -> 2^30 + 256 (the even multiple)
struct InOrderSum {
    double units;     // the sum as a count of spacings: a whole number below 2^24, or 2^24 (below)
    double spacing;   // a power of two (but below)
    double per_unit;  // 1 / spacing (but below)
};

// 2^24 spacings: where the sum's stretch ends. A sum that is neither a whole number below 2^24 nor
// a positive finite float (a run's sum never is) is held as 2^24 units of its own value scaled,
// exactly, with 0 units per load: every group's test then fails, and its loads are added one by one.
inline constexpr double IN_ORDER_UNITS_END = 16777216.0;

inline InOrderSum in_order_sum(float sum) {
    if (sum >= 0.0f && sum < 16777216.0f && sum == std::floor(sum)) return {sum, 1.0, 1.0};
    if (!(sum > 0.0f) || std::isinf(sum)) {
        return {IN_ORDER_UNITS_END, static_cast<double>(sum) / IN_ORDER_UNITS_END, 0.0};
    }
    int exponent = 0;
    std::frexp(sum, &exponent);  // sum in [2^(exponent - 1), 2^exponent)
    const double spacing = std::ldexp(1.0, exponent - 24);
    return {static_cast<double>(sum) / spacing, spacing, 1.0 / spacing};
}

// The sum as a float: exact, a float's significand times a power of two.
inline float in_order_sum_value(const InOrderSum& sum) { return static_cast<float>(sum.units * sum.spacing); }

#if defined(CYCALC_WIDE)

// The loads added one after the other, as the rule says: where they are halfway or leave the stretch.
CYCALC_WIDE_TARGET CYCALC_NOINLINE inline void add_one_by_one(InOrderSum& sum, __m256 first, __m256 second) {
    alignas(32) float loads[16];
    _mm256_store_ps(loads, first);
    _mm256_store_ps(loads + 8, second);
    float value = in_order_sum_value(sum);
    for (const float load : loads) value = value + load;
    sum = in_order_sum(value);
}

// Adds sixteen loads (whole numbers, not negative; `first` then `second`) to the sum. Only the last
// addition waits for the sum; the loads' rounding and their total do not, so successive groups
// overlap where one float addition after the other would wait 16 times.
CYCALC_WIDE_TARGET CYCALC_ALWAYS_INLINE void add_in_order(InOrderSum& sum, __m256 first, __m256 second) {
    const __m512d per_unit = _mm512_set1_pd(sum.per_unit);
    // The loads in spacings (a power of two: exact), rounded to whole spacings.
    const __m512d first_units = _mm512_mul_pd(_mm512_cvtps_pd(first), per_unit);
    const __m512d second_units = _mm512_mul_pd(_mm512_cvtps_pd(second), per_unit);
    const __m512d first_whole = _mm512_roundscale_pd(first_units, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m512d second_whole = _mm512_roundscale_pd(second_units, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m512d half = _mm512_set1_pd(0.5);
    const __mmask8 halfway = _mm512_cmp_pd_mask(_mm512_abs_pd(_mm512_sub_pd(first_units, first_whole)), half, _CMP_EQ_OQ) |
                             _mm512_cmp_pd_mask(_mm512_abs_pd(_mm512_sub_pd(second_units, second_whole)), half, _CMP_EQ_OQ);
    // Whole numbers, exact up to 2^53; a total past that stays past 2^24 (each rounding is of a
    // sum of numbers not negative), so the test below fails as it should.
    const double after = sum.units + _mm512_reduce_add_pd(_mm512_add_pd(first_whole, second_whole));
    if (halfway == 0 && after < IN_ORDER_UNITS_END) {
        sum.units = after;
    } else {
        add_one_by_one(sum, first, second);
    }
}

#endif

}  // namespace cycalc
