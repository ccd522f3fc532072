// The measurement pass: runs, statistics in single precision, detail lines and the log's end.
#include "driver/measurement_pass.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <memory>
#include <string>

#include "support/kernel_sets.h"
#include "support/memory_io.h"
#include "support/worked_fixture.h"

namespace cycalc {
namespace {

using testing::kernel_sets;
using testing::KernelChoice;
using testing::memory_outputs_init;
using testing::MemoryOutputs;
using testing::MemorySink;
using testing::MemorySource;

struct PassResult {
    PassOutcome outcome;
    std::string summary;
    std::string detail;
    PassState state;
};

// Runs one measurement pass over the source and returns what it wrote. plain_lines_fast false
// takes the exact reader that the other tests use as a reference. with_detail false passes no
// detail output, so detail stays empty. source_may_wait true makes the source act as a pipe, false
// as a file.
PassResult run_pass(MemorySource& source, ScanFormat format = ScanFormat::hexadecimal, bool long_mode = false,
                    bool plain_lines_fast = true, unsigned threads = 2, bool with_detail = true, bool source_may_wait = true) {
    auto in = std::make_unique<TextIn>();
    text_in_init(*in, source.source());
    in->source_may_wait = source_may_wait;
    auto reader = std::make_unique<LogReader>();
    log_reader_init(*reader, *in, format, long_mode);
    reader->plain_lines_fast = plain_lines_fast;
    MemoryOutputs outputs;
    memory_outputs_init(outputs, false);
    // The four parts of the memory outputs: the sinks that collect the text, and the text outputs
    // the pass writes into.
    auto& [summary_sink, detail_sink, out, detail] = outputs;
    PassResult result{};
    result.outcome =
        run_measurement_pass(*reader, result.state, *out, with_detail ? detail.get() : nullptr, PipelineOptions{threads});
    // Both outputs are flushed before the sinks are read, so text still held in a buffer reaches
    // the result; the detail output is flushed even when the pass was not given it.
    EXPECT_TRUE(text_out_flush(*out));
    EXPECT_TRUE(text_out_flush(*detail));
    result.summary = summary_sink.data;
    result.detail = detail_sink.data;
    return result;
}

// The common case: the whole string as one source, the fast reader, a detail output and a source
// that may wait.
PassResult run_pass(const std::string& data, ScanFormat format = ScanFormat::hexadecimal, bool long_mode = false,
                    unsigned threads = 2) {
    MemorySource source{data};
    return run_pass(source, format, long_mode, true, threads);
}

// The worked log read three ways must give the same lines and figures. Dropping the last byte
// assumes the log ends in a line end.
TEST(MeasurementPass, WorkedExample) {
    const std::string& log = testing::WORKED_LOG;
    // With and without the final line end, and with CR LF ends: the same lines.
    for (const std::string& variant :
         {log, log.substr(0, log.size() - 1),
          std::string("1651 log of run 7\r\n1\r\n64\r\n1\r\nc8\r\n1\r\n12c\r\n2\r\n32\r\n2\r\n46")}) {
        SCOPED_TRACE(variant);
        const PassResult result = run_pass(variant);
        EXPECT_EQ(result.outcome, PassOutcome::complete);
        EXPECT_EQ(result.summary, testing::WORKED_SUMMARY);
        EXPECT_EQ(result.detail, testing::WORKED_DETAIL);
        // The figures are those of the last run, state 2, whose records carry 0x32 and 0x46
        // cycles. At 400 MIPs per cycle these give 20000 and 28000, so mips_sum holds their mean
        // (24000), not their total, and the peak is 28000.
        EXPECT_EQ(result.state.stats.sample_count, 2.0f);
        EXPECT_EQ(result.state.stats.mips_sum, 24000.0f);
        EXPECT_EQ(result.state.stats.mips_peak, 28000.0f);
    }
}

// One edge case: a log, how its values are written, and the exact summary and detail text it must
// give.
struct PassCase {
    const char* name;
    std::string log;
    ScanFormat format;
    bool long_mode;
    std::string summary;
    std::string detail;
};

// Lets gtest name a failing case by its name rather than dumping its fields.
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class PassCases : public ::testing::TestWithParam<PassCase> {};

// Each case must give the same text on one, two and four threads.
TEST_P(PassCases, WriteTheLinesOfTheRules) {
    const PassCase& c = GetParam();
    for (unsigned threads : {1u, 2u, 4u}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        const PassResult result = run_pass(c.log, c.format, c.long_mode, threads);
        EXPECT_EQ(result.outcome, PassOutcome::complete);
        EXPECT_EQ(result.summary, c.summary);
        EXPECT_EQ(result.detail, c.detail);
    }
}

// Short names so the cases below fit their lines.
constexpr auto HEX = ScanFormat::hexadecimal;
constexpr auto DEC = ScanFormat::decimal;

// In every detail line the MIPs are 400 times the cycles per call; for example, 1000 cycles give
// 4.00e+05. The first record of a log adds no sample: in state_zero the samples are 1000 and 3000,
// so the average is 8.00e+05. Fractions are cut off, not rounded: 200.7 counts as 200. A trailing
// lone value is dropped, as is a long-mode low half without its high half. A state that comes back
// after another gets a summary line of its own.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, PassCases,
    ::testing::Values(
        PassCase{"state_zero_at_the_end", "0\n1F4\n0\n3E8\n0\nBB8\n", HEX, false,
                 "ID: 0000 (    0) MIPs (avg,peak): 8.00e+05 1.20e+06\r\n",
                 "state_ID: 0x0000, CPU cycles/call: 1.00e+03, MIPs: 4.00e+05\r\n"
                 "state_ID: 0x0000, CPU cycles/call: 3.00e+03, MIPs: 1.20e+06\r\n"},
        PassCase{"state_zero_unterminated", "0\n500\n0\n1000\n0\n3000", DEC, false,
                 "ID: 0000 (    0) MIPs (avg,peak): 8.00e+05 1.20e+06\r\n",
                 "state_ID: 0x0000, CPU cycles/call: 1.00e+03, MIPs: 4.00e+05\r\n"
                 "state_ID: 0x0000, CPU cycles/call: 3.00e+03, MIPs: 1.20e+06\r\n"},
        PassCase{"single_precision_average", "5\n1\n5\n500\n5\n1000\n5\n2500\n", DEC, false,
                 "ID: 0005 (    5) MIPs (avg,peak): 5.33e+05 1.00e+06\r\n",
                 "state_ID: 0x0005, CPU cycles/call: 5.00e+02, MIPs: 2.00e+05\r\n"
                 "state_ID: 0x0005, CPU cycles/call: 1.00e+03, MIPs: 4.00e+05\r\n"
                 "state_ID: 0x0005, CPU cycles/call: 2.50e+03, MIPs: 1.00e+06\r\n"},
        PassCase{"change_at_the_second_record", "1\n10\n2\n20\n", HEX, false,
                 "ID: 0001 (    1) MIPs (avg,peak): 0.00e+00 0.00e+00\r\n"
                 "ID: 0002 (    2) MIPs (avg,peak): 1.28e+04 1.28e+04\r\n",
                 "state_ID: 0x0001, CPU cycles/call: 3.20e+01, MIPs: 1.28e+04\r\n"},
        PassCase{"one_record", "7\n10\n", HEX, false, "ID: 0007 (    7) MIPs (avg,peak): 0.00e+00 0.00e+00\r\n", ""},
        PassCase{"one_record_unterminated", "7\n10", HEX, false, "ID: 0007 (    7) MIPs (avg,peak): 0.00e+00 0.00e+00\r\n", ""},
        PassCase{"one_value", "7\n", HEX, false, "", ""}, PassCase{"header_only", "1651 header line\n", HEX, false, "", ""},
        PassCase{"odd_value_count", "1\n10\n1\n20\n2\n", HEX, false, "ID: 0001 (    1) MIPs (avg,peak): 1.28e+04 1.28e+04\r\n",
                 "state_ID: 0x0001, CPU cycles/call: 3.20e+01, MIPs: 1.28e+04\r\n"},
        PassCase{"long_mode_low_half_only_at_the_end", "1\n0\n10\n0\n1\n0\n20\n0\n2\n", HEX, true,
                 "ID: 0001 (    1) MIPs (avg,peak): 1.28e+04 1.28e+04\r\n",
                 "state_ID: 0x0001, CPU cycles/call: 3.20e+01, MIPs: 1.28e+04\r\n"},
        PassCase{"recurring_state_gets_a_new_run", "1\n1\n1\n2\n2\n3\n1\n4\n1\n5\n", HEX, false,
                 "ID: 0001 (    1) MIPs (avg,peak): 8.00e+02 8.00e+02\r\n"
                 "ID: 0002 (    2) MIPs (avg,peak): 1.20e+03 1.20e+03\r\n"
                 "ID: 0001 (    1) MIPs (avg,peak): 1.80e+03 2.00e+03\r\n",
                 "state_ID: 0x0001, CPU cycles/call: 2.00e+00, MIPs: 8.00e+02\r\n"
                 "state_ID: 0x0001, CPU cycles/call: 3.00e+00, MIPs: 1.20e+03\r\n"
                 "state_ID: 0x0002, CPU cycles/call: 4.00e+00, MIPs: 1.60e+03\r\n"
                 "state_ID: 0x0001, CPU cycles/call: 5.00e+00, MIPs: 2.00e+03\r\n"},
        PassCase{"top_bit_cycles_are_unsigned", "1\n0\n1\nffffffff\n", HEX, false,
                 "ID: 0001 (    1) MIPs (avg,peak): 1.72e+12 1.72e+12\r\n",
                 "state_ID: 0x0001, CPU cycles/call: 4.29e+09, MIPs: 1.72e+12\r\n"},
        // 10787500 cycles: the exact product 4315000000 is a halfway case (4.32e+09); its single
        // precision value 4314999808 is what the summary shows (4.31e+09).
        PassCase{"detail_product_is_exact", "1\n0\n1\n10787500\n", DEC, false,
                 "ID: 0001 (    1) MIPs (avg,peak): 4.31e+09 4.31e+09\r\n",
                 "state_ID: 0x0001, CPU cycles/call: 1.08e+07, MIPs: 4.32e+09\r\n"},
        PassCase{"decimal_with_fractions", "1.9\n100.5\n1.2\n200.7\n", DEC, false,
                 "ID: 0001 (    1) MIPs (avg,peak): 8.00e+04 8.00e+04\r\n",
                 "state_ID: 0x0001, CPU cycles/call: 2.00e+02, MIPs: 8.00e+04\r\n"}),
    [](const ::testing::TestParamInfo<PassCase>& param_info) { return std::string(param_info.param.name); });

// The average case keeps the mean of 200000, 400000 and 1000000 in single precision. That mean is
// 1600000/3, and the nearest float to it is 533333.3125.
TEST(MeasurementPass, StatisticsRoundToSinglePrecision) {
    // 16777217 cycles: one rounding of the exact product gives 6710886912 (through a float of the
    // cycles it would be 6710886400).
    const PassResult twice = run_pass("1\n0\n1\n16777217\n1\n16777217\n", DEC);
    EXPECT_EQ(twice.state.stats.mips_peak, 6710886912.0f);
    EXPECT_EQ(twice.state.stats.mips_sum, 6710886912.0f);
    EXPECT_EQ(twice.state.stats.sample_count, 2.0f);
    const PassResult average = run_pass("5\n1\n5\n500\n5\n1000\n5\n2500\n", DEC);
    EXPECT_EQ(average.state.stats.mips_sum, 533333.3125f);
    EXPECT_EQ(average.state.stats.mips_peak, 1000000.0f);
    EXPECT_EQ(average.state.stats.sample_count, 3.0f);
}

// Logs that end before a complete line, whether empty, a lone 0x1a byte, or a value or header
// without its line end, end the pass as log_at_end with nothing written.
TEST(MeasurementPass, LogAtItsEndAfterTheFirstLine) {
    for (const char* log : {"", "\x1a", "0x1234", "1651 header without line end"}) {
        SCOPED_TRACE(log);
        const PassResult result = run_pass(log);
        EXPECT_EQ(result.outcome, PassOutcome::log_at_end);
        EXPECT_EQ(result.summary, "");
        EXPECT_EQ(result.detail, "");
    }
}

// A log of a few runs in the given encoding, with the corners of the format dropped in at random.
std::string generated_log(std::mt19937& random, ScanFormat format, bool long_mode) {
    // Fragments inserted at random places to break numbers, line ends and prefixes: signs, points,
    // blanks, CR, 0x1a, and values at or past 32 bits.
    static const char* const PIECES[] = {"0x",
                                         "0X",
                                         "1651",
                                         "\n",
                                         "\r",
                                         "\r\n",
                                         "\x1a",
                                         " ",
                                         "\t",
                                         "-",
                                         "+",
                                         ".",
                                         "0",
                                         "f",
                                         "x",
                                         "ffffffff",
                                         "123456789abcdef01",
                                         "4294967295"};
    std::string log;
    // Half the logs start with a header line, written either as text after 1651 or as 0x1651.
    if (random() % 2) log += random() % 2 ? "1651 generated log\n" : "0x1651\n";
    // The last state is random, so any 32-bit state ID can appear.
    const std::uint32_t states[] = {0, 1, 2, 0x1651, static_cast<std::uint32_t>(random())};
    const int records = static_cast<int>(random() % 3000);
    char line[64];
    for (int i = 0; i < records; ++i) {
        // The state moves along the list every 37 records, and each record is shifted one place at
        // random, so runs are of many lengths.
        const std::uint32_t state = states[(i / 37 + random() % 2) % 5];
        // Seven in eight cycle counts are below 2000000; the rest use the full 32-bit range.
        const std::uint32_t cycles = random() % 8 ? random() % 2000000 : static_cast<std::uint32_t>(random());
        for (std::uint32_t v : {state, cycles}) {
            if (long_mode) {
                // Long mode writes each value as two 16-bit lines, low half first.
                std::snprintf(line, sizeof line, "0x%04X\n0x%04X\n", v & 0xffff, v >> 16);
            } else if (format == ScanFormat::decimal) {
                // One decimal value in four gets a fraction, taken from the value mod 100.
                std::snprintf(line, sizeof line, random() % 4 ? "%u\n" : "%u.%u\n", v, v % 100);
            } else {
                // One hexadecimal value in four is written in lower case without 0x.
                std::snprintf(line, sizeof line, random() % 4 ? "0x%04X\n" : "%x\n", v);
            }
            log += line;
        }
    }
    // A quarter of the logs stay undamaged; the others get up to 29 inserted fragments.
    const unsigned damage = random() % 4 == 0 ? 0 : random() % 30;
    for (unsigned i = 0; i < damage && !log.empty(); ++i) {
        log.insert(random() % log.size(), PIECES[random() % (sizeof PIECES / sizeof *PIECES)]);
    }
    // One log in three loses its last byte, often its final line end.
    if (random() % 3 == 0 && !log.empty()) log.pop_back();
    return log;
}

// 600 generated logs, rotating through hexadecimal, decimal and long mode. The exact reader on one
// thread gives the reference text. The fast reader must match it with every kernel set and with
// the source served whole or in pieces of 1, 7 and 4093 bytes.
TEST(MeasurementPass, FastAndExactReadersAgreeOnGeneratedLogs) {
    std::mt19937 random(12345);
    for (int i = 0; i < 600; ++i) {
        const bool long_mode = i % 3 == 2;
        const ScanFormat format = i % 3 == 1 ? ScanFormat::decimal : ScanFormat::hexadecimal;
        const std::string log = generated_log(random, format, long_mode);
        MemorySource exact_source{log};
        const PassResult exact = run_pass(exact_source, format, long_mode, false, 1u);
        for (const KernelSet set : kernel_sets()) {
            const KernelChoice choice(set);
            for (std::size_t piece : {std::string::npos, std::size_t{1}, std::size_t{7}, std::size_t{4093}}) {
                MemorySource source{log, piece};
                const PassResult fast = run_pass(source, format, long_mode, true);
                ASSERT_EQ(fast.summary, exact.summary)
                    << "log " << i << " piece " << piece << " kernels " << static_cast<int>(set);
                ASSERT_EQ(fast.detail, exact.detail) << "log " << i << " piece " << piece << " kernels " << static_cast<int>(set);
            }
        }
    }
}

// Logs of tens of thousands of records span several blocks: a run that changes near a block's edge,
// lines of the exact read between plain ones, and the log's end at every place must give on two
// threads what one thread writes.
TEST(MeasurementPass, TwoThreadsWriteWhatOneWrites) {
    // The state changes one record before, at, and one record after this count, so a run ends
    // right around a block's edge.
    const std::size_t records_per_batch = 8192;
    std::mt19937 random(77);
    for (std::size_t change : {records_per_batch - 1, records_per_batch, records_per_batch + 1}) {
        for (int shape = 0; shape < 4; ++shape) {
            std::string log = "1651 header line of a generated log\n";
            // Between 2 × 8192 + 3 and 2 × 8192 + 7 records, so every change point falls inside
            // the log. State 3 always has at least one record, even with the change at 8193.
            const std::size_t records = 2 * records_per_batch + 3 + random() % 5;
            for (std::size_t i = 0; i < records; ++i) {
                const unsigned state = i < change ? 1 : i < 2 * change ? 2 : 3;
                char line[64];
                // Shape 1 puts a line of the line reads (a blank before the digits) every 1000 records.
                const char* format = shape == 1 && i % 1000 == 999 ? "0x%04X\n %X\n" : "0x%04X\n0x%04X\n";
                std::snprintf(line, sizeof line, format, state, static_cast<unsigned>(random() % 2000000));
                log += line;
            }
            if (shape == 2) log.pop_back();     // no final line end
            if (shape == 3) log += "0x0003\n";  // an odd count of values
            SCOPED_TRACE(::testing::Message() << "change " << change << " shape " << shape);
            // One thread gives the reference lines.
            const PassResult one = run_pass(log, ScanFormat::hexadecimal, false, 1u);
            for (std::size_t piece : {std::string::npos, std::size_t{4093}}) {
                // As from a pipe, and as from a file, which the second thread reads ahead.
                for (const bool may_wait : {true, false}) {
                    SCOPED_TRACE(::testing::Message() << "piece " << piece << (may_wait ? " pipe" : " file"));
                    MemorySource source{log, piece};
                    const PassResult two = run_pass(source, ScanFormat::hexadecimal, false, true, 2u, true, may_wait);
                    ASSERT_EQ(two.summary, one.summary);
                    ASSERT_EQ(two.detail, one.detail);
                    // The sample count must match too, not only the text.
                    EXPECT_EQ(two.state.stats.sample_count, one.state.stats.sample_count);
                    // Without a detail file the second thread also converts the back of each block.
                    MemorySource again{log, piece};
                    const PassResult summary_only = run_pass(again, ScanFormat::hexadecimal, false, true, 2u, false, may_wait);
                    ASSERT_EQ(summary_only.summary, one.summary);
                    EXPECT_EQ(summary_only.detail, "");
                }
            }
        }
    }
}

// Many blocks parsed by whichever thread is free and handed out in order: every wait of any thread
// must end (a lost wake-up would hang here), with the lines of one thread.
TEST(MeasurementPass, TwoThreadsAgreeOverManyBlocksAndHandOvers) {
    std::mt19937 random(99);
    for (const bool long_mode : {false, true}) {
        std::string log;
        char line[64];
        // 100000 records. The state cycles through 0, 1 and 2 every 700 records, and each record
        // has at least 1000 cycles.
        for (int i = 0; i < 100000; ++i) {
            const unsigned state = static_cast<unsigned>(i / 700 % 3);
            const unsigned cycles = 1000 + static_cast<unsigned>(random() % 2000000);
            if (long_mode) {
                // In long mode both the state and the cycles are split into low and high 16-bit
                // lines.
                std::snprintf(line, sizeof line, "0x%04X\n0x%04X\n0x%04X\n0x%04X\n", state, 0u, cycles & 0xffff, cycles >> 16);
            } else {
                std::snprintf(line, sizeof line, "0x%04X\n0x%04X\n", state, cycles);
            }
            log += line;
        }
        SCOPED_TRACE(long_mode ? "long mode" : "hexadecimal");
        const PassResult one = run_pass(log, ScanFormat::hexadecimal, long_mode, 1u);
        for (int round = 0; round < 8; ++round) {
            // Even rounds serve the log whole; odd rounds serve it in 4093-byte pieces.
            MemorySource source{log, round % 2 == 0 ? std::string::npos : std::size_t{4093}};
            // Only rounds 2, 3, 6 and 7 write a detail file; with may_wait below, this covers each
            // mix of detail and source kind.
            const bool with_detail = round % 4 >= 2;
            // A file's batches go over when full, a pipe's also before every read.
            const bool may_wait = round % 3 != 0;
            const PassResult two = run_pass(source, ScanFormat::hexadecimal, long_mode, true, 2u, with_detail, may_wait);
            ASSERT_EQ(two.summary, one.summary) << "round " << round;
            if (with_detail) ASSERT_EQ(two.detail, one.detail) << "round " << round;
        }
    }
}

// Serves "1\n1\n" endlessly up to a count of records, without holding the log in memory.
struct RepeatSource {
    // Counts down one per record served; once it reaches zero, each read returns 0 bytes.
    std::uint64_t records_left;
    static long read(void* context, char* buffer, std::size_t size) {
        auto& self = *static_cast<RepeatSource*>(context);
        static constexpr char RECORD[] = {'1', '\n', '1', '\n'};  // bytes of the log, no C string
        std::size_t put = 0;
        // Only whole records are put into the buffer, so no record is split between reads.
        while (self.records_left > 0 && put + sizeof RECORD <= size) {
            std::memcpy(buffer + put, RECORD, sizeof RECORD);
            put += sizeof RECORD;
            --self.records_left;
        }
        return static_cast<long>(put);
    }
};

// 16777216 + 1000 records of state 1 with one cycle each. Past 2^24 a float count plus one rounds
// back to 16777216, so the count stops there. The peak stays 400, one cycle's MIPs.
TEST(MeasurementPass, SampleCountStopsAt2To24) {
    RepeatSource repeat{16777216 + 1000};
    auto in = std::make_unique<TextIn>();
    text_in_init(*in, ByteSource{RepeatSource::read, &repeat});
    auto reader = std::make_unique<LogReader>();
    log_reader_init(*reader, *in, ScanFormat::hexadecimal, false);
    MemorySink sink;
    auto out = std::make_unique<TextOut>();
    text_out_init(*out, sink.sink(), false);
    PassState state{};
    // Default pipeline options and no detail output; only the figures are checked.
    run_measurement_pass(*reader, state, *out, nullptr);
    EXPECT_EQ(state.stats.sample_count, 16777216.0f);
    EXPECT_EQ(state.stats.mips_peak, 400.0f);
}

}  // namespace
}  // namespace cycalc
