// The walk over the plain lines of a stretch of text: 64-byte masks of the line feeds and the special
// bytes, then the lines between the line feeds. Shared by the batch read and the look-ahead scan, so
// that both take exactly the same lines.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "log/digit_values.h"
#include "log/log_format.h"
#include "log/wide_lines.h"
#include "platform/byte_masks.h"
#include "platform/portable.h"

namespace cycalc {

// The longest line that the walk takes, its CR and LF not counted: a value line read whole (the
// line read takes at most VALUE_READ_LIMIT - 1 characters, the LF among them).
inline constexpr std::size_t PLAIN_LINE_MAX = VALUE_READ_LIMIT - 2;

// The walk's chunks taken line by line alone: every processor's walk, and the reference for a kernel
// set's conversion of whole chunks.
struct LineByLine {
    static constexpr bool CONVERTS = false;
    struct Constants {};
    template <LineShape SHAPE>
    static Constants constants() {
        return {};
    }
};

// How far ahead of the chunk being converted the walk asks for the text.
inline constexpr std::size_t PLAIN_LINES_PREFETCH = 1024;

// What a walk's take_chunk does with the lines of a chunk converted at once.
enum class ChunkTake {
    taken,         // all of them: the walk goes on after them
    stop,          // some or none of them: the walk ends (as when take returns false)
    line_by_line,  // none: the walk hands them to take one by one instead
};

// Calls take(start, length, next, values_end) for each complete line from `from` on, in order, while
// it returns true: `start` is the line's first byte, `length` the count of its characters before the
// CR LF or LF, `next` the start of the line after it, `values_end` the digit value (in the shape's
// format) of the character after the text, with those of the line's characters and of at least 9 in
// all before it. The walk ends before the first line that holds a Ctrl-Z, a NUL or a CR other than
// one right before its LF, before a line of more than PLAIN_LINE_MAX characters, and at
// `end`: a line without its LF before `end` is not taken. The 64 bytes from every 64-byte step past
// `from` must be readable, and one more.
//   "0x1\n0x22\r\n0x3" -> (0, 3, 4), (4, 4, 10)          "0x1\n0\x1a\n0x2\n" -> (0, 3, 4)
// Where CHUNKS converts whole chunks (a kernel set's chunk conversion, as WideChunks in
// log/wide_lines.h), a chunk whose lines all convert goes to take_chunk(lines, chunk) instead, with
// the values that take's conversion would give them.
template <LineShape SHAPE, typename CHUNKS, typename Take, typename TakeChunk>
CYCALC_ALWAYS_INLINE void for_each_plain_line(const char* buffer, std::size_t from, std::size_t end, Take&& take,
                                              [[maybe_unused]] TakeChunk&& take_chunk) {
    constexpr ScanFormat FORMAT = SHAPE == LineShape::decimal ? ScanFormat::decimal : ScanFormat::hexadecimal;
    // The digit values of this chunk (from 64 on) and of the last 16 bytes before it (from 48 on): a
    // plain line that ends in this chunk has its digits at most 10 characters before it.
    alignas(64) std::uint8_t window[128];
    std::memset(window, NO_DIGIT, sizeof window);  // before `from`: loaded, never used
    std::size_t line = from;                       // where the next line starts
    [[maybe_unused]] bool carried_cr = false;      // the byte before the chunk is a CR
    [[maybe_unused]] const typename CHUNKS::Constants constants = CHUNKS::template constants<SHAPE>();
    for (std::size_t chunk = from; chunk < end; chunk += 64) {
        // A block read on the other thread is in that processor's cache: asking for it early hides
        // the transfer. (A prefetch past the buffer's end is harmless.)
        prefetch_for_read(buffer + chunk + PLAIN_LINES_PREFETCH);
        std::memcpy(window + 48, window + 112, 16);
        const std::size_t left = end - chunk;
        ByteMasks masks;
        bool scanned = false;  // the chunk's masks and digit values are in place
        if constexpr (CHUNKS::CONVERTS) {
            if (left > 64) {
                ChunkLines lines;
                CHUNKS::template convert<SHAPE>(constants, buffer + chunk, chunk != from ? buffer + chunk - 64 : nullptr, window,
                                                static_cast<unsigned>(line + 64 - chunk), carried_cr, lines);
                masks = lines.masks;
                scanned = true;
                carried_cr = (masks.carriage_returns >> 63) != 0;
                if (lines.count != 0) {
                    const ChunkTake took = take_chunk(lines, chunk);
                    if (took == ChunkTake::stop) return;
                    if (took == ChunkTake::taken) {
                        line = chunk + lines.nexts[lines.count - 1];
                        if (chunk + 64 > line + PLAIN_LINE_MAX + 2) return;
                        continue;
                    }
                }
            }
        }
        if (!scanned) {
            masks = byte_masks(buffer + chunk);
            carried_cr = (masks.carriage_returns >> 63) != 0;
            for (std::size_t i = 0; i < 64; i += 16) digit_values(buffer + chunk + i, FORMAT, window + 64 + i);
        }
        const std::uint64_t inside = left >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1;
        const std::uint64_t feeds = masks.line_feeds & inside;
        // A CR is harmless right before an LF (the line read drops it); any other special byte ends
        // the stretch that may be taken.
        const std::uint64_t next_is_lf = left > 64 && buffer[chunk + 64] == '\n' ? std::uint64_t{1} << 63 : 0;
        const std::uint64_t cr_before_lf = (feeds >> 1) | next_is_lf;
        const std::uint64_t stops = (masks.ends | (masks.carriage_returns & ~cr_before_lf)) & inside;
        std::uint64_t usable = feeds;
        if (stops != 0) usable &= (std::uint64_t{1} << std::countr_zero(stops)) - 1;
        for (; usable != 0; usable &= usable - 1) {
            const std::size_t feed = chunk + lowest_bit_index(usable);
            std::size_t text_end = feed;
            if (text_end > line && buffer[text_end - 1] == '\r') --text_end;
            const std::size_t length = text_end - line;
            // The text may end one byte before the chunk (its CR there, its LF first in the chunk).
            const std::uint8_t* const values_end = window + (text_end + 64 - chunk);
            if (length > PLAIN_LINE_MAX || !take(line, length, feed + 1, values_end)) return;
            line = feed + 1;
        }
        if (stops != 0) return;
        // The line in progress runs on past this chunk: when it is already longer than a plain line
        // (17 characters, a CR and the LF), the walk ends, so that a long line is never scanned
        // again and again.
        if (chunk + 64 > line + PLAIN_LINE_MAX + 2) return;
    }
}

}  // namespace cycalc
