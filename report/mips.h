// A call's load in cycles per second ("MIPs" in the report): its cycle count times the calls per
// second of the routine under test.
#pragma once

#include <cstdint>

namespace cycalc {

// 8000 Hz sample rate / 20 samples per call.
inline constexpr float CALLS_PER_SECOND = 400.0f;

// The exact load of a call: at most 4294967295 * 400 = 1717986918000, below 2^41, so a double holds
// it exactly. 200 cycles -> 80000.0; 16777217 cycles -> 6710886800.0 (in float: 6710886912.0).
inline double exact_mips(std::uint32_t cycles) { return static_cast<double>(cycles) * static_cast<double>(CALLS_PER_SECOND); }

// The same load as an integer. 200 -> 80000
inline std::uint64_t exact_mips_integer(std::uint32_t cycles) {
    return std::uint64_t{cycles} * static_cast<std::uint64_t>(CALLS_PER_SECOND);
}

// The exact load rounded once to single precision: the product is an exact integer, and the
// conversion of an integer to float rounds once, as the conversion of the exact double does.
//   16777217 -> 6710886912.0f
inline float exact_mips_float(std::uint32_t cycles) {
    return static_cast<float>(static_cast<std::int64_t>(exact_mips_integer(cycles)));
}

// The most cycles whose load stays within `limit` (not negative): a call is above a budget when its
// cycles exceed this, compared as integers on the hot path.
//   80000.0 -> 200   80399.9 -> 200   79999.9 -> 199   0.0 -> 0   1e300 -> 4294967295
inline std::uint32_t most_cycles_within(double limit) {
    if (limit >= exact_mips(UINT32_MAX)) return UINT32_MAX;
    // The quotient is within one of the answer; the exact loads settle it.
    auto cycles = static_cast<std::uint32_t>(limit / static_cast<double>(CALLS_PER_SECOND));
    while (cycles < UINT32_MAX && exact_mips(cycles + 1) <= limit) ++cycles;
    while (cycles > 0 && exact_mips(cycles) > limit) --cycles;
    return cycles;
}

}  // namespace cycalc
