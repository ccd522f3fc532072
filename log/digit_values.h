// The digit value of every byte of 16 bytes at a time, and a value line's number read from those
// values: the batch read converts a stretch of plain lines without looking at a character twice.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "log/conversions.h"
#include "log/log_format.h"
#include "platform/portable.h"

namespace cycalc {

// A byte that is no digit of the format; any value with a high nibble would do.
inline constexpr std::uint8_t NO_DIGIT = 0x10;

// The value of a decimal digit, NO_DIGIT for any other byte:  '7' -> 7   'a' -> 0x10
constexpr std::uint8_t decimal_digit_value(unsigned char c) {
    return c >= '0' && c <= '9' ? static_cast<std::uint8_t>(c - '0') : NO_DIGIT;
}

// The plain way, byte by byte: the reference, and the path of every processor without SSE2.
//   hexadecimal "09aF x" -> 0, 9, 10, 15, 0x10, 0x10      decimal "09aF" -> 0, 9, 0x10, 0x10
inline void digit_values_plain(const char* bytes, ScanFormat format, std::uint8_t* values) {
    for (unsigned i = 0; i < 16; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (format == ScanFormat::hexadecimal) {
            values[i] = HEX_DIGIT_VALUES[c];
        } else {
            values[i] = decimal_digit_value(c);
        }
    }
}

#if defined(CYCALC_SSE2)
// A byte is a decimal digit when c - '0' is at most 9 (unsigned: min(d, 9) == d), a letter digit
// when (c | 0x20) - 'a' is at most 5.
CYCALC_ALWAYS_INLINE void digit_values_sse2(const char* bytes, ScanFormat format, std::uint8_t* values) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i decimal = _mm_sub_epi8(c, _mm_set1_epi8('0'));
    const __m128i is_decimal = _mm_cmpeq_epi8(_mm_min_epu8(decimal, _mm_set1_epi8(9)), decimal);
    __m128i digits = _mm_and_si128(is_decimal, decimal);
    __m128i is_digit = is_decimal;
    if (format == ScanFormat::hexadecimal) {
        const __m128i letter = _mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
        const __m128i is_letter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
        digits = _mm_or_si128(digits, _mm_and_si128(is_letter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
        is_digit = _mm_or_si128(is_digit, is_letter);
    }
    digits = _mm_or_si128(digits, _mm_andnot_si128(is_digit, _mm_set1_epi8(static_cast<char>(NO_DIGIT))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values), digits);
}
#endif

// The 16 bytes from `bytes` on must be readable.
CYCALC_ALWAYS_INLINE void digit_values(const char* bytes, ScanFormat format, std::uint8_t* values) {
#if defined(CYCALC_SSE2)
    digit_values_sse2(bytes, format, values);
#else
    digit_values_plain(bytes, format, values);
#endif
}

// The bytes of the last `digits` of eight digit values: 0, 0xff00000000000000, ..., all (9 too).
inline constexpr auto DIGIT_BYTES = [] {
    std::array<std::uint64_t, 10> masks{};
    for (std::size_t digits = 1; digits < masks.size(); ++digits) {
        masks[digits] = digits >= 8 ? ~std::uint64_t{0} : ~std::uint64_t{0} << (8 * (8 - digits));
    }
    return masks;
}();

// The value of a plain value line, as convert_plain_line gives it, from the text and the digit
// values of its characters: `values_end` holds the value of the character just past the text
// (text[length]), and the 9 values before it must be readable. False where convert_plain_line
// is false. The character after the text is its line's CR or LF (so a text of one
// character has no 0x).
//   hexadecimal ("0x00C8", 6) -> 0xc8      decimal ("0x10", 4) -> 10      (" 12", 3) -> false
// Long mode's halves take at most MAX_DIGITS = 4 hex digits.
template <ScanFormat FORMAT, std::size_t MAX_DIGITS = FORMAT == ScanFormat::hexadecimal ? 8 : 9>
CYCALC_ALWAYS_INLINE bool convert_plain_line_from_digit_values(const char* text, std::size_t length,
                                                               const std::uint8_t* values_end, std::uint32_t& value) {
    constexpr std::uint64_t HIGH_NIBBLES = 0xf0f0f0f0f0f0f0f0ULL;
    // "0x" or "0X" (setting bit 5 of the second character makes an X an x, and nothing else an x);
    // without a branch, since lines with and without it may alternate.
    const bool prefix = (load_little_endian16(text) | 0x2000) == 0x7830;
    const std::size_t digits = length - (prefix ? 2 : 0);
    static_assert(MAX_DIGITS >= 1 && MAX_DIGITS <= (FORMAT == ScanFormat::hexadecimal ? 8 : 9));
    if (digits - 1 > MAX_DIGITS - 1) return false;  // also for no digit at all
    // The values of the last eight characters, the first of them in the lowest byte; those before
    // the digits cleared, so that they count as leading zeros.
    std::uint64_t x = load_little_endian64(reinterpret_cast<const char*>(values_end) - 8);
    x &= DIGIT_BYTES[digits];
    if ((x & HIGH_NIBBLES) != 0) return false;
    if constexpr (FORMAT == ScanFormat::hexadecimal) {
        // Nibbles packed pairwise, the first digit the highest.
        x = byte_swap64(x);
        x = (x | (x >> 4)) & 0x00ff00ff00ff00ffULL;
        x = (x | (x >> 8)) & 0x0000ffff0000ffffULL;
        x = (x | (x >> 16)) & 0xffffffffULL;
        value = static_cast<std::uint32_t>(x);
    } else {
        // Pairs of digits, then of pairs, then of quads, combined by one multiplication each.
        x = (x * (10 * 256 + 1)) >> 8 & 0x00ff00ff00ff00ffULL;
        x = (x * (100 * 65536 + 1)) >> 16 & 0x0000ffff0000ffffULL;
        auto result = static_cast<std::uint32_t>((x * (10000 * 4294967296ULL + 1)) >> 32);
        if (digits == 9) {
            const unsigned first = values_end[-9];
            if (first > 9) return false;
            result += first * 100000000u;
        }
        value = result;
    }
    return true;
}

// Long mode's lines: a half of up to four hex digits after an optional 0x, whose role the line alone
// does not tell. NOT_A_LOW_HALF marks one that can only be a high half (a low half is 0x and four
// digits). False where the line is neither.
//   ("0x00C8", 6) -> 0xc8      ("0x1", 3) -> 0x1 | NOT_A_LOW_HALF      ("0x12345", 7) -> false
inline constexpr std::uint32_t NOT_A_LOW_HALF = std::uint32_t{1} << 16;
CYCALC_ALWAYS_INLINE bool convert_half_line_from_digit_values(const char* text, std::size_t length,
                                                              const std::uint8_t* values_end, std::uint32_t& half) {
    if (!convert_plain_line_from_digit_values<ScanFormat::hexadecimal, 4>(text, length, values_end, half)) return false;
    if (length != 6) half |= NOT_A_LOW_HALF;
    return true;
}

}  // namespace cycalc
