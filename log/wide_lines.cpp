// The wide conversion of a chunk's lines: the positions of the line feeds compressed into a vector,
// then, for up to 16 lines side by side, the line starts, the 0x prefixes and the eight digit values
// before each text's end, gathered by byte permutes and combined by multiply-adds.
#include "log/wide_lines.h"

#include <bit>

#include "log/digit_values.h"

#if defined(CYCALC_WIDE)

CYCALC_WIDE_HEADERS_WARNINGS_OFF

namespace cycalc {

namespace {

// Byte j of line i's 8-byte lane (lanes `first` to `first` + 7) takes byte i of a per-line vector.
CYCALC_WIDE_TARGET __m512i spread_to_lanes(__m128i per_line, unsigned first) {
    const __m512i lane_of_byte =
        _mm512_add_epi8(_mm512_set_epi64(0x0707070707070707, 0x0606060606060606, 0x0505050505050505, 0x0404040404040404,
                                         0x0303030303030303, 0x0202020202020202, 0x0101010101010101, 0),
                        _mm512_set1_epi8(static_cast<char>(first)));
    return _mm512_permutexvar_epi8(lane_of_byte, _mm512_zextsi128_si512(per_line));
}

// The eight digit values before each text end of lines `first` to `first` + 7, those before the
// line's digits cleared; `bad` gets a bit for each line with a byte that is no digit.
CYCALC_WIDE_TARGET __m512i gather_digits(__m512i values_before, __m512i values, __m128i text_ends, __m128i digits, unsigned first,
                                         unsigned& bad) {
    // Byte j of a lane: j - 8, the offset from the text's end; j itself.
    const __m512i back = _mm512_set1_epi64(static_cast<long long>(0xfffefdfcfbfaf9f8ULL));
    const __m512i place = _mm512_set1_epi64(0x0706050403020100);
    const __m512i index = _mm512_add_epi8(spread_to_lanes(text_ends, first), back);
    const __m512i gathered = _mm512_permutex2var_epi8(values_before, index, values);
    // Byte j is one of the last `digits` when j + digits >= 8.
    const __mmask64 keep = _mm512_cmpge_epu8_mask(_mm512_add_epi8(spread_to_lanes(digits, first), place), _mm512_set1_epi8(8));
    const __m512i kept = _mm512_maskz_mov_epi8(keep, gathered);
    bad = _mm512_test_epi64_mask(kept, _mm512_set1_epi8(static_cast<char>(0xf0)));
    return kept;
}

// Eight digit values per lane, the first the most significant, as a number in the low 32 bits.
template <LineShape SHAPE>
CYCALC_WIDE_TARGET __m256i lane_numbers(__m512i digits) {
    if constexpr (SHAPE == LineShape::decimal) {
        const __m512i pairs = _mm512_maddubs_epi16(digits, _mm512_set1_epi16(0x010a));  // 10 a + b
        const __m512i quads = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00010064));  // 100 ab + cd
        const __m512i high = _mm512_mul_epu32(quads, _mm512_set1_epi64(10000));         // the first four
        return _mm512_cvtepi64_epi32(_mm512_add_epi64(high, _mm512_srli_epi64(quads, 32)));
    } else {
        const __m512i pairs = _mm512_maddubs_epi16(digits, _mm512_set1_epi16(0x0110));  // 16 a + b
        const __m512i quads = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00010100));  // 256 ab + cd
        return _mm512_cvtepi64_epi32(_mm512_or_si512(_mm512_slli_epi64(quads, 16), _mm512_srli_epi64(quads, 32)));
    }
}

}  // namespace

template <LineShape SHAPE>
CYCALC_WIDE_TARGET void convert_chunk_lines_wide(const char* text, const char* before, std::uint8_t* window, unsigned start,
                                                 bool carried_cr, ChunkLines& out) {
    const __m512i bytes = _mm512_loadu_si512(text);
    const __m512i bytes_before = before != nullptr ? _mm512_loadu_si512(before) : _mm512_setzero_si512();
    const std::uint64_t feeds = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n'));
    const std::uint64_t returns = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\r'));
    const std::uint64_t ends = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\x1a')) | _mm512_testn_epi8_mask(bytes, bytes);
    out.masks = ByteMasks{feeds, returns, ends};
    out.count = 0;

    // The digit values, as digit_values gives them: the walk takes them from the window if the
    // chunk is for it, and the next chunk's lines may begin in this one.
    const __m512i decimal = _mm512_sub_epi8(bytes, _mm512_set1_epi8('0'));
    __m512i values = _mm512_mask_mov_epi8(_mm512_set1_epi8(static_cast<char>(NO_DIGIT)),
                                          _mm512_cmple_epu8_mask(decimal, _mm512_set1_epi8(9)), decimal);
    if constexpr (SHAPE != LineShape::decimal) {
        const __m512i letter = _mm512_sub_epi8(_mm512_or_si512(bytes, _mm512_set1_epi8(0x20)), _mm512_set1_epi8('a'));
        values = _mm512_mask_add_epi8(values, _mm512_cmple_epu8_mask(letter, _mm512_set1_epi8(5)), letter, _mm512_set1_epi8(10));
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
    const __m128i feed_at =
        _mm_add_epi8(_mm512_castsi512_si128(_mm512_maskz_compress_epi8(feeds, wide_byte_positions())), _mm_set1_epi8(64));
    __m128i line_start = _mm_bslli_si128(_mm_add_epi8(feed_at, _mm_set1_epi8(1)), 1);
    line_start = _mm_mask_mov_epi8(line_start, 1, _mm_set1_epi8(static_cast<char>(start)));
    // A CR right before a line's LF is not part of its text (unless the line is empty, when the byte
    // before its LF belongs to the line before).
    const std::uint64_t cr_at_feed = feeds & (returns << 1 | std::uint64_t{carried_cr});
    const __m128i has_cr = _mm512_castsi512_si128(_mm512_maskz_compress_epi8(feeds, _mm512_maskz_set1_epi8(cr_at_feed, 1)));
    const __mmask16 drop_cr = _mm_test_epi8_mask(has_cr, has_cr) & _mm_cmpgt_epu8_mask(feed_at, line_start);
    const __m128i text_end = _mm_mask_sub_epi8(feed_at, drop_cr, feed_at, _mm_set1_epi8(1));
    const __m128i length = _mm_sub_epi8(text_end, line_start);

    // "0x" or "0X" at the line's start.
    const __m512i first = _mm512_permutex2var_epi8(bytes_before, _mm512_zextsi128_si512(line_start), bytes);
    const __m512i second =
        _mm512_permutex2var_epi8(bytes_before, _mm512_zextsi128_si512(_mm_add_epi8(line_start, _mm_set1_epi8(1))), bytes);
    const __mmask16 prefix =
        _mm_cmpeq_epi8_mask(_mm512_castsi512_si128(first), _mm_set1_epi8('0')) &
        _mm_cmpeq_epi8_mask(_mm_or_si128(_mm512_castsi512_si128(second), _mm_set1_epi8(0x20)), _mm_set1_epi8('x'));
    const __m128i digits = _mm_mask_sub_epi8(length, prefix, length, _mm_set1_epi8(2));
    constexpr char MAX_DIGITS = SHAPE == LineShape::halves ? 4 : 8;
    const __mmask16 counted = _mm_cmplt_epu8_mask(_mm_sub_epi8(digits, _mm_set1_epi8(1)), _mm_set1_epi8(MAX_DIGITS));
    const auto all = static_cast<__mmask16>((1u << lines) - 1);
    if ((counted & all) != all) return;

    unsigned bad_low = 0;
    unsigned bad_high = 0;
    const __m512i low = gather_digits(values_before, values, text_end, digits, 0, bad_low);
    const __m512i high = gather_digits(values_before, values, text_end, digits, 8, bad_high);
    if (((bad_low | bad_high << 8) & all) != 0) return;

    __m512i numbers = _mm512_inserti64x4(_mm512_zextsi256_si512(lane_numbers<SHAPE>(low)), lane_numbers<SHAPE>(high), 1);
    if constexpr (SHAPE == LineShape::halves) {
        // A low half is 0x and four digits: six characters.
        const __mmask16 not_low = _mm_cmpneq_epu8_mask(length, _mm_set1_epi8(6));
        numbers = _mm512_mask_or_epi32(numbers, not_low, numbers, _mm512_set1_epi32(static_cast<int>(NOT_A_LOW_HALF)));
    }
    _mm512_storeu_si512(out.values, numbers);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.nexts), _mm_sub_epi8(feed_at, _mm_set1_epi8(63)));
    out.count = lines;
}

template void convert_chunk_lines_wide<LineShape::hexadecimal>(const char*, const char*, std::uint8_t*, unsigned, bool,
                                                               ChunkLines&);
template void convert_chunk_lines_wide<LineShape::decimal>(const char*, const char*, std::uint8_t*, unsigned, bool, ChunkLines&);
template void convert_chunk_lines_wide<LineShape::halves>(const char*, const char*, std::uint8_t*, unsigned, bool, ChunkLines&);

}  // namespace cycalc

#endif
