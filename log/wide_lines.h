// All the lines that end in a 64-byte chunk converted at once, with AVX-512: a shortcut for the line
// walk over chunks whose every line is plain and short, chosen at run time where the processor has it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/byte_masks.h"
#include "platform/portable.h"

namespace cycalc {

// Which lines the walk takes: one value each in hexadecimal or decimal, or long mode's halves (up to
// four hex digits, NOT_A_LOW_HALF marking those that can only be high halves).
enum class LineShape { hexadecimal, decimal, halves };

// The most lines that end in one chunk that the wide way converts: those of 4-character lines.
inline constexpr unsigned WIDE_CHUNK_LINES = 16;

struct ChunkLines {
    ByteMasks masks;  // of the chunk, as byte_masks gives them
    unsigned count;   // lines converted; 0 where the chunk is for the line walk
    std::uint32_t values[WIDE_CHUNK_LINES];
    std::uint8_t nexts[WIDE_CHUNK_LINES];    // just past each line's LF, from the chunk's start: 1 to 64
    std::uint32_t starts[WIDE_CHUNK_LINES];  // halves only: each line's start, from 64 bytes before the chunk
};

#if defined(CYCALC_WIDE)
// The vectors that the chunk conversion compares with, adds and multiplies by, made once per walk
// (wide_constants) and handed to every chunk's conversion.
struct WideConstants {
    __m512i line_feed, carriage_return, ctrl_z, space;
    __m512i digit_values_low, digit_values_high;  // hexadecimal, of the bytes 0 to 63 and 64 to 127
    __m512i positions;                            // 0 to 63
    __m512i lane_bytes_low;                       // byte j of lane i: the line the low gather holds there
    __m512i lane_bytes_high;                      // the same for the high gather
    __m512i back;                                 // byte j of a lane: j - 8
    __m512i place;                                // byte j of a lane: j
    __m512i eight, high_nibbles;                  // 8 and 0xf0 in every byte
    __m512i pair_weights;                         // of maddubs: the first digit's and the second's
    __m512i quad_weights;                         // of madd: the first pair's and the second's
    __m512i four_weights;                         // of madd: 10000 for the first four digits, 1 for the last (decimal)
    __m512i not_a_low_half;                       // in every 32-bit lane (halves)
    __m512i zero_char, nine, no_digit;            // '0', 9 and NO_DIGIT in every byte (decimal)
    __m512i first_two_offsets;                    // 0 in bytes 0 to 15, 1 in 16 to 31: a line's first two characters
    __m512i first_two_case;                       // 0x20 in bytes 16 to 31: the second character in lower case
    __m512i first_two_prefix;                     // '0' in bytes 0 to 15, 'x' in 16 to 31
    __m128i small_64, small_1, small_63, small_2, small_max_digits, small_6, small_all_ones;
};

template <LineShape SHAPE>
CYCALC_WIDE_TARGET WideConstants wide_constants();

// For the chunk at `text` (65 bytes readable: the one after the chunk tells whether a CR in its last
// place comes before an LF): its masks, the digit values of its bytes (stored at window + 64, where
// those of the chunk before are on entry), and the values of all the lines that end in it, as
// convert_plain_line_from_digit_values (for halves, convert_half_line_from_digit_values) gives them.
// `start` is where the line in progress starts, counted from 64 bytes before the chunk (45 to 64);
// when it starts before the chunk, `before` points to those 64 bytes (else it may be null).
// `carried_cr` tells whether the byte before the chunk is a CR. `count` stays 0 unless there are 1
// to 16 lines, no Ctrl-Z, NUL or CR other than one right before an LF, and every line has an
// optional 0x and 1 to 8 digits (1 to 4 for halves) of its format. `k` is wide_constants<SHAPE>().
//   hexadecimal, lines "0x00C8", "0x2", "0xABCDEF" ... to the chunk's end -> 0xc8, 0x2, 0xabcdef, ...
//   the same with "0x123456789" (nine digits) among them                 -> count 0
template <LineShape SHAPE>
CYCALC_WIDE_TARGET void convert_chunk_lines_wide(const WideConstants& k, const char* text, const char* before,
                                                 std::uint8_t* window, unsigned start, bool carried_cr, ChunkLines& out);

// The wide kernel set's chunk conversion for the line walk (for_each_plain_line's CHUNKS).
struct WideChunks {
    static constexpr bool CONVERTS = true;
    using Constants = WideConstants;
    template <LineShape SHAPE>
    CYCALC_ALWAYS_INLINE static WideConstants constants() {
        return wide_constants<SHAPE>();
    }
    template <LineShape SHAPE>
    CYCALC_ALWAYS_INLINE static void convert(const WideConstants& k, const char* text, const char* before, std::uint8_t* window,
                                             unsigned start, bool carried_cr, ChunkLines& out) {
        convert_chunk_lines_wide<SHAPE>(k, text, before, window, start, carried_cr, out);
    }
};
#endif

}  // namespace cycalc
