// Renderings of the report's three kinds of field: "%04lx", "%5lu" and "%1.2e".
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/portable.h"

namespace cycalc {

// Each writes its field at `out` (room for 16 characters) and returns the count of characters.

// Lower-case hexadecimal, at least 4 digits, zero-filled.
std::size_t format_hex_field(std::uint32_t value, char* out);

// Unsigned decimal, at least 5 characters, blank-filled on the left.
std::size_t format_decimal_field(std::uint32_t value, char* out);

// Three significant digits in scientific notation, d.dde+XX, for a non-negative finite double:
// rounded once on its exact binary value, halfway cases to the even digit, a full stop as point.
std::size_t format_sci(double value, char* out);

// The hexadecimal and the scientific field as a string, for the tables and labels around the
// report: 0x1 -> "0001", 0x10000 -> "10000"; 1600000.0 -> "1.60e+06".
std::string hex_field_text(std::uint32_t value);
std::string sci_text(double value);

// The same field for an integer below 10^19 (a cycle count, or a cycle count times 400), rendered
// with integer arithmetic alone: the digits are exact, so the rounding is too. Inline: the detail
// file has two such fields per line.
//   1234 -> "1.23e+03"     1235 -> "1.24e+03" (half, to even)     1245 -> "1.24e+03"
//   999500 -> "1.00e+06"   0 -> "0.00e+00"                        7 -> "7.00e+00"
inline std::size_t format_sci_integer(std::uint64_t value, char* out);

namespace sci_integer_detail {

inline constexpr std::array<std::uint64_t, 20> POWERS = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (auto& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// By the bit width of a value (0 to 64): its decimal exponent or one less (log10(2) * (width - 1)
// rounded down), and the power of ten at which it is one more (past 10^19: never).
struct ExponentGuess {
    std::uint64_t next_power;
    unsigned exponent;
};
inline constexpr std::array<ExponentGuess, 65> EXPONENT_GUESSES = [] {
    std::array<ExponentGuess, 65> guesses{};
    for (unsigned width = 0; width <= 64; ++width) {
        const unsigned exponent = width == 0 ? 0 : (width - 1) * 1233 >> 12;
        guesses[width] = {exponent + 1 < POWERS.size() ? POWERS[exponent + 1] : ~std::uint64_t{0}, exponent};
    }
    return guesses;
}();

// "0.00", "0.01", ... "9.99": the mantissa text of every three kept digits; "e+00" to "e+20": the
// exponent text of every exponent the field can have. Four bytes each.
inline constexpr auto MANTISSA_TEXTS = [] {
    std::array<std::array<char, 4>, 1000> texts{};
    for (std::size_t n = 0; n < texts.size(); ++n) {
        texts[n] = {static_cast<char>('0' + n / 100), '.', static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
    }
    return texts;
}();
inline constexpr auto EXPONENT_TEXTS = [] {
    std::array<std::array<char, 4>, 21> texts{};
    for (std::size_t n = 0; n < texts.size(); ++n) {
        texts[n] = {'e', '+', static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
    }
    return texts;
}();

// For value / 10^k without a division (k from 1 to 18): the multiplier 2^n / 10^k rounded up, with
// n = 63 + bit_width(10^k), and the shift that brings the high half of the product down to the
// quotient (n - 64). 10 -> multiplier 0xcccccccccccccccd, shift 3.
struct Reciprocal {
    std::uint64_t multiplier;
    unsigned shift;
};
inline constexpr auto RECIPROCALS = [] {
    std::array<Reciprocal, 19> reciprocals{};
    for (std::size_t k = 1; k < reciprocals.size(); ++k) {
        const std::uint64_t unit = POWERS[k];
        const auto width = static_cast<unsigned>(std::bit_width(unit));
        // floor((2^n - 1) / 10^k) by long division over the n one bits of 2^n - 1, plus one: 2^n
        // is no multiple of 10^k, so that is 2^n / 10^k rounded up.
        std::uint64_t quotient = 0;
        std::uint64_t rest = 0;
        for (unsigned bit = 0; bit < 63 + width; ++bit) {
            rest = 2 * rest + 1;
            quotient = 2 * quotient + (rest >= unit ? 1 : 0);
            if (rest >= unit) rest -= unit;
        }
        reciprocals[k] = {quotient + 1, width - 1};
    }
    return reciprocals;
}();

// value / 10^k for 1 <= k <= 18, without a division for value < 2^63 (a double division per field
// was the slowest step of the detail line): the multiplier exceeds 2^n / 10^k by less than 1, so
// value * multiplier / 2^n exceeds value / 10^k by less than 2^63 / 2^n = 2^-bit_width(10^k), which
// is below 1 / 10^k: the fraction never carries into the next integer, and the quotient is exact.
// Larger values take the integer division.
inline std::uint64_t divide_by_power_of_ten(std::uint64_t value, unsigned k) {
    if (value < (std::uint64_t{1} << 63)) {
        const Reciprocal& reciprocal = RECIPROCALS[k];
        return multiply_high64(value, reciprocal.multiplier) >> reciprocal.shift;
    }
    return value / POWERS[k];
}

}  // namespace sci_integer_detail

inline std::size_t format_sci_integer(std::uint64_t value, char* out) {
    using namespace sci_integer_detail;
    const ExponentGuess& guess = EXPONENT_GUESSES[static_cast<std::size_t>(std::bit_width(value))];
    unsigned exponent = guess.exponent + (value >= guess.next_power ? 1u : 0u);
    std::uint64_t kept;  // the three significant digits, 100 to 999 (0 for the value 0)
    if (exponent <= 2) {
        kept = value * POWERS[2 - exponent];
    } else {
        // Cut to three digits; the rest decides, halfway cases going to the even digit.
        const std::uint64_t unit = POWERS[exponent - 2];
        kept = divide_by_power_of_ten(value, exponent - 2);
        const std::uint64_t rest = value - kept * unit;
        // Up past half, and at half to the even digit, without a branch (the rest is random):
        // 2 * rest + (kept & 1) > unit says both at once, all of them integers.
        kept += static_cast<std::uint64_t>(2 * rest + (kept & 1) > unit);
        if (kept == 1000) {
            kept = 100;
            ++exponent;
        }
    }
    // The two halves of the field from tables: no division left per line.
    std::memcpy(out, MANTISSA_TEXTS[kept].data(), 4);
    std::memcpy(out + 4, EXPONENT_TEXTS[exponent].data(), 4);
    return 8;
}

}  // namespace cycalc
