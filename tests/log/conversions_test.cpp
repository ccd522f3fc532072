// The hexadecimal and decimal value conversions.
#include "log/conversions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace cycalc {
namespace {

// A text and the value its conversion must give; the tests take the length with strlen, so the
// text ends at its first NUL.
struct ConversionCase {
    const char* text;
    std::uint32_t value;
};

// Lets gtest print a failing parameter by its text.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class HexadecimalConversion : public ::testing::TestWithParam<ConversionCase> {};
class DecimalConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(HexadecimalConversion, GivesTheLow32Bits) {
    EXPECT_EQ(convert_hexadecimal(GetParam().text, std::strlen(GetParam().text)), GetParam().value)
        << '"' << GetParam().text << '"';
}

TEST_P(DecimalConversion, GivesTheLow32Bits) {
    EXPECT_EQ(convert_decimal(GetParam().text, std::strlen(GetParam().text)), GetParam().value) << '"' << GetParam().text << '"';
}

// Past whitespace, a sign and one 0x, the low 32 bits of the digits are returned:
// "0123456789ABCDEF" gives 0x89abcdef and "100000000" gives 0; only more than 16 significant
// digits saturate, leading zeros not counting. A minus negates modulo 2^32, so "-1" gives
// 0xffffffff and "-FFFFFFFFFFFFFFFF" gives 1. The first non-digit ends the text, so "0X0x5" gives
// 0, and byte 0xA0 is not whitespace.
INSTANTIATE_TEST_SUITE_P(Cases, HexadecimalConversion,
                         ::testing::Values(ConversionCase{"1A2B\n", 0x1a2b}, ConversionCase{"1a2b", 0x1a2b},
                                           ConversionCase{"-0x10\n", 0xfffffff0},
                                           ConversionCase{"0123456789ABCDEF\n", 0x89abcdef},
                                           ConversionCase{"123456789ABCDEF01\n", 0xffffffff},  // 17 significant digits
                                           ConversionCase{"-123456789ABCDEF01\n", 0},          // saturates; no sign applied
                                           ConversionCase{"0000000000000000000000FFFFFFFFFFFFFFFF", 0xffffffff},
                                           ConversionCase{"-FFFFFFFFFFFFFFFF", 1}, ConversionCase{"-1", 0xffffffff},
                                           ConversionCase{"+5", 5}, ConversionCase{"0\n", 0}, ConversionCase{"0x\n", 0},
                                           ConversionCase{" 0x\n", 0}, ConversionCase{"0xg", 0}, ConversionCase{"0X0x5", 0},
                                           ConversionCase{"\t\v\f\r 7f\n", 0x7f},
                                           ConversionCase{"\xa0"
                                                          "7",
                                                          0},
                                           ConversionCase{"- 5", 0}, ConversionCase{"-", 0}, ConversionCase{"", 0},
                                           ConversionCase{"\n", 0}, ConversionCase{"g1", 0}, ConversionCase{"12 34", 0x12},
                                           ConversionCase{"12g", 0x12}, ConversionCase{"ffffffff", 0xffffffff},
                                           ConversionCase{"100000000", 0}, ConversionCase{"123456789", 0x23456789}));

// Decimal works alike: "-5" gives 2^32 - 5 = 4294967291, "-12.9" stops at the point and gives -12,
// "1e5" stops at the e, and 10^18 - 1 keeps its low 32 bits, 0xa763ffff; 2^64 saturates like 2^64
// - 1, and its negation gives 0.
INSTANTIATE_TEST_SUITE_P(Cases, DecimalConversion,
                         ::testing::Values(ConversionCase{"1234.56\n", 1234}, ConversionCase{"-5\n", 4294967291u},
                                           ConversionCase{"4294967296\n", 0}, ConversionCase{"4294967295", 4294967295u},
                                           ConversionCase{"-12.9", 0xfffffff4}, ConversionCase{"1e5", 1}, ConversionCase{".5", 0},
                                           ConversionCase{"+5", 5}, ConversionCase{"- 5", 0}, ConversionCase{"0x10", 0},
                                           ConversionCase{"  \t42\n", 42}, ConversionCase{"00000000000000000000000007", 7},
                                           ConversionCase{"999999999999999999", 0xa763ffff},
                                           ConversionCase{"18446744073709551615", 0xffffffff},
                                           ConversionCase{"18446744073709551616", 0xffffffff},  // past 64 bits: saturates
                                           ConversionCase{"-18446744073709551616", 0}, ConversionCase{"a1", 0}));

// The length, not a NUL, ends the text: three bytes of "12345" give 0x123, and "0x5" cut to one
// byte is just "0".
TEST(ConversionCase, LengthEndsTheText) {
    EXPECT_EQ(convert_hexadecimal("12345", 3), 0x123u);
    EXPECT_EQ(convert_decimal("12345", 2), 12u);
    EXPECT_EQ(convert_hexadecimal("0x5", 1), 0u);
    EXPECT_EQ(convert_hexadecimal("  ", 0), 0u);
}

// The fast conversions of plain digit texts must agree with the general ones wherever they answer,
// and answer for every text of plain digits.
TEST(PlainConversions, AgreeWithTheGeneralOnes) {
    std::mt19937 random(7);
    // Besides digits, prefix and sign bytes, the alphabet has the bytes just outside each digit
    // range ('/', ':', '@', 'G', '`'), bytes with the high bit set, space, LF and point.
    const std::string alphabet = "0123456789abcdefABCDEFgxX+- \n.\x80\xff/:@G`";
    for (int i = 0; i < 300000; ++i) {
        char text[16] = {};
        const std::size_t length = random() % 11;
        // A third of the texts all hex digits, a third all decimal digits (nine of them rarely come
        // up otherwise), a third anything.
        const auto kind = random() % 3;
        for (std::size_t k = 0; k < length; ++k) {
            text[k] = kind == 0   ? "0123456789abcdefABCDEF"[random() % 22]
                      : kind == 1 ? static_cast<char>('0' + random() % 10)
                                  : alphabet[random() % alphabet.size()];
        }
        // Bytes past the length are junk, so a conversion reading past its length would show as a
        // mismatch.
        for (std::size_t k = length; k < sizeof text; ++k) text[k] = alphabet[random() % alphabet.size()];
        std::uint32_t value = 0;
        const bool hex_plain = convert_plain_hexadecimal(text, length, value);
        if (hex_plain) {
            ASSERT_EQ(value, convert_hexadecimal(text, length)) << std::string(text, length);
        }
        // The plain hex conversion must answer exactly for one to eight hex digits, all of which
        // fit 32 bits, and decline any prefix, sign or space.
        const bool all_hex = length >= 1 && length <= 8 &&
                             std::string(text, length).find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
        ASSERT_EQ(hex_plain, all_hex) << std::string(text, length);
        const bool decimal_plain = convert_plain_decimal(text, length, value);
        if (decimal_plain) {
            ASSERT_EQ(value, convert_decimal(text, length)) << std::string(text, length);
        }
        // Likewise one to nine decimal digits: 999999999 is the largest and still below 2^32.
        const bool all_decimal =
            length >= 1 && length <= 9 && std::string(text, length).find_first_not_of("0123456789") == std::string::npos;
        ASSERT_EQ(decimal_plain, all_decimal) << std::string(text, length);
        // convert_four_hex_digits reads the first four bytes whatever the length, which the
        // 16-byte buffer allows, and must match the plain conversion of those four.
        std::uint32_t four = 0;
        const bool four_plain = convert_four_hex_digits(text, four);
        ASSERT_EQ(four_plain, convert_plain_hexadecimal(text, 4, value)) << std::string(text, 4);
        if (four_plain) ASSERT_EQ(four, value) << std::string(text, 4);
    }
}

}  // namespace
}  // namespace cycalc
