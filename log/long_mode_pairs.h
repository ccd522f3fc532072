// Long mode's values from the halves of a parsed block: low line, then high line, paired in the
// log's order, the last half of a block waiting for the first of the next.
#pragma once

#include <cstddef>
#include <cstdint>

#include "log/block_parse.h"
#include "log/log_format.h"

namespace cycalc {

// A low line whose high line is still to come, with its text (its block may be gone by then).
struct PendingLowLine {
    bool present;
    std::uint32_t half;  // as the block parse gave it
    char line[VALUE_READ_LIMIT];
    std::size_t length;
};

// Pairs the `count` halves of a parsed block (`starts` where each line starts in `block`) into
// values, written over the halves from the front; returns the count of values. A low line pending
// from the block before pairs with the first half; an unpaired last half becomes the pending one.
//   pending none, halves 0xc8 (0x00C8), 0x1 | NOT_A_LOW_HALF (0x1), 0x5678 -> 0x100c8; 0x5678 pending
// Where both halves are plain and the low one is 0x and four digits the value is high << 16 | low;
// otherwise both lines are read again from the block and joined as text.
using PairBlockHalves = std::size_t (*)(const char* block, std::uint32_t* halves, const std::uint32_t* starts, std::size_t count,
                                        PendingLowLine& pending);
// Every processor's: eight plain pairs at a time.
std::size_t pair_block_halves_plain(const char* block, std::uint32_t* halves, const std::uint32_t* starts, std::size_t count,
                                    PendingLowLine& pending);
// AVX-512: sixteen plain pairs at a time.
std::size_t pair_block_halves_wide(const char* block, std::uint32_t* halves, const std::uint32_t* starts, std::size_t count,
                                   PendingLowLine& pending);

}  // namespace cycalc
