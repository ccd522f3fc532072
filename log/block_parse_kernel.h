// The block parse, written once and compiled once per kernel set: the 64-byte walk over the plain
// lines (with the set's conversion of whole chunks, CHUNKS, where it has one), and the exact line
// read for the rest.
#pragma once

#include <algorithm>
#include <cstring>

#include "log/block_parse.h"
#include "log/plain_lines.h"
#include "log/value_lines.h"

namespace cycalc {

template <LineShape SHAPE, typename CHUNKS>
CYCALC_ALWAYS_INLINE std::size_t parse_block_lines_in(const char* block, std::size_t from, std::size_t end, ParsedLines& out) {
    constexpr ScanFormat FORMAT = SHAPE == LineShape::decimal ? ScanFormat::decimal : ScanFormat::hexadecimal;
    constexpr bool HALVES = SHAPE == LineShape::halves;
    // In locals: the stores of the values may alias the struct's fields.
    std::uint32_t* const values = out.values;
    std::uint32_t* const starts = out.starts;
    const std::size_t capacity = out.capacity;
    std::size_t count = out.count;
    std::size_t pos = from;
    // Lines left to the exact read before the walk is tried again: after each try that took no
    // line, twice as many (up to 64), so that a block of lines that are never plain is not walked
    // in vain before every line.
    unsigned exact_lines = 0;
    unsigned after_miss = 0;
    while (pos < end && count < capacity) {
        if (exact_lines == 0) {
            const std::size_t before = count;
            for_each_plain_line<SHAPE, CHUNKS>(
                block, pos, end,
                [&](std::size_t line, std::size_t length, std::size_t next, const std::uint8_t* values_end) {
                    if (count == capacity) return false;
                    std::uint32_t value;
                    if constexpr (HALVES) {
                        if (!convert_half_line_from_digit_values(block + line, length, values_end, value)) return false;
                        starts[count] = static_cast<std::uint32_t>(line);
                    } else {
                        if (!convert_plain_line_from_digit_values<FORMAT>(block + line, length, values_end, value)) return false;
                    }
                    values[count++] = value;
                    pos = next;
                    return true;
                },
                [&](const ChunkLines& lines, std::size_t chunk) {
                    // Where the 64 bytes before the chunk begin, as the lines' starts count (a block is
                    // far shorter than 4 GiB; before the first chunk it wraps, and the sums do not).
                    [[maybe_unused]] const auto first_byte = static_cast<std::uint32_t>(chunk - 64);
                    if (capacity - count >= WIDE_CHUNK_LINES) {
                        // All sixteen places at once: a loop of the chunk's line count (which
                        // changes from chunk to chunk) would mispredict its end; the places past
                        // the count are written again by the values after them.
                        std::memcpy(values + count, lines.values, sizeof lines.values);
                        if constexpr (HALVES) {
                            for (unsigned i = 0; i < WIDE_CHUNK_LINES; ++i) starts[count + i] = first_byte + lines.starts[i];
                        }
                    } else if (lines.count <= capacity - count) {
                        for (unsigned i = 0; i < lines.count; ++i) values[count + i] = lines.values[i];
                        if constexpr (HALVES) {
                            for (unsigned i = 0; i < lines.count; ++i) starts[count + i] = first_byte + lines.starts[i];
                        }
                    } else {
                        return ChunkTake::line_by_line;
                    }
                    count += lines.count;
                    pos = chunk + lines.nexts[lines.count - 1];
                    return ChunkTake::taken;
                });
            if (pos >= end || count == capacity) break;
            after_miss = count != before ? 1 : std::min(2 * std::max(after_miss, 1u), 64u);
            exact_lines = after_miss;
        }
        // The line where the walk stopped, read the exact way.
        char line[VALUE_READ_LIMIT];
        std::size_t length;
        const std::size_t next = read_block_value_line(block, pos, line, length);
        if constexpr (HALVES) {
            values[count] = GENERAL_LINE;
            starts[count] = static_cast<std::uint32_t>(pos);
        } else {
            values[count] = convert_value_line(FORMAT, line, length);
        }
        ++count;
        pos = next;
        --exact_lines;
    }
    out.count = count;
    return pos;
}

template <typename CHUNKS>
CYCALC_ALWAYS_INLINE std::size_t parse_block_lines_with(const char* block, std::size_t from, std::size_t end, ScanFormat format,
                                                        bool long_mode, ParsedLines& out) {
    if (long_mode) return parse_block_lines_in<LineShape::halves, CHUNKS>(block, from, end, out);
    if (format == ScanFormat::decimal) return parse_block_lines_in<LineShape::decimal, CHUNKS>(block, from, end, out);
    return parse_block_lines_in<LineShape::hexadecimal, CHUNKS>(block, from, end, out);
}

}  // namespace cycalc
