// The wide conversion of a chunk's lines: the positions of the line feeds compressed into a vector,
// then, for up to 16 lines side by side, the line starts, the 0x prefixes and the eight digit values
// before each text's end, gathered by byte permutes and combined by multiply-adds.
#include "log/wide_lines.h"

#include <array>
#include <bit>

#include "log/digit_values.h"

#if defined(CYCALC_WIDE)

CYCALC_WIDE_HEADERS_WARNINGS_OFF

namespace cycalc {

namespace {

// Each byte of an 8-byte lane takes the byte of a per-line vector that `lane_bytes` names there: that
// of the line the lane holds.
CYCALC_WIDE_TARGET __m512i spread_to_lanes(__m128i per_line, __m512i lane_bytes) {
    return _mm512_permutexvar_epi8(lane_bytes, _mm512_zextsi128_si512(per_line));
}

// The eight digit values before each text end of the lines of `lane_bytes`, those before the line's
// digits cleared; `bad` gets a bit for each line with a byte that is no digit.
CYCALC_WIDE_TARGET __m512i gather_digits(const WideConstants& k, __m512i values_before, __m512i values, __m128i text_ends,
                                         __m128i digits, __m512i lane_bytes, unsigned& bad) {
    const __m512i index = _mm512_add_epi8(spread_to_lanes(text_ends, lane_bytes), k.back);
    const __m512i gathered = _mm512_permutex2var_epi8(values_before, index, values);
    // Byte j is one of the last `digits` when j + digits >= 8.
    const __mmask64 keep = _mm512_cmpge_epu8_mask(_mm512_add_epi8(spread_to_lanes(digits, lane_bytes), k.place), k.eight);
    const __m512i kept = _mm512_maskz_mov_epi8(keep, gathered);
    bad = _mm512_test_epi64_mask(kept, k.high_nibbles);
    return kept;
}

// The numbers of 16 lines from their digits gathered in two vectors, as gather_digits gives them:
// in each 128-bit quarter q, `low` has lines 4q and 4q + 1, `high` lines 4q + 2 and 4q + 3, so that
// the pack of the two puts every line in its place. Eight digit values per lane, the first the most
// significant: pairs, then fours (at most 9999, or 0xffff, in 32 bits), packed to 16 bits, then
// joined: 10000 times the first four plus the last four, or the first four above the last four.
template <LineShape SHAPE>
CYCALC_WIDE_TARGET __m512i line_numbers(const WideConstants& k, __m512i low, __m512i high) {
    const __m512i low_fours = _mm512_madd_epi16(_mm512_maddubs_epi16(low, k.pair_weights), k.quad_weights);
    const __m512i high_fours = _mm512_madd_epi16(_mm512_maddubs_epi16(high, k.pair_weights), k.quad_weights);
    const __m512i fours = _mm512_packus_epi32(low_fours, high_fours);
    if constexpr (SHAPE == LineShape::decimal) {
        return _mm512_madd_epi16(fours, k.four_weights);
    } else {
        return _mm512_rol_epi32(fours, 16);
    }
}

// Which lines the two gathers hold, as gather_digits's bits (low's in bits 0 to 7, high's in 8 to
// 15), for each count of lines: the lines that exist.
inline constexpr auto GATHERED_LINES = [] {
    std::array<std::uint16_t, WIDE_CHUNK_LINES + 1> masks{};
    for (unsigned lines = 0; lines <= WIDE_CHUNK_LINES; ++lines) {
        for (unsigned lane = 0; lane < 8; ++lane) {
            const unsigned line = 4 * (lane / 2) + lane % 2;
            if (line < lines) masks[lines] = static_cast<std::uint16_t>(masks[lines] | 1u << lane);
            if (line + 2 < lines) masks[lines] = static_cast<std::uint16_t>(masks[lines] | 1u << (lane + 8));
        }
    }
    return masks;
}();

}  // namespace

template <LineShape SHAPE>
CYCALC_WIDE_TARGET WideConstants wide_constants() {
    constexpr bool DECIMAL = SHAPE == LineShape::decimal;
    // Lanes 0 to 7 of the low gather: lines 0, 1, 4, 5, 8, 9, 12, 13 (see line_numbers).
    const __m512i lane_bytes = _mm512_set_epi64(0x0d0d0d0d0d0d0d0d, 0x0c0c0c0c0c0c0c0c, 0x0909090909090909, 0x0808080808080808,
                                                0x0505050505050505, 0x0404040404040404, 0x0101010101010101, 0);
    const WideConstants k{
        opaque_vector(_mm512_set1_epi8('\n')),
        opaque_vector(_mm512_set1_epi8('\r')),
        opaque_vector(_mm512_set1_epi8('\x1a')),
        opaque_vector(_mm512_set1_epi8(' ')),
        opaque_vector(_mm512_loadu_si512(HEX_DIGIT_VALUES.data())),
        opaque_vector(_mm512_loadu_si512(HEX_DIGIT_VALUES.data() + 64)),
        opaque_vector(wide_byte_positions()),
        opaque_vector(lane_bytes),
        opaque_vector(_mm512_add_epi8(lane_bytes, _mm512_set1_epi8(2))),
        opaque_vector(_mm512_set1_epi64(static_cast<long long>(0xfffefdfcfbfaf9f8ULL))),
        opaque_vector(_mm512_set1_epi64(0x0706050403020100)),
        opaque_vector(_mm512_set1_epi8(8)),
        opaque_vector(_mm512_set1_epi8(static_cast<char>(0xf0))),
        opaque_vector(_mm512_set1_epi16(DECIMAL ? 0x010a : 0x0110)),
        opaque_vector(_mm512_set1_epi32(DECIMAL ? 0x00010064 : 0x00010100)),
        opaque_vector(_mm512_set1_epi32(0x00012710)),
        opaque_vector(_mm512_set1_epi32(static_cast<int>(NOT_A_LOW_HALF))),
        opaque_vector(_mm512_set1_epi8('0')),
        opaque_vector(_mm512_set1_epi8(9)),
        opaque_vector(_mm512_set1_epi8(static_cast<char>(NO_DIGIT))),
        opaque_vector(_mm512_set_epi64(0, 0, 0, 0, 0x0101010101010101, 0x0101010101010101, 0, 0)),
        opaque_vector(_mm512_set_epi64(0, 0, 0, 0, 0x2020202020202020, 0x2020202020202020, 0, 0)),
        opaque_vector(
            _mm512_set_epi64(-1, -1, -1, -1, 0x7878787878787878, 0x7878787878787878, 0x3030303030303030, 0x3030303030303030)),
        opaque_vector(_mm_set1_epi8(64)),
        opaque_vector(_mm_set1_epi8(1)),
        opaque_vector(_mm_set1_epi8(63)),
        opaque_vector(_mm_set1_epi8(2)),
        opaque_vector(_mm_set1_epi8(SHAPE == LineShape::halves ? 4 : 8)),
        opaque_vector(_mm_set1_epi8(6)),
        opaque_vector(_mm_set1_epi8(-1)),
    };
    return k;
}

template <LineShape SHAPE>
CYCALC_WIDE_TARGET void convert_chunk_lines_wide(const WideConstants& k, const char* text, const char* before,
                                                 std::uint8_t* window, unsigned start, bool carried_cr, ChunkLines& out) {
    const __m512i bytes = _mm512_loadu_si512(text);
    const __m512i bytes_before = before != nullptr ? _mm512_loadu_si512(before) : _mm512_setzero_si512();
    const std::uint64_t feeds = _mm512_cmpeq_epi8_mask(bytes, k.line_feed);
    // CR, Ctrl-Z and NUL are control characters, as LF is: where LF is the chunk's only one (as in
    // most chunks of most logs), there are none, and where LF and CR are its only ones, no Ctrl-Z or
    // NUL, without the compares that would look for them.
    const std::uint64_t controls = _mm512_cmplt_epu8_mask(bytes, k.space);
    std::uint64_t returns = 0;
    std::uint64_t ends = 0;
    if (controls != feeds) {
        returns = _mm512_cmpeq_epi8_mask(bytes, k.carriage_return);
        if (controls != (feeds | returns)) ends = _mm512_cmpeq_epi8_mask(bytes, k.ctrl_z) | _mm512_testn_epi8_mask(bytes, bytes);
    }
    out.masks = ByteMasks{feeds, returns, ends};
    out.count = 0;

    // The digit values, as digit_values gives them (in hexadecimal a byte from 0x80 on keeps its own
    // value, which like NO_DIGIT has a high nibble): the walk takes them from the window if the chunk
    // is for it, and the next chunk's lines may begin in this one.
    __m512i values;
    if constexpr (SHAPE == LineShape::decimal) {
        // A decimal digit is c - '0' at most 9 (unsigned); every other byte takes NO_DIGIT.
        const __m512i decimal = _mm512_sub_epi8(bytes, k.zero_char);
        values = _mm512_mask_blend_epi8(_mm512_cmple_epu8_mask(decimal, k.nine), k.no_digit, decimal);
    } else {
        // HEX_DIGIT_VALUES for the bytes below 0x80, from its first 128 bytes in two vectors.
        values = _mm512_mask2_permutex2var_epi8(k.digit_values_low, bytes, ~_mm512_movepi8_mask(bytes), k.digit_values_high);
    }
    // The previous chunk's values, loaded as they were stored (a load that spans several smaller
    // stores would wait for them to reach the cache).
    const __m512i values_before = _mm512_loadu_si512(window + 64);
    _mm512_storeu_si512(window + 64, values);

    const unsigned lines = static_cast<unsigned>(std::popcount(feeds));
    const std::uint64_t cr_before_lf = (feeds >> 1) | (text[64] == '\n' ? std::uint64_t{1} << 63 : 0);
    if (lines == 0 || lines > WIDE_CHUNK_LINES || ends != 0 || (returns & ~cr_before_lf) != 0) return;

    // Positions from 64 bytes before the chunk: that stretch and the chunk are the two halves of
    // every two-vector permute below.
    const __m128i feed_at = _mm_add_epi8(_mm512_castsi512_si128(_mm512_maskz_compress_epi8(feeds, k.positions)), k.small_64);
    __m128i line_start = _mm_bslli_si128(_mm_add_epi8(feed_at, k.small_1), 1);
    line_start = _mm_mask_mov_epi8(line_start, 1, _mm_set1_epi8(static_cast<char>(start)));
    // A CR right before a line's LF is not part of its text (unless the line is empty, when the byte
    // before its LF belongs to the line before).
    const std::uint64_t cr_at_feed = feeds & (returns << 1 | std::uint64_t{carried_cr});
    // Per line, a byte that is not 0 (any constant would do) where its LF has a CR before it. A chunk
    // where no LF has a CR before it, or every LF has (the chunks of a log with LF alone, or with CR
    // LF alone), skips the compress.
    __mmask16 drop_cr = 0;
    if (cr_at_feed != 0) {
        drop_cr = _mm_cmpgt_epu8_mask(feed_at, line_start);
        if (cr_at_feed != feeds) {
            const __m128i has_cr =
                _mm512_castsi512_si128(_mm512_maskz_compress_epi8(feeds, _mm512_maskz_mov_epi8(cr_at_feed, k.line_feed)));
            drop_cr &= _mm_test_epi8_mask(has_cr, has_cr);
        }
    }
    const __m128i text_end = _mm_mask_sub_epi8(feed_at, drop_cr, feed_at, k.small_1);
    const __m128i length = _mm_sub_epi8(text_end, line_start);

    // "0x" or "0X" at the line's start: each line's first character in bytes 0 to 15 of one permute,
    // its second in bytes 16 to 31 (made lower case), compared with "0" and "x".
    const __m512i first_two_at = _mm512_add_epi8(_mm512_broadcast_i32x4(line_start), k.first_two_offsets);
    const __m512i first_two = _mm512_or_si512(_mm512_permutex2var_epi8(bytes_before, first_two_at, bytes), k.first_two_case);
    const std::uint64_t prefix_chars = _mm512_cmpeq_epi8_mask(first_two, k.first_two_prefix);
    const auto prefix = static_cast<__mmask16>(prefix_chars & prefix_chars >> 16);
    const __m128i digits = _mm_mask_sub_epi8(length, prefix, length, k.small_2);
    const __mmask16 counted = _mm_cmplt_epu8_mask(_mm_add_epi8(digits, k.small_all_ones), k.small_max_digits);
    const auto all = static_cast<__mmask16>((1u << lines) - 1);
    if ((counted & all) != all) return;

    unsigned bad_low = 0;
    unsigned bad_high = 0;
    const __m512i low = gather_digits(k, values_before, values, text_end, digits, k.lane_bytes_low, bad_low);
    const __m512i high = gather_digits(k, values_before, values, text_end, digits, k.lane_bytes_high, bad_high);
    if (((bad_low | bad_high << 8) & GATHERED_LINES[lines]) != 0) return;

    __m512i numbers = line_numbers<SHAPE>(k, low, high);
    if constexpr (SHAPE == LineShape::halves) {
        // A low half is 0x and four digits: six characters.
        const __mmask16 not_low = _mm_cmpneq_epu8_mask(length, k.small_6);
        numbers = _mm512_mask_or_epi32(numbers, not_low, numbers, k.not_a_low_half);
        _mm512_storeu_si512(out.starts, _mm512_cvtepu8_epi32(line_start));
    }
    _mm512_storeu_si512(out.values, numbers);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.nexts), _mm_sub_epi8(feed_at, k.small_63));
    out.count = lines;
}

#define CYCALC_WIDE_SHAPE(SHAPE)                                                                                                 \
    template WideConstants wide_constants<SHAPE>();                                                                              \
    template void convert_chunk_lines_wide<SHAPE>(const WideConstants&, const char*, const char*, std::uint8_t*, unsigned, bool, \
                                                  ChunkLines&);
CYCALC_WIDE_SHAPE(LineShape::hexadecimal)
CYCALC_WIDE_SHAPE(LineShape::decimal)
CYCALC_WIDE_SHAPE(LineShape::halves)
#undef CYCALC_WIDE_SHAPE

}  // namespace cycalc

#endif
