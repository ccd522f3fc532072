// The pairing of long mode's halves, written once and compiled once per kernel set: runs of plain
// pairs a group at a time (GROUPS), the rest pair by pair.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "log/long_mode_pairs.h"
#include "log/value_lines.h"
#include "platform/portable.h"

namespace cycalc {

inline constexpr std::uint32_t NOT_PLAIN_LOW = GENERAL_LINE | NOT_A_LOW_HALF;

// The common shape without the texts, 0x and four low digits and up to four high digits, where
// this is 0 (a sum of flags, so that a group's test is one OR of them).
inline std::uint32_t not_plain_pair(std::uint32_t low, std::uint32_t high) {
    return (low & NOT_PLAIN_LOW) | (high & GENERAL_LINE);
}

inline std::uint32_t plain_pair(std::uint32_t low, std::uint32_t high) { return (high & 0xffffu) << 16 | low; }

// A set's GROUPS gives pair_groups(halves, count, values): the halves from `halves` on (`count` of
// them) paired a group at a time while a whole group is left and all its pairs are plain, the values
// written from `values` on (at or before `halves`: each group is read whole first); returns the
// halves taken, an even count.

// A set's pair_block_halves (log/long_mode_pairs.h).
template <typename GROUPS>
CYCALC_ALWAYS_INLINE std::size_t pair_block_halves_with(const char* block, std::uint32_t* halves, const std::uint32_t* starts,
                                                        std::size_t count, PendingLowLine& pending) {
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
        // A group of plain pairs at once where the next halves are all plain (the common case).
        const std::size_t taken = GROUPS::pair_groups(halves + i, count - i, halves + values);
        values += taken / 2;
        i += taken;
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

// Eight pairs at a time, which the compiler turns into vector code where it can.
struct EightPairs {
    CYCALC_ALWAYS_INLINE static std::size_t pair_groups(const std::uint32_t* halves, std::size_t count, std::uint32_t* values) {
        constexpr std::size_t PAIRS = 8;
        std::size_t taken = 0;
        for (; count - taken >= 2 * PAIRS; taken += 2 * PAIRS) {
            const std::uint32_t* const group = halves + taken;
            std::uint32_t not_plain = 0;
            for (std::size_t k = 0; k < PAIRS; ++k) not_plain |= not_plain_pair(group[2 * k], group[2 * k + 1]);
            if (not_plain != 0) break;
            std::uint32_t paired[PAIRS];
            for (std::size_t k = 0; k < PAIRS; ++k) paired[k] = plain_pair(group[2 * k], group[2 * k + 1]);
            std::memcpy(values + taken / 2, paired, sizeof paired);
        }
        return taken;
    }
};

}  // namespace cycalc
