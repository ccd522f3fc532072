// The batch read against the line reads: every corner of the format, at every offset around the
// 64-byte masks and the reads of a pipe, in every encoding, must give the same records.
#include "log/value_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "log/look_ahead.h"
#include "log/record_walk.h"
#include "platform/byte_masks.h"
#include "support/memory_io.h"

namespace cycalc {
namespace {

using testing::MemorySource;

struct Encoding {
    const char* name;
    ScanFormat format;
    bool long_mode;
};
constexpr Encoding ENCODINGS[] = {
    {"hex", ScanFormat::hexadecimal, false}, {"decimal", ScanFormat::decimal, false}, {"long", ScanFormat::hexadecimal, true}};

// Everything the walk hands over, in order, and how it ended.
struct Walk {
    std::vector<std::uint32_t> seen;  // current state, next state, cycles for every record
    std::vector<std::uint32_t> last_run;
    bool at_end = false;
    bool end_of_input = false;
    bool operator==(const Walk&) const = default;

    void record(std::uint32_t current, std::uint32_t next, std::uint32_t cycles) {
        seen.insert(seen.end(), {current, next, cycles});
    }
    std::uint32_t records(std::uint32_t current, const std::uint32_t* values, std::size_t count) {
        for (std::size_t i = 0; i < count; i += 2) {
            record(current, values[i], values[i + 1]);
            current = values[i];
        }
        return current;
    }
    void last_run_ends(std::uint32_t state) { last_run.push_back(state); }
};

// How the values are read: by the line reads alone, by batches where the lines are plain, or by
// batches that take the back of every block from the look-ahead scan (run at once here, so that
// every outcome is repeatable): posted after the read, or made of the block as it was read and
// adopted with it (as the blocks read ahead come). Each batch path also with the chunks' lines
// converted at once, where the processor has it.
enum class Path { line_reads, batch, look_ahead, block_scan, wide_batch, wide_look_ahead, wide_block_scan };

std::vector<Path> fast_paths() {
    if (!processor_has_wide_lines()) return {Path::batch, Path::look_ahead, Path::block_scan};
    return {Path::batch, Path::look_ahead, Path::block_scan, Path::wide_batch, Path::wide_look_ahead, Path::wide_block_scan};
}

struct LookAheadHooks {
    LookAhead look;
    Waker waker;
    LogReader* reader;
    bool by_block = false;
    static void before_read(void* context) { look_ahead_retire(static_cast<LookAheadHooks*>(context)->look); }
    static void after_read(void* context) {
        auto& self = *static_cast<LookAheadHooks*>(context);
        if (self.by_block) {
            const TextIn& in = *self.reader->log;
            const char* const block = in.buffer + TEXT_IN_HEADROOM;
            look_ahead_adopt(self.look, look_ahead_scan_block(self.look, *self.reader, block, in.end - TEXT_IN_HEADROOM));
        } else {
            look_ahead_post(self.look, *self.reader);
        }
    }
};

// The scan of every block posted after its read and run at once, from `start_sixteenths` of it.
void attach_look_ahead(TextIn& in, LogReader& reader, LookAheadHooks& hooks, unsigned start_sixteenths = LOOK_AHEAD_HALF) {
    look_ahead_init(hooks.look, look_ahead_run_at_once, nullptr, hooks.waker);
    hooks.look.start_sixteenths = start_sixteenths;
    hooks.reader = &reader;
    reader.look_ahead = &hooks.look;
    in.hooks = ReadHooks{LookAheadHooks::before_read, LookAheadHooks::after_read, &hooks};
}

// A whole log read with the scan attached.
struct ScannedLog {
    MemorySource source;
    TextIn in;
    LogReader reader;
    LookAheadHooks hooks;
};

std::unique_ptr<ScannedLog> scanned_log(const std::string& log, const Encoding& encoding, unsigned start_sixteenths) {
    auto scanned = std::make_unique<ScannedLog>();
    scanned->source.data = log;
    text_in_init(scanned->in, scanned->source.source());
    log_reader_init(scanned->reader, scanned->in, encoding.format, encoding.long_mode);
    attach_look_ahead(scanned->in, scanned->reader, scanned->hooks, start_sixteenths);
    return scanned;
}

Walk walk(const std::string& data, const Encoding& encoding, std::size_t piece, Path path) {
    MemorySource source{data, piece};
    auto in = std::make_unique<TextIn>();
    text_in_init(*in, source.source());
    auto reader = std::make_unique<LogReader>();
    log_reader_init(*reader, *in, encoding.format, encoding.long_mode);
    reader->plain_lines_fast = path != Path::line_reads;
    reader->wide_lines = path == Path::wide_batch || path == Path::wide_look_ahead || path == Path::wide_block_scan;
    // Default-initialised: the scans are large, and value-initialising them would clear them every time.
    const std::unique_ptr<LookAheadHooks> hooks(new LookAheadHooks);
    if (path != Path::line_reads && path != Path::batch && path != Path::wide_batch) attach_look_ahead(*in, *reader, *hooks);
    hooks->by_block = path == Path::block_scan || path == Path::wide_block_scan;
    Walk result;
    std::uint32_t state = 0;
    result.at_end = walk_log_records(*reader, state, result) == PassOutcome::log_at_end;
    result.end_of_input = reader->end_of_input;
    return result;
}

// A log of plain value lines in the encoding, `records` of them.
std::string plain_log(const Encoding& encoding, int records, const char* line_end) {
    std::string log;
    char line[64];
    for (int i = 0; i < 2 * records; ++i) {
        const unsigned value = i % 2 == 0 ? static_cast<unsigned>(i / 40 % 3) : 1000u + 37u * static_cast<unsigned>(i);
        if (encoding.long_mode) {
            std::snprintf(line, sizeof line, "0x%04X%s0x%04X%s", value & 0xffff, line_end, value >> 16, line_end);
        } else if (encoding.format == ScanFormat::decimal) {
            std::snprintf(line, sizeof line, "%u%s", value, line_end);
        } else {
            std::snprintf(line, sizeof line, "0x%04X%s", value, line_end);
        }
        log += line;
    }
    return log;
}

TEST(ValueBatch, AgreesWithTheLineReadsAtEveryOffset) {
    // What may meet a fast path at an edge: line ends of both kinds, a lone CR, a Ctrl-Z, a NUL, a
    // long line, texts that only the general conversion takes, an empty line, a missing line end.
    const std::string events[] = {"\r\n", "\r", "\x1a", std::string(1, '\0'), "12345678901234567\n", "123456789012345678\n",
                                  " 12\n", "1.5\n", "\n", "0x\n", "-1\n", "0x12345\n", "12\r\r\n", "fffffffff\n",
                                  // In long mode, lines that can only be high halves: they shift which lines are the low ones.
                                  "7\n", "0xABC\n", "ABCD\n"};
    const std::size_t pieces[] = {std::string::npos, 1, 63, 64, 65, 4093};
    for (const Encoding& encoding : ENCODINGS) {
        for (const char* line_end : {"\n", "\r\n"}) {
            const std::string base = plain_log(encoding, 60, line_end);
            for (const std::string& event : events) {
                for (std::size_t at = 0; at < 200 && at <= base.size(); ++at) {
                    const std::string log = base.substr(0, at) + event + base.substr(at);
                    const Walk exact = walk(log, encoding, std::string::npos, Path::line_reads);
                    for (std::size_t piece : pieces) {
                        for (Path path : fast_paths()) {
                            const Walk fast = walk(log, encoding, piece, path);
                            ASSERT_EQ(fast, exact) << encoding.name << " event " << ::testing::PrintToString(event) << " at "
                                                   << at << " piece " << piece << " path " << static_cast<int>(path);
                        }
                    }
                    // The log cut short at the same offset: the last line without its line end.
                    const std::string cut = base.substr(0, at + 100) + event;
                    const Walk cut_exact = walk(cut, encoding, std::string::npos, Path::line_reads);
                    for (Path path : fast_paths()) {
                        ASSERT_EQ(walk(cut, encoding, 64, path), cut_exact)
                            << encoding.name << " cut after " << ::testing::PrintToString(event) << " at " << at;
                    }
                }
            }
        }
    }
}

TEST(ValueBatch, AgreesAcrossTheBlockBoundaryAndTheRewind) {
    // Lines that straddle the end of a 128 KiB block, a header line, and a first line that is not a
    // header (the rewind puts it back in front of the block).
    for (const Encoding& encoding : ENCODINGS) {
        const std::string base = plain_log(encoding, 30000, "\n");
        for (const std::string& first : {std::string("1651 header line\n"), std::string("0x1651\n"), std::string()}) {
            for (std::size_t shift = 0; shift < 20; ++shift) {
                const std::string log = first + std::string(shift, '\n') + base;
                SCOPED_TRACE(std::string(encoding.name) + " first " + first + " shift " + std::to_string(shift));
                const Walk exact = walk(log, encoding, std::string::npos, Path::line_reads);
                for (Path path : fast_paths()) ASSERT_EQ(walk(log, encoding, std::string::npos, path), exact);
            }
        }
    }
}

TEST(ValueBatch, TakesWholeRecordsOnlyAndStopsBeforeOtherLines) {
    auto in = std::make_unique<TextIn>();
    MemorySource source{"0x0001\n0x00C8\n0x0002\n0x0032\n 7\n0x0003\n0x0004\n"};
    text_in_init(*in, source.source());
    auto reader = std::make_unique<LogReader>();
    log_reader_init(*reader, *in, ScanFormat::hexadecimal, false);
    ASSERT_EQ(read_log_value(*reader), 1u);  // the first read fills the block
    std::uint32_t values[8];
    // 0x00C8, 0x0002 is a record; 0x0032 would be half of one, since " 7" is for the line reads.
    ASSERT_EQ(read_value_batch(*reader, values, 8), 2u);
    EXPECT_EQ(values[0], 0xc8u);
    EXPECT_EQ(values[1], 2u);
    EXPECT_EQ(read_value_batch(*reader, values, 8), 0u);
    EXPECT_EQ(read_log_value(*reader), 0x32u);
    EXPECT_EQ(read_log_value(*reader), 7u);
    ASSERT_EQ(read_value_batch(*reader, values, 8), 2u);
    EXPECT_EQ(values[0], 3u);
    EXPECT_EQ(values[1], 4u);
    EXPECT_FALSE(in->eof);
}

TEST(ValueBatch, TakesTheBackOfTheBlockFromTheScan) {
    // 400 records of plain lines in one block: the scan covers the lines past its start (the middle,
    // or three quarters in, as with a detail file). Its values are changed here after it ran, so the
    // batch shows where each value came from.
    const std::string log = plain_log(ENCODINGS[0], 400, "\n");
    for (const unsigned start_sixteenths : {LOOK_AHEAD_HALF, 12u}) {
        SCOPED_TRACE(start_sixteenths);
        const auto scanned = scanned_log(log, ENCODINGS[0], start_sixteenths);
        LogReader* const reader = &scanned->reader;
        LookAheadHooks* const hooks = &scanned->hooks;
        const std::uint32_t first_state = read_log_value(*reader);  // the first read fills the block
        EXPECT_EQ(first_state, 0u);
        ASSERT_EQ(hooks->look.state.load(), LookAheadState::done);
        const PlainLineScan& scan = *hooks->look.scan;
        // Every line past the start was scanned, up to the block's end; the start is the first line
        // start at or past its share of the log.
        const auto scan_offset = static_cast<std::ptrdiff_t>(hooks->look.origin - TEXT_IN_HEADROOM);
        const auto share_offset = static_cast<std::ptrdiff_t>(log.size() / 16 * start_sixteenths);
        EXPECT_GE(scan_offset, share_offset);
        EXPECT_LE(scan_offset, share_offset + 8);
        EXPECT_EQ(log[static_cast<std::size_t>(scan_offset - 1)], '\n');
        const auto lines_before = static_cast<std::size_t>(std::count(log.begin(), log.begin() + scan_offset, '\n'));
        ASSERT_EQ(scan.lines, 800 - lines_before);
        for (std::size_t i = 0; i < scan.lines; ++i) hooks->look.scan->values[i] += 0x10000;
        std::vector<std::uint32_t> values(2000);
        std::size_t count = 0;
        while (std::size_t got = read_value_batch(*reader, values.data() + count, 512)) count += got;
        ASSERT_EQ(count, 798u);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t line = i + 1;  // the first line went to read_log_value
            SCOPED_TRACE(line);
            const std::uint32_t text_value =
                line % 2 == 0 ? static_cast<std::uint32_t>(line / 40 % 3) : 1000u + 37u * static_cast<std::uint32_t>(line);
            EXPECT_EQ(values[i], line >= lines_before ? text_value + 0x10000 : text_value);
        }
        EXPECT_EQ(hooks->look.state.load(), LookAheadState::idle);
    }
}

TEST(ValueBatch, TakesTheBackOfTheBlockFromTheScanInLongMode) {
    // As above, for the halves of long mode: a line that can only be a high half ("0x7") halfway
    // through the scan's share shifts which lines are low halves; the scan does not know which
    // are, and marks them; the batch pairs them. Bit 15 of every scanned half is flipped after the
    // scan ran, so that each value shows which of its halves came from the scan.
    std::string log = plain_log(ENCODINGS[2], 200, "\n");
    // A record's start (four lines of seven bytes) past the scan's start.
    const std::size_t shift_at = log.size() / 16 * 13 / 28 * 28;
    log.insert(shift_at, "0x7\n");
    const auto long_log = scanned_log(log, ENCODINGS[2], 12);
    LogReader* const reader = &long_log->reader;
    LookAheadHooks* const hooks = &long_log->hooks;
    ASSERT_EQ(read_log_value(*reader), 0u);  // the first read fills the block
    ASSERT_EQ(hooks->look.state.load(), LookAheadState::done);
    PlainLineScan& scan = *hooks->look.scan;
    const auto scan_offset = static_cast<std::size_t>(hooks->look.origin - TEXT_IN_HEADROOM);
    ASSERT_LT(scan_offset, shift_at);
    // The lines of the log, as halves: which were scanned, and their values as the batch must pair them.
    std::vector<std::uint32_t> halves;
    std::vector<bool> scanned;
    for (std::size_t at = 0; at < log.size();) {
        const std::size_t feed = log.find('\n', at);
        halves.push_back(static_cast<std::uint32_t>(std::stoul(log.substr(at, feed - at), nullptr, 16)) ^
                         (at >= scan_offset ? 0x8000u : 0u));
        scanned.push_back(at >= scan_offset);
        at = feed + 1;
    }
    ASSERT_EQ(scan.lines, static_cast<std::size_t>(std::count(scanned.begin(), scanned.end(), true)));
    std::size_t marked = 0;
    for (std::size_t i = 0; i < scan.lines; ++i) {
        marked += (scan.values[i] & NOT_A_LOW_HALF) != 0 ? 1 : 0;
        scan.values[i] ^= 0x8000;
    }
    EXPECT_EQ(marked, 1u);  // the short line
    std::vector<std::uint32_t> values(600);
    std::size_t count = 0;
    while (std::size_t got = read_value_batch(*reader, values.data() + count, 512)) count += got;
    // Whole records from the third line on (the first value went to read_log_value), up to the
    // record before the one whose low half would be the short line: the batch stops there.
    const std::size_t short_line = shift_at / 7;
    ASSERT_EQ(count, short_line / 2 - 2);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t low = 2 * (i + 1);
        EXPECT_EQ(values[i], halves[low + 1] << 16 | halves[low]) << i;
    }
    // The line reads take the value before the short line (from the text: nothing flipped), then
    // the short line and the line after it; then the batch pairs the shifted lines, from the scan.
    EXPECT_EQ(read_log_value(*reader), (halves[short_line - 1] ^ 0x8000) << 16 | (halves[short_line - 2] ^ 0x8000));
    (void)read_log_value(*reader);
    count = 0;
    while (std::size_t got = read_value_batch(*reader, values.data() + count, 512)) count += got;
    ASSERT_EQ(count, (log.size() / 7 - short_line - 2) / 4 * 2);
    const std::size_t first = short_line + 2;
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(values[i], halves[first + 2 * i + 1] << 16 | halves[first + 2 * i]) << i;
    }
}

TEST(ByteMasks, PlainAndVectorMasksAgree) {
    char bytes[64];
    std::uint64_t seed = 7;
    const char alphabet[] = {'\n', '\r', '\x1a', '\0', '0', 'x', 'F', ' ', '\xff', '\x80'};
    for (int round = 0; round < 20000; ++round) {
        for (char& c : bytes) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            c = alphabet[(seed >> 33) % sizeof alphabet];
        }
        const ByteMasks plain = byte_masks_plain(bytes);
        const ByteMasks used = byte_masks(bytes);
        ASSERT_EQ(used.line_feeds, plain.line_feeds) << round;
        ASSERT_EQ(used.carriage_returns, plain.carriage_returns) << round;
        ASSERT_EQ(used.ends, plain.ends) << round;
    }
    std::string worked = "0x1\n\r\n\x1a" + std::string(57, '7');
    const ByteMasks masks = byte_masks_plain(worked.data());
    EXPECT_EQ(masks.line_feeds, 0b101000u);
    EXPECT_EQ(masks.carriage_returns, 0b10000u);
    EXPECT_EQ(masks.ends, 0b1000000u);
}

}  // namespace
}  // namespace cycalc
