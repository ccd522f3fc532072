// The wide conversion of a chunk's lines against the line walk's own conversion: the same lines,
// values and stopping places over random texts that mix plain lines with every kind of exception.
#include "log/wide_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "log/plain_lines.h"
#include "platform/text_in.h"

namespace cycalc {
namespace {

// What a walk took: for each line, where the next one starts and its value.
struct Taken {
    std::vector<std::size_t> nexts;
    std::vector<std::uint32_t> values;
    std::size_t wide_chunks = 0;  // chunks taken at once
    bool operator==(const Taken& other) const { return nexts == other.nexts && values == other.values; }
};

// The walk over `text` (padded as a stream's buffer is) from `from`, taking at most `room` lines,
// with the chunk conversion CHUNKS.
template <LineShape SHAPE, typename CHUNKS>
Taken walk(const std::string& text, std::size_t from, std::size_t room) {
    constexpr ScanFormat FORMAT = SHAPE == LineShape::decimal ? ScanFormat::decimal : ScanFormat::hexadecimal;
    std::string buffer = text + std::string(TEXT_IN_PADDING + 1, '\0');
    Taken taken;
    for_each_plain_line<SHAPE, CHUNKS>(
        buffer.data(), from, text.size(),
        [&](std::size_t line, std::size_t length, std::size_t next, const std::uint8_t* values_end) {
            if (taken.values.size() == room) return false;
            std::uint32_t value;
            bool converted;
            if constexpr (SHAPE == LineShape::halves) {
                converted = convert_half_line_from_digit_values(buffer.data() + line, length, values_end, value);
            } else {
                converted = convert_plain_line_from_digit_values<FORMAT>(buffer.data() + line, length, values_end, value);
            }
            if (!converted) return false;
            taken.nexts.push_back(next);
            taken.values.push_back(value);
            return true;
        },
        [&](const ChunkLines& lines, std::size_t chunk) {
            if (lines.count > room - taken.values.size()) return ChunkTake::line_by_line;
            for (unsigned i = 0; i < lines.count; ++i) {
                taken.nexts.push_back(chunk + lines.nexts[i]);
                taken.values.push_back(lines.values[i]);
            }
            ++taken.wide_chunks;
            return ChunkTake::taken;
        });
    return taken;
}

// The walk with the wide kernel set's chunk conversion where the processor has it, else the line
// walk alone.
template <LineShape SHAPE>
Taken wide_walk(const std::string& text, std::size_t from, std::size_t room) {
#if defined(CYCALC_WIDE)
    if (processor_has_wide_lines()) return walk<SHAPE, WideChunks>(text, from, room);
#endif
    return walk<SHAPE, LineByLine>(text, from, room);
}

// A random log-like text: mostly plain lines of the shape, ending in CR LF in `cr_lf_in_5` of
// five (else in LF), with lone CRs, Ctrl-Z, NUL, empty, long and odd lines sprinkled in at the
// given rate (per thousand lines), among them lines with the bytes just outside the digits ('/',
// ':', '@', '`'), with bytes from 0x80 on whose low seven bits are digits ("\xb2" is '2' | 0x80,
// "\xc1" 'A' | 0x80), and with "\x10x1", whose first byte is '0' but for the lower-case bit.
std::string random_text(std::mt19937& random, LineShape shape, std::size_t size, unsigned odd_per_mille, unsigned cr_lf_in_5) {
    static const std::string ODD[] = {"\r",
                                      "\x1a",
                                      std::string(1, '\0'),
                                      "",
                                      "123456789012345678",
                                      " 12",
                                      "0x",
                                      "0X1f",
                                      "0x123456789",
                                      "x12",
                                      "1234567890",
                                      "ffffffff",
                                      "FFFFFFFFF",
                                      "0xg",
                                      "ab\rc",
                                      "0x0000",
                                      "12345",
                                      "0x12345",
                                      "\x10x1"};
    static const std::string HIGH_BYTES[] = {"0x1\xb2", "\xb5", "\xc1", "7\xe6", "1\xb0"};
    static const std::string EDGES[] = {"1:2", "/7", "9@", "`1", "0x:1", "0X/"};
    std::string text;
    char line[32];
    while (text.size() < size) {
        if (random() % 1000 < odd_per_mille) {
            const std::size_t odd = random() % (std::size(ODD) + std::size(HIGH_BYTES) + std::size(EDGES));
            text += odd < std::size(ODD)                           ? ODD[odd]
                    : odd < std::size(ODD) + std::size(HIGH_BYTES) ? HIGH_BYTES[odd - std::size(ODD)]
                                                                   : EDGES[odd - std::size(ODD) - std::size(HIGH_BYTES)];
        } else if (shape == LineShape::decimal) {
            // Mostly three to eight digits (up to eight the wide way converts, and up to 16 lines a
            // chunk), now and then one, two, nine or ten; some with leading zeros.
            const unsigned digits = random() % 8 == 0 ? 1 + random() % 10 : 3 + random() % 6;
            std::uint64_t below = 1;
            for (unsigned d = 0; d < digits; ++d) below *= 10;
            const auto value = static_cast<unsigned>(random() % std::min<std::uint64_t>(below, std::uint64_t{1} << 32));
            std::snprintf(line, sizeof line, random() % 4 == 0 ? "%0*u" : "%*u", random() % 4 == 0 ? static_cast<int>(digits) : 1,
                          value);
            text += line;
        } else {
            const unsigned digits = 1 + random() % (shape == LineShape::halves ? 4 : 8);
            const unsigned value =
                static_cast<unsigned>(random()) & static_cast<unsigned>((std::uint64_t{1} << (4 * digits)) - 1);
            std::snprintf(line, sizeof line, random() % 4 == 0 ? "%s%0*x" : "%s%0*X", random() % 8 == 0 ? "" : "0x",
                          static_cast<int>(random() % 2 == 0 ? digits : 1), value);
            text += line;
        }
        text += random() % 5 < cr_lf_in_5 ? "\r\n" : "\n";
    }
    return text;
}

template <LineShape SHAPE>
void check_shape(unsigned seed) {
    std::mt19937 random(seed);
    std::size_t wide_chunks = 0;
    for (int round = 0; round < 4000; ++round) {
        const unsigned odd = round % 4 == 0 ? 0 : 1u << (round % 9);  // from none to half the lines
        // Lines ending in LF alone, in CR LF alone, or in either.
        const std::string text = random_text(random, SHAPE, 64 + random() % 700, odd,
                                             (round / 2) % 3 == 0   ? 0
                                             : (round / 2) % 3 == 1 ? 5
                                                                    : 1);
        // Any line start may begin the walk, as the batch read begins where the line reads ended.
        std::size_t from = 0;
        if (round % 3 == 0) {
            const std::size_t feed = text.find('\n', random() % text.size());
            if (feed != std::string::npos) from = feed + 1;
        }
        const std::size_t room = round % 5 == 0 ? random() % 40 : SIZE_MAX;
        const Taken plain = walk<SHAPE, LineByLine>(text, from, room);
        const Taken wide = wide_walk<SHAPE>(text, from, room);
        ASSERT_EQ(wide, plain) << "round " << round << " from " << from << " text " << testing::PrintToString(text);
        wide_chunks += wide.wide_chunks;
    }
    // The shortcut was taken, where the processor has it (else both walks are the line walk).
    if (processor_has_wide_lines()) EXPECT_GT(wide_chunks, 1000u);
}

TEST(WideLines, TakeWhatTheLineWalkTakes) {
    check_shape<LineShape::hexadecimal>(1);
    check_shape<LineShape::decimal>(2);
    check_shape<LineShape::halves>(3);
}

// A stretch of plain lines goes through at once, chunk after chunk, wherever the chunks fall: also
// where a CR LF pair straddles two chunks, with the digits of a line in the chunk before, and with
// prefixes in upper case.
TEST(WideLines, TakeEveryChunkOfPlainLinesAtOnce) {
    if (!processor_has_wide_lines()) GTEST_SKIP() << "no wide line path on this processor";
    std::mt19937 random(4);
    for (const LineShape shape : {LineShape::hexadecimal, LineShape::decimal, LineShape::halves}) {
        for (const char* line_end : {"\n", "\r\n"}) {
            for (std::size_t shift = 0; shift < 64; ++shift) {
                std::string text(shift, 'z');
                text += '\n';
                const std::size_t from = text.size();
                char line[32];
                while (text.size() < 2000) {
                    const auto value = static_cast<unsigned>(random() % 0x10000);
                    if (shape == LineShape::decimal) {
                        std::snprintf(line, sizeof line, "%u%s", 100 + value, line_end);
                    } else {
                        const char* const formats[] = {"0x%04X%s", "0x%X%s", "0X%04x%s"};
                        std::snprintf(line, sizeof line, formats[random() % 3], value, line_end);
                    }
                    text += line;
                }
                // Every chunk with the byte after it in the text.
                std::size_t chunks = 0;
                for (std::size_t chunk = from; chunk + 64 < text.size(); chunk += 64) ++chunks;
                Taken taken;
                if (shape == LineShape::hexadecimal) taken = wide_walk<LineShape::hexadecimal>(text, from, SIZE_MAX);
                if (shape == LineShape::decimal) taken = wide_walk<LineShape::decimal>(text, from, SIZE_MAX);
                if (shape == LineShape::halves) taken = wide_walk<LineShape::halves>(text, from, SIZE_MAX);
                ASSERT_EQ(taken.wide_chunks, chunks)
                    << "shift " << shift << " line end " << (line_end[0] == '\r' ? "CR LF" : "LF");
            }
        }
    }
}

}  // namespace
}  // namespace cycalc
