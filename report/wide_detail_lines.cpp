// The detail lines eight at a time: both "%1.2e" fields of eight records computed side by side in
// double precision (every value and every step exact), then each line made of its run's template and
// its two fields by one byte permute.
#include "report/wide_detail_lines.h"

#include <algorithm>
#include <array>

#include "report/mips.h"
#include "report/number_fields.h"

#if defined(CYCALC_WIDE)

CYCALC_WIDE_HEADERS_WARNINGS_OFF

namespace cycalc {

namespace {

// Indexed by a value's decimal exponent e (0 to 12 for values below 2^41): 10^e; the factor that
// brings the value to its three kept digits (10^(2-e) below 100, else 10^-(e-2) rounded, which the
// steps below correct); and the unit of the last kept digit (10^(e-2), 1 below 100).
struct ExponentTables {
    std::array<double, 16> powers;
    std::array<double, 16> scales;
    std::array<double, 16> units;
};
constexpr ExponentTables EXPONENT_TABLES = [] {
    ExponentTables tables{};
    double power = 1.0;
    for (std::size_t e = 0; e < 16; ++e) {
        tables.powers[e] = power;
        power *= 10.0;  // exact up to 10^22
    }
    for (std::size_t e = 0; e < 16; ++e) {
        tables.scales[e] = e < 2 ? tables.powers[2 - e] : 1.0 / tables.powers[e - 2];
        tables.units[e] = e < 2 ? 1.0 : tables.powers[e - 2];
    }
    return tables;
}();

// The product x * scales[e], rounded down, is the quotient x / 10^(e-2) rounded down for every whole
// x below 2^41: the product is within 2^-42 of the quotient, which is at least 10^-10 from a whole
// number unless it is whole itself; those, x = n * 10^(e-2) for three-digit n, are checked here.
constexpr bool whole_quotients_kept() {
    for (std::size_t e = 2; e <= 12; ++e) {
        for (int digits = 100; digits < 1000; ++digits) {
            const auto n = static_cast<double>(digits);
            if (n * EXPONENT_TABLES.units[e] * EXPONENT_TABLES.scales[e] < n) return false;
        }
    }
    return true;
}
static_assert(whole_quotients_kept(), "no rest needs mending");

// A table of 16 doubles in two vectors.
struct TableVectors {
    __m512d low;
    __m512d high;
};

CYCALC_WIDE_TARGET CYCALC_ALWAYS_INLINE TableVectors table_vectors(const std::array<double, 16>& table) {
    return TableVectors{opaque_vector(_mm512_loadu_pd(table.data())), opaque_vector(_mm512_loadu_pd(table.data() + 8))};
}

CYCALC_WIDE_TARGET CYCALC_ALWAYS_INLINE __m512d table_entry(const TableVectors& table, __m512i index) {
    return _mm512_permutex2var_pd(table.low, index, table.high);
}

// The vectors the fields' steps below take, made once per call of write_detail_groups_wide and kept
// in registers or on the stack: GCC would otherwise build several of them again in every group.
struct DetailConstants {
    TableVectors powers, scales, units;
    __m512d one_double, loads_per_cycle;
    __m512i one_lane, two_lanes;
    __m256i log10_of_2, one_narrow;  // 1233 / 4096, and 1
    __m512i one, thousand, hundred, forty_one, hundred_three, ten, zero_text, exponent_texts;
};

CYCALC_WIDE_TARGET CYCALC_ALWAYS_INLINE DetailConstants detail_constants() {
    using sci_integer_detail::EXPONENT_TEXTS;
    static_assert(sizeof EXPONENT_TEXTS >= 64, "16 exponent texts");
    return DetailConstants{
        table_vectors(EXPONENT_TABLES.powers),
        table_vectors(EXPONENT_TABLES.scales),
        table_vectors(EXPONENT_TABLES.units),
        opaque_vector(_mm512_set1_pd(1.0)),
        opaque_vector(_mm512_set1_pd(static_cast<double>(CALLS_PER_SECOND))),
        opaque_vector(_mm512_set1_epi64(1)),
        opaque_vector(_mm512_set1_epi64(2)),
        opaque_vector(_mm256_set1_epi32(1233)),
        opaque_vector(_mm256_set1_epi32(1)),
        opaque_vector(_mm512_set1_epi32(1)),
        opaque_vector(_mm512_set1_epi32(1000)),
        opaque_vector(_mm512_set1_epi32(100)),
        opaque_vector(_mm512_set1_epi32(41)),
        opaque_vector(_mm512_set1_epi32(103)),
        opaque_vector(_mm512_set1_epi32(10)),
        opaque_vector(_mm512_set1_epi32(0x30302e30)),  // "0.00"
        opaque_vector(_mm512_loadu_si512(EXPONENT_TEXTS.data())),
    };
}

// The "%1.2e" field of eight whole values below 2^41 up to its last rounding: the three kept digits
// (not yet rounded), whether they round up, the decimal exponent, and which values are 0.
struct KeptDigits {
    __m256i digits;
    __m256i exponent;
    __mmask8 up;
    __mmask8 zero;
};

// In doubles every value, product and rest here is a whole number below 2^53, so exact.
//   {0, 7, 1234, 1235, 999500, ...} -> digits {0, 700, 123, 123, 999}, up {-, -, -, yes, yes},
//                                      exponents {0, 0, 3, 3, 5}
CYCALC_WIDE_TARGET CYCALC_ALWAYS_INLINE KeptDigits kept_digits(const DetailConstants& k, __m512d value) {
    const __m512d one = k.one_double;
    const __m512i one_lane = k.one_lane;
    // 0 is taken as 1 would be, and its digits are cleared later: "0.00e+00".
    const __mmask8 zero = _mm512_cmp_pd_mask(value, _mm512_setzero_pd(), _CMP_EQ_OQ);
    const __m512d x = _mm512_mask_blend_pd(zero, value, one);

    // The decimal exponent: from the binary one, log10(2) * floor(log2 x) rounded down, the exponent
    // or one less (as EXPONENT_GUESSES has it), then one more where x reaches the next power of ten.
    const __m256i binary = _mm512_cvttpd_epi32(_mm512_getexp_pd(x));
    __m256i exponent = _mm256_srli_epi32(_mm256_mullo_epi32(binary, k.log10_of_2), 12);
    __m512i exponent_lane = _mm512_cvtepu32_epi64(exponent);
    const __m512d next_power = table_entry(k.powers, _mm512_add_epi64(exponent_lane, one_lane));
    const __mmask8 reached = _mm512_cmp_pd_mask(x, next_power, _CMP_GE_OQ);
    exponent = _mm256_mask_add_epi32(exponent, reached, exponent, k.one_narrow);
    exponent_lane = _mm512_mask_add_epi64(exponent_lane, reached, exponent_lane, one_lane);

    // The kept digits (see whole_quotients_kept) and the rest below them, none below 100.
    const __m512d unit = table_entry(k.units, exponent_lane);
    const __m512d kept =
        _mm512_roundscale_pd(_mm512_mul_pd(x, table_entry(k.scales, exponent_lane)), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __mmask8 cut = _mm512_cmpge_epi64_mask(exponent_lane, k.two_lanes);
    const __m512d rest = _mm512_maskz_fnmadd_pd(cut, kept, unit, x);  // x - kept * unit

    // Up past half, and at half to the even digit: 2 * rest + (kept & 1) > unit.
    const __m256i digits = _mm512_cvttpd_epi32(kept);
    const __mmask8 odd = _mm256_test_epi32_mask(digits, k.one_narrow);
    __m512d twice = _mm512_add_pd(rest, rest);
    twice = _mm512_mask_add_pd(twice, odd, twice, one);
    return KeptDigits{digits, exponent, _mm512_cmp_pd_mask(twice, unit, _CMP_GT_OQ), zero};
}

// The two fields of eight records, rounded and rendered: lanes 0 to 7 the cycle counts', 8 to 15
// the loads', each "d.dd" in `mantissas` and "e+XX" in `exponents`.
struct FieldTexts {
    __m512i mantissas;
    __m512i exponents;
};

CYCALC_WIDE_TARGET CYCALC_ALWAYS_INLINE FieldTexts field_texts(const DetailConstants& k, const KeptDigits& cycles,
                                                               const KeptDigits& loads) {
    __m512i digits = _mm512_inserti64x4(_mm512_castsi256_si512(cycles.digits), loads.digits, 1);
    __m512i exponent = _mm512_inserti64x4(_mm512_castsi256_si512(cycles.exponent), loads.exponent, 1);
    const auto up = static_cast<__mmask16>(cycles.up | loads.up << 8);
    const auto zero = static_cast<__mmask16>(cycles.zero | loads.zero << 8);
    digits = _mm512_mask_add_epi32(digits, up, digits, k.one);
    const __mmask16 carry = _mm512_cmpeq_epi32_mask(digits, k.thousand);  // 9.995e+05 -> 1.00e+06
    digits = _mm512_mask_mov_epi32(digits, carry, k.hundred);
    exponent = _mm512_mask_add_epi32(exponent, carry, exponent, k.one);
    digits = _mm512_mask_mov_epi32(digits, zero, _mm512_setzero_si512());

    // "d.dd" from the three decimal digits (a table gather waits longer), in the 16-bit halves of the
    // lanes (every product below 2^16): d / 100 = (41 d) >> 12 for d below 1000, r / 10 = (103 r) >> 10
    // for r below 100.
    const __m512i hundreds = _mm512_srli_epi16(_mm512_mullo_epi16(digits, k.forty_one), 12);
    const __m512i below_hundred = _mm512_sub_epi16(digits, _mm512_mullo_epi16(hundreds, k.hundred));
    const __m512i tens = _mm512_srli_epi16(_mm512_mullo_epi16(below_hundred, k.hundred_three), 10);
    const __m512i ones = _mm512_sub_epi16(below_hundred, _mm512_mullo_epi16(tens, k.ten));
    const __m512i mantissas = _mm512_add_epi32(
        _mm512_or_si512(_mm512_or_si512(hundreds, _mm512_slli_epi32(tens, 16)), _mm512_slli_epi32(ones, 24)), k.zero_text);
    // "e+XX" from the first 16 exponent texts.
    return FieldTexts{mantissas, _mm512_permutexvar_epi32(exponent, k.exponent_texts)};
}

}  // namespace

CYCALC_WIDE_TARGET std::size_t write_detail_groups_wide(char* buffer, std::size_t& used, std::size_t last_start,
                                                        const DetailLineStart& start, const std::uint32_t* values,
                                                        std::size_t count, RunTotals* totals) {
    const std::size_t length = start.length + DETAIL_LINE_TAIL;
    const __m512i line = _mm512_loadu_si512(start.line);
    // The fields of four lines in one vector, 16 bytes a line: its cycles field, then its load's.
    // Line k of four is its run's line with those bytes in the two fields' places: byte b of the line
    // is byte b of the template, or byte 64 + 16k + (b - start.length) of the fields (+ 8 - 16 in the
    // load's field), by one two-table byte permute.
    const std::uint64_t field = 0xff;
    const __mmask64 cycles_field = field << start.length;
    const __mmask64 load_field = field << (start.length + 16);
    const __m512i positions = wide_byte_positions();
    __m512i index =
        _mm512_mask_sub_epi8(positions, cycles_field, positions, _mm512_set1_epi8(static_cast<char>(start.length - 64)));
    index = _mm512_mask_sub_epi8(index, load_field, positions, _mm512_set1_epi8(static_cast<char>(start.length + 16 - 72)));
    __m512i indexes[4];
    for (int k = 0; k < 4; ++k) {
        indexes[k] = _mm512_mask_add_epi8(index, cycles_field | load_field, index, _mm512_set1_epi8(static_cast<char>(16 * k)));
    }
    // Dwords of lines 0 to 3 (4 to 7): mantissa and exponent of the cycles field, then of the load's.
    const __m512i first_lines = _mm512_set_epi32(27, 11, 19, 3, 26, 10, 18, 2, 25, 9, 17, 1, 24, 8, 16, 0);
    const __m512i last_lines = _mm512_set_epi32(31, 15, 23, 7, 30, 14, 22, 6, 29, 13, 21, 5, 28, 12, 20, 4);

    const __m512i state = _mm512_set1_epi32(static_cast<int>(start.state));
    const DetailConstants constants = detail_constants();
    // The calls' statistics, where they are counted: the sample count stays at most 2^24, as a
    // float adding 1 at a time stays there once it has reached it (2^24 + 1 rounds to 2^24).
    constexpr float MOST_SAMPLES = 16777216.0f;
    float samples = totals != nullptr ? totals->samples : 0.0f;
    float sum = totals != nullptr ? totals->sum : 0.0f;
    __m256 largest = _mm256_set1_ps(totals != nullptr ? totals->peak : 0.0f);
    std::size_t i = 0;
    while (count - i >= 16 && used <= last_start) {
        const __m512i records = _mm512_loadu_si512(values + i);
        if (_mm512_mask_cmpneq_epi32_mask(0x5555, records, state) != 0) break;
        const __m512d cycles = _mm512_cvtepu32_pd(_mm512_cvtepi64_epi32(_mm512_srli_epi64(records, 32)));
        const __m512d loads = _mm512_mul_pd(cycles, constants.loads_per_cycle);
        if (totals != nullptr) {
            // Each exact load rounded once to float, as exact_mips_float does, and added in order.
            alignas(32) float load[8];
            const __m256 rounded = _mm512_cvtpd_ps(loads);
            _mm256_store_ps(load, rounded);
            for (const float one : load) sum = sum + one;
            largest = _mm256_max_ps(largest, rounded);
            samples = std::min(samples + 8.0f, MOST_SAMPLES);
        }
        const FieldTexts texts = field_texts(constants, kept_digits(constants, cycles), kept_digits(constants, loads));
        const __m512i fields[2] = {_mm512_permutex2var_epi32(texts.mantissas, first_lines, texts.exponents),
                                   _mm512_permutex2var_epi32(texts.mantissas, last_lines, texts.exponents)};
        char* const out = buffer + used;
        for (std::size_t k = 0; k < 8; ++k) {
            _mm512_storeu_si512(out + k * length, _mm512_permutex2var_epi8(line, indexes[k % 4], fields[k / 4]));
        }
        used += 8 * length;
        i += 16;
    }
    if (totals != nullptr && i != 0) {
        const __m128 half = _mm_max_ps(_mm256_castps256_ps128(largest), _mm256_extractf128_ps(largest, 1));
        const __m128 quarter = _mm_max_ps(half, _mm_movehl_ps(half, half));
        totals->peak = _mm_cvtss_f32(_mm_max_ss(quarter, _mm_shuffle_ps(quarter, quarter, 1)));
        totals->sum = sum;
        totals->samples = samples;
    }
    return i;
}

}  // namespace cycalc

#endif
