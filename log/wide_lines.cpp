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

// Byte j of line i's 8-byte lane takes byte i of a per-line vector; `lane_bytes` gives i for each
// byte (lines 0 to 7, or 8 to 15).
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

// Eight digit values per lane, the first the most significant, as a number in the low 32 bits.
template <LineShape SHAPE>
CYCALC_WIDE_TARGET __m256i lane_numbers(const WideConstants& k, __m512i digits) {
    const __m512i pairs = _mm512_maddubs_epi16(digits, k.pair_weights);  // 10 a + b, or 16 a + b
    const __m512i quads = _mm512_madd_epi16(pairs, k.quad_weights);      // 100 ab + cd, or 256 ab + cd
    if constexpr (SHAPE == LineShape::decimal) {
        const __m512i high = _mm512_mul_epu32(quads, k.ten_thousand);  // the first four
        return _mm512_cvtepi64_epi32(_mm512_add_epi64(high, _mm512_srli_epi64(quads, 32)));
    } else {
        return _mm512_cvtepi64_epi32(_mm512_or_si512(_mm512_slli_epi64(quads, 16), _mm512_srli_epi64(quads, 32)));
    }
}

}  // namespace

template <LineShape SHAPE>
CYCALC_WIDE_TARGET WideConstants wide_constants() {
    constexpr bool DECIMAL = SHAPE == LineShape::decimal;
    const __m512i lane_bytes = _mm512_set_epi64(0x0707070707070707, 0x0606060606060606, 0x0505050505050505, 0x0404040404040404,
                                                0x0303030303030303, 0x0202020202020202, 0x0101010101010101, 0);
    const WideConstants k{
        opaque_vector(_mm512_set1_epi8('\n')),
        opaque_vector(_mm512_set1_epi8('\r')),
        opaque_vector(_mm512_set1_epi8('\x1a')),
        opaque_vector(_mm512_set1_epi8('0')),
        opaque_vector(_mm512_set1_epi8(9)),
        opaque_vector(_mm512_set1_epi8(static_cast<char>(NO_DIGIT))),
        opaque_vector(_mm512_set1_epi8(0x20)),
        opaque_vector(_mm512_set1_epi8('a')),
        opaque_vector(_mm512_set1_epi8(5)),
        opaque_vector(_mm512_set1_epi8(10)),
        opaque_vector(wide_byte_positions()),
        opaque_vector(lane_bytes),
        opaque_vector(_mm512_add_epi8(lane_bytes, _mm512_set1_epi8(8))),
        opaque_vector(_mm512_set1_epi64(static_cast<long long>(0xfffefdfcfbfaf9f8ULL))),
        opaque_vector(_mm512_set1_epi64(0x0706050403020100)),
        opaque_vector(_mm512_set1_epi8(8)),
        opaque_vector(_mm512_set1_epi8(static_cast<char>(0xf0))),
        opaque_vector(_mm512_set1_epi16(DECIMAL ? 0x010a : 0x0110)),
        opaque_vector(_mm512_set1_epi32(DECIMAL ? 0x00010064 : 0x00010100)),
        opaque_vector(_mm512_set1_epi64(10000)),
        opaque_vector(_mm512_set1_epi32(static_cast<int>(NOT_A_LOW_HALF))),
        opaque_vector(_mm_set1_epi8(64)),
        opaque_vector(_mm_set1_epi8(1)),
        opaque_vector(_mm_set1_epi8(63)),
        opaque_vector(_mm_set1_epi8('0')),
        opaque_vector(_mm_set1_epi8('x')),
        opaque_vector(_mm_set1_epi8(0x20)),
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
    const std::uint64_t returns = _mm512_cmpeq_epi8_mask(bytes, k.carriage_return);
    const std::uint64_t ends = _mm512_cmpeq_epi8_mask(bytes, k.ctrl_z) | _mm512_testn_epi8_mask(bytes, bytes);
    out.masks = ByteMasks{feeds, returns, ends};
    out.count = 0;

    // The digit values, as digit_values gives them: the walk takes them from the window if the
    // chunk is for it, and the next chunk's lines may begin in this one.
    const __m512i decimal = _mm512_sub_epi8(bytes, k.zero_char);
    __m512i values = _mm512_mask_mov_epi8(k.no_digit, _mm512_cmple_epu8_mask(decimal, k.nine), decimal);
    if constexpr (SHAPE != LineShape::decimal) {
        const __m512i letter = _mm512_sub_epi8(_mm512_or_si512(bytes, k.lower_case), k.letter_a);
        values = _mm512_mask_add_epi8(values, _mm512_cmple_epu8_mask(letter, k.five), letter, k.ten);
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
    const __m128i has_cr = _mm512_castsi512_si128(_mm512_maskz_compress_epi8(feeds, _mm512_maskz_mov_epi8(cr_at_feed, k.ten)));
    const __mmask16 drop_cr = _mm_test_epi8_mask(has_cr, has_cr) & _mm_cmpgt_epu8_mask(feed_at, line_start);
    const __m128i text_end = _mm_mask_sub_epi8(feed_at, drop_cr, feed_at, k.small_1);
    const __m128i length = _mm_sub_epi8(text_end, line_start);

    // "0x" or "0X" at the line's start.
    const __m512i first = _mm512_permutex2var_epi8(bytes_before, _mm512_zextsi128_si512(line_start), bytes);
    const __m512i second =
        _mm512_permutex2var_epi8(bytes_before, _mm512_zextsi128_si512(_mm_add_epi8(line_start, k.small_1)), bytes);
    const __mmask16 prefix = _mm_cmpeq_epi8_mask(_mm512_castsi512_si128(first), k.small_0_char) &
                             _mm_cmpeq_epi8_mask(_mm_or_si128(_mm512_castsi512_si128(second), k.small_lower_case), k.small_x);
    const __m128i digits = _mm_mask_sub_epi8(length, prefix, length, k.small_2);
    const __mmask16 counted = _mm_cmplt_epu8_mask(_mm_add_epi8(digits, k.small_all_ones), k.small_max_digits);
    const auto all = static_cast<__mmask16>((1u << lines) - 1);
    if ((counted & all) != all) return;

    unsigned bad_low = 0;
    unsigned bad_high = 0;
    const __m512i low = gather_digits(k, values_before, values, text_end, digits, k.lane_bytes_low, bad_low);
    const __m512i high = gather_digits(k, values_before, values, text_end, digits, k.lane_bytes_high, bad_high);
    if (((bad_low | bad_high << 8) & all) != 0) return;

    __m512i numbers = _mm512_inserti64x4(_mm512_zextsi256_si512(lane_numbers<SHAPE>(k, low)), lane_numbers<SHAPE>(k, high), 1);
    if constexpr (SHAPE == LineShape::halves) {
        // A low half is 0x and four digits: six characters.
        const __mmask16 not_low = _mm_cmpneq_epu8_mask(length, k.small_6);
        numbers = _mm512_mask_or_epi32(numbers, not_low, numbers, k.not_a_low_half);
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
