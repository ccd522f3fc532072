// Each kernel set's run records against the rules applied record by record: the same detail lines,
// summary lines, statistics and runs, whatever the cuts between stretches; and its detail lines alone
// against the lines written one by one.
#include "report/run_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/portable.h"
#include "report/mips.h"
#include "support/memory_io.h"

namespace cycalc {
namespace {

using testing::memory_outputs_init;
using testing::MemoryOutputs;
using testing::MemorySink;

// A kernel set's run records and detail lines, by name.
struct RunKernels {
    const char* name;
    ApplyRunRecords apply;
    WriteRunDetailLines write_detail;
};

// The plain set, and the wide one where the processor has it.
std::vector<RunKernels> run_kernels() {
    std::vector<RunKernels> sets{{"plain", apply_run_records_plain, write_run_detail_lines_plain}};
    if (processor_has_wide_lines()) sets.push_back({"wide", apply_run_records_wide, write_run_detail_lines_wide});
    return sets;
}

// Random runs of random loads, state ID and cycle count alternating: short runs and long ones (to
// many groups of sixteen), state IDs of 1 to 8 hex digits (the longest lines do not fit the wide
// kernel's 64-byte template), cycle counts of every size.
std::vector<std::uint32_t> random_runs(std::mt19937& random, int runs) {
    std::vector<std::uint32_t> values;
    std::uint32_t state = 7;
    for (int run = 0; run < runs; ++run) {
        const auto length = random() % 3 == 0 ? 1 + random() % 3 : 1 + random() % 2000;
        for (std::uint32_t i = 1; i < length; ++i) {
            values.push_back(state);
            values.push_back(static_cast<std::uint32_t>(random() >> (random() % 32)));
        }
        state = random() % 4 == 0 ? state + 1 : static_cast<std::uint32_t>(random() >> (random() % 32));
        values.push_back(state);
        values.push_back(static_cast<std::uint32_t>(random()));
    }
    return values;
}

// What a pass's records leave: the two files, the statistics and the run in progress.
struct Applied {
    std::string summary;
    std::string detail;
    std::vector<std::size_t> summary_writes;
    std::vector<std::size_t> detail_writes;
    RunStats stats;
    std::uint32_t state;
};

// The rules, record by record, with the single lines' writers: a record's detail line with the
// state of the run in progress, then its load (the exact product rounded once to float) added to
// the run of its own state, a record of another state ending the run in progress first.
Applied one_by_one(const std::vector<std::uint32_t>& values, std::uint32_t state, bool with_detail, bool unbuffered) {
    MemoryOutputs outputs;
    memory_outputs_init(outputs, unbuffered);
    auto& [summary_sink, detail_sink, out, detail] = outputs;
    RunStats stats{0.0f, 0.0f, 0.0f};
    for (std::size_t i = 0; i < values.size(); i += 2) {
        const std::uint32_t cycles = values[i + 1];
        if (with_detail) write_detail_line(*detail, state, cycles, exact_mips(cycles));
        const float load = exact_mips_float(cycles);
        if (values[i] == state) {
            stats.mips_peak = std::max(stats.mips_peak, load);
            stats.mips_sum = stats.mips_sum + load;
            stats.sample_count = stats.sample_count + 1.0f;
        } else {
            if (stats.sample_count != 0.0f) stats.mips_sum = stats.mips_sum / stats.sample_count;
            write_summary_line(*out, state, stats.mips_sum, stats.mips_peak);
            stats = RunStats{1.0f, load, load};
            state = values[i];
        }
    }
    EXPECT_TRUE(text_out_flush(*out));
    EXPECT_TRUE(text_out_flush(*detail));
    return Applied{summary_sink.data, detail_sink.data, summary_sink.writes, detail_sink.writes, stats, state};
}

// The same records through a kernel set, in stretches that end at the given cuts.
Applied by_kernel(const RunKernels& kernels, const std::vector<std::uint32_t>& values, const std::vector<std::size_t>& cuts,
                  std::uint32_t state, bool with_detail, bool unbuffered) {
    MemoryOutputs outputs;
    memory_outputs_init(outputs, unbuffered);
    auto& [summary_sink, detail_sink, out, detail] = outputs;
    RunStats stats{0.0f, 0.0f, 0.0f};
    RunRecords run{stats, *out, with_detail ? detail.get() : nullptr, {}};
    detail_line_start(run.start, 0);
    std::size_t done = 0;
    for (const std::size_t cut : cuts) {
        state = kernels.apply(run, state, values.data() + done, cut - done);
        done = cut;
    }
    EXPECT_TRUE(text_out_flush(*out));
    EXPECT_TRUE(text_out_flush(*detail));
    return Applied{summary_sink.data, detail_sink.data, summary_sink.writes, detail_sink.writes, stats, state};
}

// The place of the first difference of two long texts, with the line there in each.
std::string first_difference(const std::string& expected, const std::string& got) {
    const auto differ = std::mismatch(expected.begin(), expected.end(), got.begin(), got.end());
    const std::size_t at = static_cast<std::size_t>(differ.first - expected.begin());
    const std::size_t line = expected.rfind('\n', at) == std::string::npos ? 0 : expected.rfind('\n', at) + 1;
    return "at byte " + std::to_string(at) + ": expected " + ::testing::PrintToString(expected.substr(line, 80)) + ", got " +
           ::testing::PrintToString(got.substr(line, 80));
}

// Every set against the rules record by record: with and without a detail file, to buffered and to
// unbuffered streams (the same writes, not only the same bytes), in stretches cut as the pipeline's
// batches come (a thousand values), at random places and a record at a time.
TEST(RunRecords, EverySetAppliesTheRulesRecordByRecord) {
    std::mt19937 random(1651);
    const std::vector<std::uint32_t> values = random_runs(random, 300);
    std::vector<std::size_t> batches;
    for (std::size_t cut = 1000; cut < values.size(); cut += 1000) batches.push_back(cut);
    batches.push_back(values.size());
    std::vector<std::size_t> random_cuts;
    for (std::size_t cut = 2 * (1 + random() % 200); cut < values.size(); cut += 2 * (1 + random() % 200)) {
        random_cuts.push_back(cut);
    }
    random_cuts.push_back(values.size());
    std::vector<std::size_t> every_record;
    for (std::size_t cut = 2; cut <= values.size(); cut += 2) every_record.push_back(cut);
    const struct {
        const char* name;
        const std::vector<std::size_t>& cuts;
    } CUTS[] = {{"batches", batches}, {"random cuts", random_cuts}, {"a record at a time", every_record}};

    for (const bool with_detail : {true, false}) {
        for (const bool unbuffered : {false, true}) {
            const Applied expected = one_by_one(values, 5, with_detail, unbuffered);
            ASSERT_GT(expected.summary.size(), 0u);
            for (const RunKernels& kernels : run_kernels()) {
                for (const auto& cuts : CUTS) {
                    SCOPED_TRACE(std::string(kernels.name) + ", " + cuts.name + (with_detail ? ", detail" : "") +
                                 (unbuffered ? ", unbuffered" : ""));
                    const Applied got = by_kernel(kernels, values, cuts.cuts, 5, with_detail, unbuffered);
                    ASSERT_TRUE(got.summary == expected.summary) << first_difference(expected.summary, got.summary);
                    ASSERT_TRUE(got.detail == expected.detail) << first_difference(expected.detail, got.detail);
                    EXPECT_EQ(got.summary_writes, expected.summary_writes);
                    EXPECT_EQ(got.detail_writes, expected.detail_writes);
                    EXPECT_EQ(got.stats.sample_count, expected.stats.sample_count);
                    EXPECT_EQ(got.stats.mips_sum, expected.stats.mips_sum);
                    EXPECT_EQ(got.stats.mips_peak, expected.stats.mips_peak);
                    EXPECT_EQ(got.state, expected.state);
                }
            }
        }
    }
}

// A run's end after its last record: the average from the sum, the peak as it stands, one line.
TEST(RunRecords, CloseRunWritesTheAverage) {
    MemorySink sink;
    auto out = std::make_unique<TextOut>();
    text_out_init(*out, sink.sink(), false);
    RunStats stats{4.0f, 10000.0f, 4000.0f};
    RunRecords run{stats, *out, nullptr, {}};
    close_run(run, 0x1651);
    ASSERT_TRUE(text_out_flush(*out));
    char line[REPORT_LINE_MAX];
    const std::size_t length = render_summary_line(line, 0x1651, 2500.0f, 4000.0f);
    EXPECT_EQ(sink.data, std::string(line, length - 1) + "\r\n");
    EXPECT_EQ(stats.mips_sum, 2500.0f);
}

// A run's detail lines from each set's kernel are the lines written one by one: random runs (short
// ones and long ones, across many buffer flushes; state IDs of 1 to 8 digits), to a buffered and to
// an unbuffered stream whose sink sees the same writes, each call ending after the line of the
// record that ends the run.
TEST(RunRecords, RunDetailLinesAreTheLinesOneByOne) {
    std::mt19937 random(2024);
    const std::vector<std::uint32_t> values = random_runs(random, 400);
    for (const RunKernels& kernels : run_kernels()) {
        for (const bool unbuffered : {false, true}) {
            SCOPED_TRACE(std::string(kernels.name) + (unbuffered ? ", unbuffered" : ""));
            MemorySink one_sink;
            MemorySink run_sink;
            auto one_by_one = std::make_unique<TextOut>();
            auto by_runs = std::make_unique<TextOut>();
            text_out_init(*one_by_one, one_sink.sink(), unbuffered);
            text_out_init(*by_runs, run_sink.sink(), unbuffered);
            std::vector<std::size_t> run_ends;  // where a call must stop: after each run's last record
            std::uint32_t current = 5;
            for (std::size_t i = 0; i < values.size(); i += 2) {
                write_detail_line(*one_by_one, current, values[i + 1], static_cast<double>(values[i + 1]) * 400.0);
                if (values[i] != current) run_ends.push_back(i + 2);
                current = values[i];
            }
            DetailLineStart start{};
            detail_line_start(start, 0);
            current = 5;
            std::size_t done = 0;
            std::size_t run = 0;
            // In slices of up to 1,000 values, as the record batches come.
            while (done < values.size()) {
                const std::size_t slice_end = std::min(values.size(), (done / 1000 + 1) * 1000);
                const std::size_t taken = kernels.write_detail(*by_runs, start, current, values.data() + done, slice_end - done);
                ASSERT_GE(taken, 2u);
                ASSERT_EQ(taken % 2, 0u);
                while (run < run_ends.size() && run_ends[run] <= done) ++run;
                // The call ends at the slice's end or at the end of the run in progress, whichever is first.
                ASSERT_EQ(done + taken, std::min(slice_end, run_ends.at(run))) << "at " << done;
                done += taken;
                current = values[done - 2];
            }
            ASSERT_TRUE(text_out_flush(*one_by_one));
            ASSERT_TRUE(text_out_flush(*by_runs));
            ASSERT_TRUE(run_sink.data == one_sink.data) << first_difference(one_sink.data, run_sink.data);
            EXPECT_EQ(run_sink.writes, one_sink.writes);
        }
    }
}

// The wide kernel's lines, eight at a time, against the plain kernel's, one at a time, on the cycle
// counts where a field can go wrong: every count below 2^20 (every digit count of the count and, to
// 4.2e+08, of the load), the counts around each power of ten and each place where three kept digits
// change or stand at half (of the count, and of the load: 400 times the count), those next to 2^32,
// and random ones.
TEST(RunRecords, WideDetailLinesAreThePlainOnes) {
    if (!processor_has_wide_lines()) GTEST_SKIP() << "no wide code on this processor";
    std::vector<std::uint32_t> counts;
    for (std::uint32_t count = 0; count < (1u << 20); ++count) counts.push_back(count);
    const auto near = [&](std::uint64_t value) {
        for (std::uint64_t c = value > 3 ? value - 3 : 0; c <= value + 3 && c <= 0xffffffffu; ++c) {
            counts.push_back(static_cast<std::uint32_t>(c));
        }
    };
    for (std::uint64_t unit = 1000; unit <= 100000000; unit *= 10) {  // counts of 6 to 10 digits
        for (std::uint64_t kept = 100; kept <= 1000; ++kept) {
            near(kept * unit / 10);                // where the kept digits change (and at powers of ten)
            near(kept * unit / 10 + unit / 20);    // halfway between two of them
            near((kept * unit + unit / 2) / 400);  // the load's halfway cases, a hundred times larger
            near((kept * unit * 10 + unit * 5) / 400);
            near((kept * unit * 100 + unit * 50) / 400);
        }
    }
    near(0xffffffffu);
    std::mt19937 random(1651);
    for (int i = 0; i < 1000000; ++i) counts.push_back(static_cast<std::uint32_t>(random() >> (random() % 32)));
    for (const std::uint32_t state : {0x1u, 0x1651u, 0xfffffffu}) {
        std::vector<std::uint32_t> values;
        for (const std::uint32_t count : counts) {
            values.push_back(state);
            values.push_back(count);
        }
        const auto lines_of = [&](const RunKernels& kernels) {
            MemorySink sink;
            auto detail = std::make_unique<TextOut>();
            text_out_init(*detail, sink.sink(), false);
            DetailLineStart start{};
            detail_line_start(start, state);
            EXPECT_EQ(kernels.write_detail(*detail, start, state, values.data(), values.size()), values.size()) << kernels.name;
            EXPECT_TRUE(text_out_flush(*detail));
            return std::move(sink.data);
        };
        const std::vector<RunKernels> sets = run_kernels();
        const std::string plain = lines_of(sets.at(0));
        const std::string wide = lines_of(sets.at(1));
        ASSERT_TRUE(wide == plain) << "state " << state << " " << first_difference(plain, wide);
    }
}

}  // namespace
}  // namespace cycalc
