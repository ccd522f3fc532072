// The pipeline against the line reads: the same records, the same first record and the same end,
// whatever the block size, the reads' sizes, the threads and the kernel set, at every cut.
#include "setup/pipeline.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/portable.h"
#include "platform/progress.h"
#include "setup/kernels.h"
#include "support/kernel_sets.h"
#include "support/memory_io.h"

namespace cycalc {
namespace {

using testing::kernel_sets;
using testing::KernelChoice;
using testing::MemorySource;

struct Walked {
    PassOutcome outcome;
    std::vector<std::uint32_t> values;  // the first record's state, then every record's two values
    bool last_run_ended;
    std::uint32_t last_state;
    bool read_error;
    bool operator==(const Walked&) const = default;
};

struct CollectingVisitor {
    Walked& walked;
    bool first = true;
    void records(std::uint32_t current_state, const std::uint32_t* values, std::size_t count) {
        if (first) walked.values.push_back(current_state);
        first = false;
        // Every stretch starts in the run the one before left.
        if (!walked.values.empty() && walked.values.size() >= 3)
            EXPECT_EQ(current_state, walked.values[walked.values.size() - 2]);
        walked.values.insert(walked.values.end(), values, values + count);
    }
    void last_run_ends(std::uint32_t state) {
        walked.last_run_ended = true;
        walked.last_state = state;
    }
};

Walked walk(MemorySource& source, ScanFormat format, bool long_mode, bool fast, PipelineOptions options, bool may_wait) {
    auto in = std::make_unique<TextIn>();
    text_in_init(*in, source.source());
    in->source_may_wait = may_wait;
    auto reader = std::make_unique<LogReader>();
    log_reader_init(*reader, *in, format, long_mode);
    reader->plain_lines_fast = fast;
    Walked walked{};
    CollectingVisitor visitor{walked};
    walked.outcome = walk_log_records(*reader, visitor, options);
    walked.read_error = in->error;
    return walked;
}

Walked exact(const std::string& log, ScanFormat format, bool long_mode, std::size_t fail_at = std::string::npos) {
    MemorySource source{log, std::string::npos, fail_at};
    return walk(source, format, long_mode, false, PipelineOptions{1, 0}, false);
}

// Logs that put the format's corners near every cut: plain lines, CR LF, a lone CR, NUL, lines of
// 17 to 41 characters, decimal fractions, empty lines, a header.
std::string generated_log(std::mt19937& random, bool long_mode) {
    static const std::string ODD[] = {"\n",
                                      " 12\n",
                                      "1.5\n",
                                      "12\r34\n",
                                      "\r\n",
                                      std::string("0x1\0ab\n", 7),
                                      "12345678901234567\n",
                                      "123456789012345678\n",
                                      "1234567890123456789012345678901234567890\n",
                                      "0x\n",
                                      "0X00c8\r\n"};
    std::string log = random() % 2 ? "1651 a header line of the log\r\n" : "";
    char line[48];
    const int values = 40 + static_cast<int>(random() % 300);
    for (int i = 0; i < values; ++i) {
        const auto v = static_cast<unsigned>(i % 2 == 0 ? 1 + random() % 3 : random() % 3000000);
        if (random() % 8 == 0) {
            log += ODD[random() % (sizeof ODD / sizeof *ODD)];
        } else if (long_mode) {
            std::snprintf(line, sizeof line, random() % 4 ? "0x%04X\n0x%04X\n" : "0x%04X\r\n%X\r\n", v & 0xffff, v >> 16);
            log += line;
        } else {
            std::snprintf(line, sizeof line, random() % 4 ? "0x%04X\n" : "%u\r\n", v);
            log += line;
        }
    }
    if (random() % 3 == 0) log.pop_back();  // no final line end
    return log;
}

TEST(Pipeline, RecordsAreThoseOfTheLineReadsAtEveryCut) {
    std::mt19937 random(2024);
    for (int round = 0; round < 40; ++round) {
        const bool long_mode = round % 3 == 2;
        const ScanFormat format = round % 3 == 1 ? ScanFormat::decimal : ScanFormat::hexadecimal;
        const std::string log = generated_log(random, long_mode);
        const Walked expected = exact(log, format, long_mode);
        for (const KernelSet set : kernel_sets()) {
            const KernelChoice choice(set);
            for (const unsigned threads : {1u, 2u, 3u}) {
                // Helpers parse into the blocks' values, or into their own and copy them (as each
                // kind of processor has it), in turn.
                const HelperValues helper_values = round % 2 == 0 ? HelperValues::past_caches : HelperValues::in_place;
                // Blocks of a few bytes put a cut at every place of the log, in turn.
                for (const std::size_t read_size :
                     {std::size_t{1}, std::size_t{5}, std::size_t{64}, std::size_t{97}, std::size_t{0}}) {
                    // A pipe; a file read in order; a file read at offsets after a short read for the
                    // header, where in some rounds every third read at an offset comes short (the
                    // blocks end there, with blocks after it read already).
                    for (const int source_kind : {0, 1, 2}) {
                        const bool may_wait = source_kind == 0;
                        const bool at_offsets = source_kind == 2;
                        const std::size_t piece = may_wait || at_offsets ? std::size_t{3} + round % 7 : std::string::npos;
                        MemorySource source{log, piece, std::string::npos, 0, at_offsets};
                        source.short_every = round % 4 == 0 ? 3 : 0;
                        const Walked got =
                            walk(source, format, long_mode, true, PipelineOptions{threads, read_size, helper_values}, may_wait);
                        ASSERT_EQ(got, expected) << "round " << round << " threads " << threads << " read size " << read_size
                                                 << (may_wait     ? " pipe"
                                                     : at_offsets ? " file at offsets"
                                                                  : " file")
                                                 << " kernels " << static_cast<int>(set);
                    }
                }
            }
        }
    }
}

// The edges of the cut, one by one: each as the line reads read it.
TEST(Pipeline, EdgesOfTheCut) {
    const std::string long_line(TEXT_IN_BUFFER + 300, '7');
    struct Case {
        const char* name;
        std::string log;
        bool long_mode;
    };
    const Case cases[] = {
        {"a CR as a block's last byte", "1\n10\r\n1\r\n20\r\n2\r\n30\r\n", false},
        {"a Ctrl-Z mid-block",
         "1\n10\n1\n20\n2\x1a"
         "30\n2\n40\n",
         false},
        {"a Ctrl-Z in the header read's leftovers, lines after it",
         "1\n10\n2\n20\x1a"
         "3\n30\n2\n40\n2\n50\n",
         false},
        {"a Ctrl-Z right after a line end",
         "1\n10\n1\n20\n\x1a"
         "2\n30\n",
         false},
        {"a line longer than a block", "1\n10\n1\n" + long_line + "\n2\n30\n2\n40\n", false},
        {"a last line longer than a block, no line end", "1\n10\n1\n" + long_line, false},
        {"no line feed at all", "1234", false},
        {"a long-mode pair across a cut", "0x0001\n0x0000\n0x0010\n0x0000\n0x0001\n0x0000\n0x0020\n0x0000\n", true},
        {"long mode, an odd count of lines", "0x0001\n0x0000\n0x0010\n0x0000\n0x0002\n", true},
        {"a header across the first cut", "1651 header line of a log that runs on\n1\n10\n2\n20\n", false},
        {"a first line taken again after the rewind", "0x1651\n10\n1651\n20\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Walked expected = exact(c.log, ScanFormat::hexadecimal, c.long_mode);
        for (const unsigned threads : {1u, 2u}) {
            for (const std::size_t read_size : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{0}}) {
                for (const std::size_t piece : {std::size_t{1}, std::size_t{4}, std::string::npos}) {
                    // Pieces: a pipe's reads, or the reads of a file read at offsets, after a read
                    // for the header of 3 bytes or of 16 (whose leftovers then go with the first
                    // block).
                    for (const std::size_t at_offsets_after : {std::size_t{0}, std::size_t{3}, std::size_t{16}}) {
                        const bool at_offsets = at_offsets_after != 0;
                        MemorySource source = at_offsets
                                                  ? MemorySource{c.log, at_offsets_after, std::string::npos, 0, true, piece}
                                                  : MemorySource{c.log, piece};
                        const Walked got = walk(source, ScanFormat::hexadecimal, c.long_mode, true,
                                                PipelineOptions{threads, read_size}, piece != std::string::npos && !at_offsets);
                        ASSERT_EQ(got, expected) << "threads " << threads << " read size " << read_size << " piece " << piece
                                                 << " at offsets after " << at_offsets_after;
                    }
                }
            }
        }
    }
}

// A read error after every byte, so also right after every cut: the records before it, no more,
// and the stream's error flag set, as with the line reads.
TEST(Pipeline, ReadErrorAfterEveryByte) {
    const std::string log = "1651 header\r\n0x0001\r\n0x0064\r\n0x0001\r\n0x00C8\n2\n32\n0x0002\n0x0046\n";
    for (std::size_t fail_at = 0; fail_at <= log.size(); ++fail_at) {
        const Walked expected = exact(log, ScanFormat::hexadecimal, false, fail_at);
        for (const std::size_t read_size : {std::size_t{1}, std::size_t{5}, std::size_t{0}}) {
            MemorySource source{log, 4, fail_at};
            const Walked got = walk(source, ScanFormat::hexadecimal, false, true, PipelineOptions{2, read_size}, true);
            ASSERT_EQ(got, expected) << "fail at " << fail_at << " read size " << read_size;
            // A file read at offsets by two threads: the error comes in a block's read, or in the
            // line reads after the blocks end.
            MemorySource file{log, 4, fail_at, 0, true};
            const Walked from_file = walk(file, ScanFormat::hexadecimal, false, true, PipelineOptions{2, read_size}, false);
            ASSERT_EQ(from_file, expected) << "file at offsets, fail at " << fail_at << " read size " << read_size;
        }
    }
}

// CR LF lines and lines that are not plain around every block's edge, from a pipe (which the
// pipeline reads on one thread) and from a file on two threads: the line reads' records. (Under
// ThreadSanitizer no thread may write bytes another reads.)
TEST(Pipeline, CrLfLinesWithOddLinesAtBlockEdges) {
    std::string log;
    char line[32];
    for (unsigned i = 0; log.size() < (std::size_t{1} << 20); ++i) {
        std::snprintf(line, sizeof line, "0x%04X\r\n0x%04X\r\n", i / 50 % 4, 1000 + i % 5000);
        log += line;
        // A state line that is not plain near each 64 KiB edge and its 10/16 and 11/16.
        const std::size_t in_block = log.size() % 65536;
        if (in_block < 40 || (in_block > 40960 && in_block < 41000) || (in_block > 45056 && in_block < 45100))
            log += "0x00\r01\r\n0x10\r\n";
    }
    for (const bool long_mode : {false, true}) {
        const Walked expected = exact(log, ScanFormat::hexadecimal, long_mode);
        for (const KernelSet set : kernel_sets()) {
            const KernelChoice choice(set);
            // A pipe, a file read in order, a file read at offsets.
            for (const int source_kind : {0, 1, 2}) {
                const bool may_wait = source_kind == 0;
                const bool at_offsets = source_kind == 2;
                for (const HelperValues helper_values : {HelperValues::past_caches, HelperValues::in_place}) {
                    MemorySource source{log, at_offsets ? std::string::npos : 65536, std::string::npos, 0, at_offsets};
                    const Walked got =
                        walk(source, ScanFormat::hexadecimal, long_mode, true, PipelineOptions{2, 0, helper_values}, may_wait);
                    ASSERT_EQ(got, expected) << (long_mode ? "long mode" : "hexadecimal")
                                             << (may_wait     ? " pipe"
                                                 : at_offsets ? " file at offsets"
                                                              : " file")
                                             << (helper_values == HelperValues::in_place ? " in place" : " past the caches");
                }
            }
        }
    }
}

// A file read at offsets whose every other read takes a while: a block's read often ends before
// the read of the block before it, whose reader then joins it. Lines that are not plain and CR LF
// sit across the cuts.
TEST(Pipeline, ReadsAtOffsetsThatEndOutOfOrder) {
    std::string log;
    char line[32];
    for (unsigned i = 0; log.size() < 120000; ++i) {
        std::snprintf(line, sizeof line, i % 9 == 0 ? "0x%04X\r\n%u\r\n" : "0x%04X\n0x%X\n", i / 40 % 5, 3000 + i % 7000);
        log += line;
        if (i % 97 == 0) log += "0x00\r01\r\n1.5\n";
    }
    for (const bool long_mode : {false, true}) {
        const Walked expected = exact(log, ScanFormat::hexadecimal, long_mode);
        for (const KernelSet set : kernel_sets()) {
            const KernelChoice choice(set);
            for (const unsigned threads : {2u, 3u}) {
                MemorySource source{log, 100, std::string::npos, 0, true, std::string::npos, 4096};
                const Walked got = walk(source, ScanFormat::hexadecimal, long_mode, true, PipelineOptions{threads, 4096}, false);
                ASSERT_EQ(got, expected) << (long_mode ? "long mode" : "hexadecimal") << " threads " << threads << " kernels "
                                         << static_cast<int>(set);
            }
        }
    }
}

// Lines of two bytes fill a block with more values than a parse holds, so a block is handed out in
// parts: its bytes are still counted once.
TEST(Pipeline, BlockHandedOutInPartsIsCountedOnce) {
    std::string log;
    for (unsigned i = 0; log.size() < 300000; ++i) log += static_cast<char>('0' + i % 7 / 5) + std::string("\n");
    const Walked expected = exact(log, ScanFormat::decimal, false);
    for (const bool at_offsets : {false, true}) {
        Progress progress{};
        progress_init(progress, false, ByteSink{}, "test", 0, 0);
        MemorySource source{log, std::string::npos, std::string::npos, 0, at_offsets};
        auto in = std::make_unique<TextIn>();
        text_in_init(*in, source.source());
        in->progress = &progress;
        in->source_may_wait = false;
        auto reader = std::make_unique<LogReader>();
        log_reader_init(*reader, *in, ScanFormat::decimal, false);
        Walked walked{};
        CollectingVisitor visitor{walked};
        walked.outcome = walk_log_records(*reader, visitor, PipelineOptions{2, 0});
        EXPECT_EQ(walked, expected) << (at_offsets ? "at offsets" : "in order");
        EXPECT_EQ(progress.done, log.size()) << (at_offsets ? "at offsets" : "in order");
    }
}

// Two logs read in turn on the calling thread (as a log and its baseline are), both counting into
// one progress line, with helpers that read ahead from files while the calling thread reads the
// other log's lines: every byte of both is counted once, and (under ThreadSanitizer) no helper
// touches the count the calling thread keeps.
TEST(Pipeline, TwoLogsInTurnShareOneProgressCount) {
    std::string logs[2];
    char line[32];
    for (unsigned i = 0; i < 60000; ++i) {
        std::snprintf(line, sizeof line, "0x%04X\r\n0x%04X\r\n", i / 50 % 4, 1000 + i % 5000);
        logs[0] += line;
        std::snprintf(line, sizeof line, "%u\n%u\n", i / 70 % 3, 2000 + i % 7000);
        logs[1] += line;
    }
    // The second log read in order, then at offsets.
    for (const bool at_offsets : {false, true}) {
        Progress progress{};
        progress_init(progress, false, ByteSink{}, "test", 0, 0);
        std::vector<std::uint32_t> got[2];
        {
            // The first log is read in small pieces by the line reads alone, on the calling thread.
            MemorySource sources[2] = {MemorySource{logs[0], 64},
                                       MemorySource{logs[1], std::string::npos, std::string::npos, 0, at_offsets}};
            const std::unique_ptr<TextIn> in[2] = {std::make_unique<TextIn>(), std::make_unique<TextIn>()};
            const std::unique_ptr<LogReader> readers[2] = {std::make_unique<LogReader>(), std::make_unique<LogReader>()};
            Pipeline pipelines[2];
            bool going[2] = {true, true};
            for (int i = 0; i < 2; ++i) {
                text_in_init(*in[i], sources[i].source());
                in[i]->progress = &progress;
                in[i]->source_may_wait = false;  // files: helpers read ahead
                log_reader_init(*readers[i], *in[i], ScanFormat::hexadecimal, false);
                readers[i]->plain_lines_fast = i == 1;
                ASSERT_EQ(pipeline_start(pipelines[i], *readers[i], PipelineOptions{2, 4096}), PassOutcome::complete);
            }
            while (going[0] || going[1]) {
                for (int i = 0; i < 2; ++i) {
                    RecordStretch stretch;
                    if (going[i] && (going[i] = pipeline_next(pipelines[i], stretch)))
                        got[i].insert(got[i].end(), stretch.values, stretch.values + stretch.count);
                }
            }
            for (Pipeline& pipeline : pipelines) pipeline_stop(pipeline);
        }
        EXPECT_EQ(progress.done, logs[0].size() + logs[1].size()) << (at_offsets ? "the second at offsets" : "");
        for (int i = 0; i < 2; ++i) {
            Walked expected = exact(logs[i], ScanFormat::hexadecimal, false);
            expected.values.erase(expected.values.begin());  // the first record's state
            EXPECT_EQ(got[i], expected.values) << "log " << i << (at_offsets ? ", the second at offsets" : "");
        }
    }
}

}  // namespace
}  // namespace cycalc
