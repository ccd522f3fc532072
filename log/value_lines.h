// One value line at a time, the exact way: a line read inside a block of whole lines, the
// conversion of a value line's text, and long mode's join of a low and a high line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "log/log_format.h"

namespace cycalc {

// Reads the value line that starts at `pos` of a block whose every line ends in an LF and that holds
// no Ctrl-Z, as the line read would: every CR dropped, up to and including the LF or 18 characters,
// whichever comes first. Stores the characters and a NUL in `line` (VALUE_READ_LIMIT bytes) and
// returns where the next value line starts.
//   "0x1\r\n"      -> "0x1\n", 5          "1\r2\n" -> "12\n", 4
//   19 x "1" "\n"  -> 18 x "1", 18 (the next line is "1\n")
std::size_t read_block_value_line(const char* block, std::size_t pos, char* line, std::size_t& length);

// The value of a value line as read (its text ends at its first NUL): the 0x or 0X prefix dropped,
// then converted in the format.
//   hexadecimal "0x00C8\n" -> 0xc8     decimal "0x10\n" -> 10     decimal "1.5\n" -> 1
std::uint32_t convert_value_line(ScanFormat format, const char* line, std::size_t length);

// Long mode's value: the high line without its LF, followed by the low line without its 0x prefix,
// converted as hexadecimal. Both are lines as read (their texts end at their first NUL).
//   low "0x5678\n", high "0x1234\n" -> 0x12345678      low "0x12\n", high "0x1\n" -> 0x112
std::uint32_t convert_joined_lines(const char* low, std::size_t low_length, const char* high, std::size_t high_length);

}  // namespace cycalc
