// Long mode's values from the halves of parsed blocks.
#include "log/long_mode_pairs.h"

#include <cstring>

#include "log/value_lines.h"

namespace cycalc {

namespace {

constexpr std::uint32_t NOT_PLAIN_LOW = GENERAL_LINE | NOT_A_LOW_HALF;
constexpr std::size_t PAIRS_AT_ONCE = 8;

// The common shape without the texts, 0x and four low digits and up to four high digits, where
// this is 0 (a sum of flags, so that a group's test is one OR of them).
std::uint32_t not_plain_pair(std::uint32_t low, std::uint32_t high) { return (low & NOT_PLAIN_LOW) | (high & GENERAL_LINE); }

std::uint32_t plain_pair(std::uint32_t low, std::uint32_t high) { return (high & 0xffffu) << 16 | low; }

}  // namespace

std::size_t pair_block_halves(const char* block, std::uint32_t* halves, const std::uint32_t* starts, std::size_t count,
                              PendingLowLine& pending) {
    std::size_t values = 0;
    std::size_t i = 0;
    char low[VALUE_READ_LIMIT];
    char high[VALUE_READ_LIMIT];
    std::size_t low_length;
    std::size_t high_length;
    if (pending.present && count != 0) {
        if (not_plain_pair(pending.half, halves[0]) == 0) {
            halves[values++] = plain_pair(pending.half, halves[0]);
        } else {
            read_block_value_line(block, starts[0], high, high_length);
            halves[values++] = convert_joined_lines(pending.line, pending.length, high, high_length);
        }
        pending.present = false;
        i = 1;
    }
    // Writing value k over half k (k <= i) never overwrites a half still to be read.
    for (; i + 1 < count; i += 2) {
        // Eight plain pairs at once where the next sixteen halves are all plain (the common case,
        // which the compiler turns into vector code): read whole before any value is written.
        while (i + 2 * PAIRS_AT_ONCE <= count) {
            std::uint32_t not_plain = 0;
            for (std::size_t k = 0; k < PAIRS_AT_ONCE; ++k) not_plain |= not_plain_pair(halves[i + 2 * k], halves[i + 2 * k + 1]);
            if (not_plain != 0) break;
            std::uint32_t paired[PAIRS_AT_ONCE];
            for (std::size_t k = 0; k < PAIRS_AT_ONCE; ++k) paired[k] = plain_pair(halves[i + 2 * k], halves[i + 2 * k + 1]);
            std::memcpy(halves + values, paired, sizeof paired);
            values += PAIRS_AT_ONCE;
            i += 2 * PAIRS_AT_ONCE;
        }
        if (i + 1 >= count) break;
        const std::uint32_t low_half = halves[i];
        const std::uint32_t high_half = halves[i + 1];
        if (not_plain_pair(low_half, high_half) == 0) {
            halves[values++] = plain_pair(low_half, high_half);
        } else {
            read_block_value_line(block, starts[i], low, low_length);
            read_block_value_line(block, starts[i + 1], high, high_length);
            halves[values++] = convert_joined_lines(low, low_length, high, high_length);
        }
    }
    if (i < count) {
        pending.present = true;
        pending.half = halves[i];
        read_block_value_line(block, starts[i], pending.line, pending.length);
    }
    return values;
}

}  // namespace cycalc
