// A block of the log parsed alone into its value lines: the block holds whole lines only (the
// reader cuts it after an LF), so every line reads here exactly as the line reads would read it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "log/digit_values.h"
#include "log/log_format.h"

namespace cycalc {

// Bytes past a block's end that must be readable (the 64-byte walk loads whole chunks).
inline constexpr std::size_t BLOCK_PADDING = 128;

// Long mode's value lines come out as halves whose role (low or high) the block alone does not
// tell: a plain half (one to four hex digits after an optional 0x) as its value, NOT_A_LOW_HALF
// marking one that is no 0x and four digits; any other line as GENERAL_LINE, to be read again from
// the block at its start when it is paired.
inline constexpr std::uint32_t GENERAL_LINE = std::uint32_t{1} << 31;

struct ParsedLines {
    std::uint32_t* values;  // a value per value line (in long mode a half, as above)
    std::uint32_t* starts;  // long mode: where each value line starts in the block
    std::size_t capacity;
    std::size_t count;
};

// How a block's lines are parsed: one function per kernel set, chosen once for the process.
using ParseBlockLines = std::size_t (*)(const char* block, std::size_t from, std::size_t end, ScanFormat format, bool long_mode,
                                        ParsedLines& out);

// Parses the value lines of block[from, end) into `out` (after its `count` lines), in order, until
// the block's end or until `out` is full; returns where it stopped, the start of a value line.
// Every line of the block ends in an LF, the block holds no Ctrl-Z, and BLOCK_PADDING bytes past
// `end` are readable.
//   hexadecimal "0x1\r\n0x22\n 7\n" -> 0x1, 0x22, 7          decimal "12\n1.5\n" -> 12, 1
//   long mode "0x00C8\n0x1\n1 2\n" -> 0xc8, 0x1 | NOT_A_LOW_HALF, GENERAL_LINE (starts 0, 7, 11)
std::size_t parse_block_lines_plain(const char* block, std::size_t from, std::size_t end, ScanFormat format, bool long_mode,
                                    ParsedLines& out);
std::size_t parse_block_lines_wide(const char* block, std::size_t from, std::size_t end, ScanFormat format, bool long_mode,
                                   ParsedLines& out);

}  // namespace cycalc
