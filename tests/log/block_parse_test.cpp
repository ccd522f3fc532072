// The block parse against the line reads: every value line of a block of whole lines, in each
// encoding and kernel set, and long mode's pairs across any cut between two blocks.
#include "log/block_parse.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "log/log_reader.h"
#include "log/long_mode_pairs.h"
#include "log/value_lines.h"
#include "platform/portable.h"
#include "support/memory_io.h"

namespace cycalc {
namespace {

using testing::MemorySource;

// The parse kernels to check: the plain one always, and the wide one only where
// processor_has_wide_lines says this processor runs it, so each test compares every usable kernel
// with the same expected values.
std::vector<ParseBlockLines> kernel_sets() {
    std::vector<ParseBlockLines> sets{parse_block_lines_plain};
    if (processor_has_wide_lines()) sets.push_back(parse_block_lines_wide);
    return sets;
}

// The same for the pairing kernels of long mode; the long-mode test crosses both lists, so a wide
// processor runs all four pairings of parse and pair kernel.
std::vector<PairBlockHalves> pairing_kernels() {
    std::vector<PairBlockHalves> sets{pair_block_halves_plain};
    if (processor_has_wide_lines()) sets.push_back(pair_block_halves_wide);
    return sets;
}

// Lines of every kind the format allows, plain ones mostly, ending in LF.
std::string corner_lines(std::mt19937& random, std::size_t count) {
    // Lines where a fast parse could part from the line reads: empty lines, a bare 0x, leading
    // space, a fraction, signs, CRs before and inside a line, a CR with no LF (joined to the next
    // line), digit runs of 17 to 20 and 41 around the 18-byte cut of read_block_value_line, values
    // past 32 bits, and no digits. The NUL line is built with its length, 8, since a plain literal
    // would stop at the NUL.
    static const std::string ODD[] = {"\n",
                                      "0x\n",
                                      " 12\n",
                                      "1.5\n",
                                      "-0x10\n",
                                      "+7\n",
                                      "0X00c8\r\n",
                                      "12\r34\n",
                                      "\r\n",
                                      "1\r\r\n",
                                      std::string("0x12\0ab\n", 8),
                                      "123456789012345678\n",
                                      "1234567890123456789\n",
                                      "12345678901234567890123456789012345678901\n",
                                      "12345678901234567\n",
                                      "0x123456789\n",
                                      "999999999\n",
                                      "4294967296\n",
                                      "0x1234\r",
                                      "\r\r\r\n",
                                      "abc\n",
                                      "0x00001651\n"};
    std::string text;
    char line[32];
    for (std::size_t i = 0; i < count; ++i) {
        // Ten-way draw: 0 to 3 give four-digit 0x lines, 4 and 5 decimal CRLF lines or bare hex
        // lines, 6 and 7 unpadded 0x lines, 8 and 9 one of ODD; 0xC8 becomes "0x00C8\n" in the
        // first kind and "0xC8\n" in the third.
        const unsigned kind = random() % 10;
        if (kind < 4) {
            std::snprintf(line, sizeof line, "0x%04X\n", static_cast<unsigned>(random() % 0x10000));
            text += line;
        } else if (kind < 6) {
            // A full 32-bit draw gives up to ten decimal or eight hex digits, which with CRLF and
            // the NUL still fit the 32-byte line.
            std::snprintf(line, sizeof line, random() % 2 ? "%u\r\n" : "%x\n", static_cast<unsigned>(random()));
            text += line;
        } else if (kind < 8) {
            std::snprintf(line, sizeof line, "0x%X\n", static_cast<unsigned>(random() % 0x10000));
            text += line;
        } else {
            text += ODD[random() % (sizeof ODD / sizeof *ODD)];
        }
    }
    // Whole lines only: the block ends in an LF.
    if (text.back() != '\n') text += '\n';
    return text;
}

// The values of the text's value lines (pieces) as the line reads give them.
std::vector<std::uint32_t> exact_line_values(const std::string& text, ScanFormat format) {
    // The reference: a TextIn hands the text out one line at a time, and each line's bytes and
    // count go to convert_value_line in the given format.
    MemorySource source{text};
    auto in = std::make_unique<TextIn>();
    text_in_init(*in, source.source());
    std::vector<std::uint32_t> values;
    char line[VALUE_READ_LIMIT];
    // A negative count ends the input; every count of zero or more is pushed, so each line read
    // gives exactly one value.
    for (long count; (count = text_in_read_line(*in, line, VALUE_READ_LIMIT)) >= 0;) {
        values.push_back(convert_value_line(format, line, static_cast<std::size_t>(count)));
    }
    return values;
}

// Long mode's values as read_log_value gives them.
std::vector<std::uint32_t> exact_long_values(const std::string& text) {
    MemorySource source{text};
    auto in = std::make_unique<TextIn>();
    text_in_init(*in, source.source());
    auto reader = std::make_unique<LogReader>();
    // Hexadecimal with long mode on: read_log_value joins two lines into one value.
    log_reader_init(*reader, *in, ScanFormat::hexadecimal, true);
    std::vector<std::uint32_t> values;
    for (;;) {
        const std::uint32_t value = read_log_value(*reader);
        // Tested after the read, so the value returned by the read that set end_of_input is
        // dropped.
        if (reader->end_of_input) break;
        values.push_back(value);
    }
    return values;
}

// The kernels get the text followed by BLOCK_PADDING bytes of 0x55 but are told it ends at
// text.size(), so bytes read past that end are defined and none is an LF.
std::string padded(const std::string& text) { return text + std::string(BLOCK_PADDING, '\x55'); }

// Seed 7 makes every round repeatable: 60 texts of 50 to 449 lines, each parsed whole in both
// formats by every kernel.
TEST(BlockParse, ValueLinesAreThoseOfTheLineReads) {
    std::mt19937 random(7);
    for (int round = 0; round < 60; ++round) {
        const std::string text = corner_lines(random, 50 + random() % 400);
        const std::string block = padded(text);
        for (const ScanFormat format : {ScanFormat::hexadecimal, ScanFormat::decimal}) {
            const std::vector<std::uint32_t> expected = exact_line_values(text, format);
            for (const ParseBlockLines parse : kernel_sets()) {
                // One slot per byte is more than enough, since every line holds at least one byte,
                // so the parse never fills up and must return text.size().
                std::vector<std::uint32_t> values(text.size());
                // No starts array and false, as against the long-mode call below, which passes
                // both; the parse raises count from 0.
                ParsedLines out{values.data(), nullptr, values.size(), 0};
                ASSERT_EQ(parse(block.data(), 0, text.size(), format, false, out), text.size());
                values.resize(out.count);
                ASSERT_EQ(values, expected) << "round " << round;
            }
        }
    }
}

// A parse whose room runs out stops at a line start; going on from there gives the rest.
TEST(BlockParse, StopsWhenFullAndGoesOnFromThere) {
    // With 3000 lines and a room of 1 this makes about 3000 calls, each going on from the offset
    // the one before returned.
    std::mt19937 random(8);
    const std::string text = corner_lines(random, 3000);
    const std::string block = padded(text);
    const std::vector<std::uint32_t> expected = exact_line_values(text, ScanFormat::hexadecimal);
    for (const ParseBlockLines parse : kernel_sets()) {
        for (const std::size_t room : {std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{17}, std::size_t{500}}) {
            std::vector<std::uint32_t> all;
            std::vector<std::uint32_t> values(room);
            for (std::size_t from = 0; from < text.size();) {
                ParsedLines out{values.data(), nullptr, room, 0};
                const std::size_t to = parse(block.data(), from, text.size(), ScanFormat::hexadecimal, false, out);
                // A call that gave no value fails here and leaves the test, so the loop cannot
                // spin on one offset.
                ASSERT_GT(out.count, 0u);
                ASSERT_LE(out.count, room);
                all.insert(all.end(), values.begin(), values.begin() + static_cast<std::ptrdiff_t>(out.count));
                from = to;
            }
            ASSERT_EQ(all, expected) << "room " << room;
        }
    }
}

// Long mode: halves parsed block by block and paired, the last half of a block waiting for the
// next, at every cut between two blocks: the values of the line reads. Lines that are not plain
// come often in some rounds, and rarely in others, where groups of plain pairs are taken at once.
TEST(BlockParse, LongModePairsAcrossEveryCut) {
    // Seed 9; rounds 0 to 5 swap a pair for a corner line one time in five, rounds 6 to 9 one time
    // in sixty.
    std::mt19937 random(9);
    for (int round = 0; round < 10; ++round) {
        std::string text;
        char line[48];
        for (int i = 0; i < 120; ++i) {
            const auto v = static_cast<unsigned>(random());
            if (random() % (round < 6 ? 5 : 60) == 0) {
                text += corner_lines(random, 1);
            } else {
                // Low 16 bits first, then high: v = 0x12345678 gives "0x5678\n0x1234\n", or in a
                // third of pairs "0x5678\r\n1234\n", the high line without its 0x.
                std::snprintf(line, sizeof line, random() % 3 ? "0x%04X\n0x%04X\n" : "0x%04X\r\n%X\n", v & 0xffff, v >> 16);
                text += line;
            }
        }
        const std::vector<std::uint32_t> expected = exact_long_values(text);
        for (const ParseBlockLines parse : kernel_sets()) {
            for (const PairBlockHalves pair_block_halves : pairing_kernels()) {
                for (std::size_t cut = 0; cut <= text.size(); ++cut) {
                    // Cuts only at offset 0 or just after an LF, so both blocks hold whole lines;
                    // cut 0 leaves the first empty and cut text.size() the second.
                    if (cut != 0 && text[cut - 1] != '\n') continue;
                    // Holds the low half left at the first block's end for the pairing of the
                    // second; value-initialised so nothing waits at the start.
                    PendingLowLine pending{};
                    std::vector<std::uint32_t> values;
                    for (const std::string& part : {text.substr(0, cut), text.substr(cut)}) {
                        const std::string block = padded(part);
                        // One slot past the length gives an empty part room too, and with a slot
                        // per byte the parse must take the whole part.
                        std::vector<std::uint32_t> halves(part.size() + 1);
                        std::vector<std::uint32_t> starts(part.size() + 1);
                        ParsedLines out{halves.data(), starts.data(), halves.size(), 0};
                        ASSERT_EQ(parse(block.data(), 0, part.size(), ScanFormat::hexadecimal, true, out), part.size());
                        // The pairing writes its values over the front of halves and returns how
                        // many; only those are kept.
                        const std::size_t count =
                            pair_block_halves(block.data(), halves.data(), starts.data(), out.count, pending);
                        values.insert(values.end(), halves.begin(), halves.begin() + static_cast<std::ptrdiff_t>(count));
                    }
                    ASSERT_EQ(values, expected) << "round " << round << " cut " << cut;
                }
            }
        }
    }
}

// read_block_value_line copies a line and returns where the next starts: CRs are dropped, and a
// 19-digit line is cut at 18 bytes without its LF, the next read starting at its 19th byte.
TEST(ValueLines, ReadAndConvertAsTheLineReads) {
    struct Case {
        std::string block;
        std::string line;
        std::size_t next;
    };
    for (const Case& c : {Case{"0x1\r\n", "0x1\n", 5}, Case{"1\r2\n", "12\n", 4},
                          Case{std::string(19, '1') + "\n", std::string(18, '1'), 18}, Case{"\r\r\n", "\n", 3}}) {
        char line[VALUE_READ_LIMIT];
        std::size_t length = 0;
        EXPECT_EQ(read_block_value_line(c.block.data(), 0, line, length), c.next) << c.block;
        EXPECT_EQ(std::string(line, length), c.line);
    }
    EXPECT_EQ(convert_value_line(ScanFormat::hexadecimal, "0x00C8\n", 7), 0xc8u);
    // Decimal passes over a leading 0x here, so "0x10" gives 10; a fraction stops at its point.
    EXPECT_EQ(convert_value_line(ScanFormat::decimal, "0x10\n", 5), 10u);
    EXPECT_EQ(convert_value_line(ScanFormat::decimal, "1.5\n", 4), 1u);
    // The length runs past the NUL, yet the conversion stops at it and gives 1.
    EXPECT_EQ(convert_value_line(ScanFormat::hexadecimal,
                                 std::string("1\0"
                                             "2\n",
                                             4)
                                     .data(),
                                 4),
              1u);
    EXPECT_EQ(convert_joined_lines("0x5678\n", 7, "0x1234\n", 7), 0x12345678u);
    // The digits are joined as text, not shifted by 16 bits: low "12" after high "1" gives 0x112,
    // while the padded "0012" and "0001" give 0x10012.
    EXPECT_EQ(convert_joined_lines("0x12\n", 5, "0x1\n", 4), 0x112u);
    EXPECT_EQ(convert_joined_lines("0x0012\n", 7, "0x0001\n", 7), 0x10012u);
}

}  // namespace
}  // namespace cycalc
