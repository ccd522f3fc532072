// The digit values of 16 bytes, and value lines converted from them.
#include "log/digit_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "log/log_reader.h"

namespace cycalc {
namespace {

constexpr ScanFormat FORMATS[] = {ScanFormat::hexadecimal, ScanFormat::decimal};

TEST(DigitValues, PlainAndVectorValuesAgree) {
    std::mt19937 random(11);
    char bytes[16];
    for (int round = 0; round < 20000; ++round) {
        // Every byte value, and the edges of the digit ranges more often.
        for (char& c : bytes) c = static_cast<char>(round % 2 == 0 ? random() % 256 : "/09:@AFG`afg\n\r\x80\xff"[random() % 16]);
        for (const ScanFormat format : FORMATS) {
            std::uint8_t plain[16];
            std::uint8_t used[16];
            digit_values_plain(bytes, format, plain);
            digit_values(bytes, format, used);
            ASSERT_EQ(std::string(plain, plain + 16), std::string(used, used + 16)) << round;
        }
    }
    const char worked[] = "09aF x0123456789";
    std::uint8_t values[16];
    digit_values_plain(worked, ScanFormat::hexadecimal, values);
    EXPECT_EQ(std::string(values, values + 6), std::string("\x00\x09\x0a\x0f\x10\x10", 6));
    digit_values_plain(worked, ScanFormat::decimal, values);
    EXPECT_EQ(std::string(values, values + 4), std::string("\x00\x09\x10\x10", 4));
}

// The conversion from digit values takes exactly the lines that convert_plain_line takes, with the
// same value: texts with and without 0x, of every length up to 12, digits of both formats and the
// bytes around them, each followed by its CR or LF as in a log.
TEST(DigitValues, LinesConvertAsThePlainConversionConvertsThem) {
    std::mt19937 random(5);
    const std::string alphabet = "0123456789abcdefABCDEFxX+- .\x80\xff/:@G`\r";
    int taken[2] = {0, 0};
    for (int round = 0; round < 300000; ++round) {
        char text[48];
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        const std::size_t start = 16 + random() % 8;  // digit values before the text
        const std::size_t length = random() % 13;
        const auto kind = random() % 3;
        for (std::size_t k = 0; k < length; ++k) {
            char& c = text[start + k];
            if (kind == 0) c = "0123456789abcdefABCDEF"[random() % 22];
            if (kind == 1) c = static_cast<char>('0' + random() % 10);
        }
        if (length >= 2 && random() % 2 == 0) {
            text[start] = '0';
            text[start + 1] = random() % 2 == 0 ? 'x' : 'X';
        }
        text[start + length] = random() % 2 == 0 ? '\n' : '\r';
        for (std::size_t f = 0; f < 2; ++f) {
            const ScanFormat format = FORMATS[f];
            std::uint8_t values[48];
            for (std::size_t i = 0; i < 48; i += 16) digit_values_plain(text + i, format, values + i);
            const char* line = text + start;
            std::uint32_t expected = 0;
            std::uint32_t got = 0;
            const bool plain = convert_plain_line(format, line, length, expected);
            const bool from_values =
                format == ScanFormat::hexadecimal
                    ? convert_plain_line_from_digit_values<ScanFormat::hexadecimal>(line, length, values + start + length, got)
                    : convert_plain_line_from_digit_values<ScanFormat::decimal>(line, length, values + start + length, got);
            ASSERT_EQ(from_values, plain) << std::string(line, length);
            if (plain) {
                ASSERT_EQ(got, expected) << std::string(line, length);
                ++taken[f];
            }
        }
    }
    // Both formats took many lines.
    EXPECT_GT(taken[0], 50000);
    EXPECT_GT(taken[1], 30000);
}

}  // namespace
}  // namespace cycalc
