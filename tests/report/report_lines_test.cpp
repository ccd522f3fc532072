// The summary and detail lines, whole, and their CR LF ends on a text stream.
#include "report/report_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/portable.h"
#include "support/memory_io.h"

namespace cycalc {
namespace {

std::string summary(std::uint32_t state, float average, float peak) {
    char line[REPORT_LINE_MAX];
    return std::string(line, render_summary_line(line, state, average, peak));
}

std::string detail(std::uint32_t state, std::uint32_t cycles) {
    char line[REPORT_LINE_MAX];
    return std::string(line, render_detail_line(line, state, cycles, static_cast<double>(cycles) * 400.0));
}

// The line formats are the oracle: the C library renders them exactly, halfway cases to even.
std::string printf_summary(std::uint32_t state, float average, float peak) {
    char line[REPORT_LINE_MAX];
    const int length = std::snprintf(line, sizeof line, SUMMARY_LINE_FORMAT, static_cast<unsigned long>(state),
                                     static_cast<unsigned long>(state), static_cast<double>(average), static_cast<double>(peak));
    return std::string(line, static_cast<std::size_t>(length));
}

std::string printf_detail(std::uint32_t state, std::uint32_t cycles) {
    char line[REPORT_LINE_MAX];
    const int length = std::snprintf(line, sizeof line, DETAIL_LINE_FORMAT, static_cast<unsigned long>(state),
                                     static_cast<double>(cycles), static_cast<double>(cycles) * 400.0);
    return std::string(line, static_cast<std::size_t>(length));
}

TEST(ReportLines, EqualTheirFormatTextsRenderedByTheCLibrary) {
    const std::uint32_t states[] = {0, 1, 26, 0x1651, 0xffff, 0x10000, 99999, 100000, 0xffffffff};
    const float loads[] = {0.0f,
                           1.0f,
                           400.0f,
                           1125.0f,
                           1135.0f,
                           998.5f,
                           999.5f,
                           99950.0f,
                           0.125f,
                           2.4e-05f,
                           533333.3125f,
                           4314999808.0f,
                           1333.3333740234375f,
                           2.674999952316284f,
                           1.7179869e12f};
    const std::uint32_t cycles[] = {0, 1, 3, 1125, 2812, 28125, 10787500, 16777217, 4294967295u};
    for (std::uint32_t state : states) {
        for (float load : loads) {
            SCOPED_TRACE(std::to_string(state) + " " + std::to_string(load));
            EXPECT_EQ(summary(state, load, load), printf_summary(state, load, load));
        }
        for (std::uint32_t count : cycles) EXPECT_EQ(detail(state, count), printf_detail(state, count)) << count;
    }
    std::mt19937 random(2024);
    for (int i = 0; i < 20000; ++i) {
        const auto state = static_cast<std::uint32_t>(random() >> (random() % 32));
        const auto count = static_cast<std::uint32_t>(random() >> (random() % 32));
        const float load = static_cast<float>(static_cast<double>(count) * 400.0) / static_cast<float>(1 + random() % 1000);
        ASSERT_EQ(summary(state, load, static_cast<float>(count)), printf_summary(state, load, static_cast<float>(count)));
        ASSERT_EQ(detail(state, count), printf_detail(state, count));
    }
}

TEST(ReportLines, SummaryLines) {
    EXPECT_EQ(summary(1, 1200, 1600), "ID: 0001 (    1) MIPs (avg,peak): 1.20e+03 1.60e+03\n");
    EXPECT_EQ(summary(5713, 466.6666564941406f, 1200), "ID: 1651 ( 5713) MIPs (avg,peak): 4.67e+02 1.20e+03\n");
    EXPECT_EQ(summary(0, 0, 0), "ID: 0000 (    0) MIPs (avg,peak): 0.00e+00 0.00e+00\n");
    EXPECT_EQ(summary(0xffffffff, 4314999808.0f, 0.125f), "ID: ffffffff (4294967295) MIPs (avg,peak): 4.31e+09 1.25e-01\n");
    EXPECT_EQ(summary(5713, 1, 1).size(), 52u);  // 51 characters and the LF
}

TEST(ReportLines, DetailLinesCarryTheExactProduct) {
    EXPECT_EQ(detail(1, 3), "state_ID: 0x0001, CPU cycles/call: 3.00e+00, MIPs: 1.20e+03\n");
    EXPECT_EQ(detail(65536, 10787500), "state_ID: 0x10000, CPU cycles/call: 1.08e+07, MIPs: 4.32e+09\n");
    EXPECT_EQ(detail(0, 0), "state_ID: 0x0000, CPU cycles/call: 0.00e+00, MIPs: 0.00e+00\n");
    EXPECT_EQ(detail(0xffffffff, 4294967295u), "state_ID: 0xffffffff, CPU cycles/call: 4.29e+09, MIPs: 1.72e+12\n");
    EXPECT_EQ(detail(1, 1).size(), 60u);  // 59 characters and the LF
}

TEST(ReportLines, WrittenLinesEndInCrLf) {
    testing::MemorySink sink;
    auto out = std::make_unique<TextOut>();
    text_out_init(*out, sink.sink(), false);
    write_summary_line(*out, 2, 24000, 28000);
    write_detail_line(*out, 2, 70, 28000);
    ASSERT_TRUE(text_out_flush(*out));
    EXPECT_EQ(sink.data,
              "ID: 0002 (    2) MIPs (avg,peak): 2.40e+04 2.80e+04\r\n"
              "state_ID: 0x0002, CPU cycles/call: 7.00e+01, MIPs: 2.80e+04\r\n");
}

// The ways the detail lines of a run can be written: one at a time, and eight at a time where the
// processor has the wide code.
std::vector<bool> detail_line_ways() {
    std::vector<bool> ways{false};
    if (processor_has_wide_lines()) ways.push_back(true);
    return ways;
}

// A run's lines written at once are the lines written one by one: random runs of random loads
// (short ones and long ones, across many buffer flushes; state IDs of 4 to 8 digits), to a buffered
// and to an unbuffered stream whose sink sees the same writes, each call ending after the line of
// the record that ends the run.
TEST(ReportLines, RunDetailLinesAreTheLinesOneByOne) {
    std::mt19937 random(2024);
    std::vector<std::uint32_t> values;
    std::uint32_t state = 7;
    for (int run = 0; run < 400; ++run) {
        const auto length = random() % 3 == 0 ? 1 + random() % 3 : 1 + random() % 2000;
        for (std::uint32_t i = 1; i < length; ++i) {
            values.push_back(state);
            values.push_back(static_cast<std::uint32_t>(random() >> (random() % 32)));
        }
        state = random() % 4 == 0 ? state + 1 : static_cast<std::uint32_t>(random() >> (random() % 32));
        values.push_back(state);
        values.push_back(static_cast<std::uint32_t>(random()));
    }
    for (const bool wide : detail_line_ways()) {
        for (const bool unbuffered : {false, true}) {
            SCOPED_TRACE(std::string(wide ? "wide" : "plain") + (unbuffered ? ", unbuffered" : ""));
            testing::MemorySink one_sink;
            testing::MemorySink run_sink;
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
                const std::size_t taken =
                    write_run_detail_lines(*by_runs, start, current, values.data() + done, slice_end - done, wide);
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
            EXPECT_EQ(run_sink.data.size(), one_sink.data.size());
            EXPECT_TRUE(run_sink.data == one_sink.data);
            EXPECT_EQ(run_sink.writes, one_sink.writes);
        }
    }
}

// Eight lines at a time against the lines one at a time, on the cycle counts where a field can go
// wrong: every count below 2^20 (every digit count of the count and, to 4.2e+08, of the load), the
// counts around each power of ten and each place where three kept digits change or stand at half
// (of the count, and of the load: 400 times the count), those next to 2^32, and random ones.
TEST(ReportLines, WideDetailLinesAreTheLinesOneByOne) {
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
        std::string lines[2];
        for (const bool wide : {false, true}) {
            testing::MemorySink sink;
            auto detail = std::make_unique<TextOut>();
            text_out_init(*detail, sink.sink(), false);
            DetailLineStart start{};
            detail_line_start(start, state);
            ASSERT_EQ(write_run_detail_lines(*detail, start, state, values.data(), values.size(), wide), values.size());
            ASSERT_TRUE(text_out_flush(*detail));
            lines[wide] = std::move(sink.data);
        }
        ASSERT_EQ(lines[0].size(), lines[1].size());
        // The first line that differs, rather than two long texts.
        const auto differ = std::mismatch(lines[0].begin(), lines[0].end(), lines[1].begin());
        if (differ.first != lines[0].end()) {
            const std::size_t at = lines[0].rfind('\n', static_cast<std::size_t>(differ.first - lines[0].begin())) + 1;
            FAIL() << "one by one: " << lines[0].substr(at, 64) << "eight at once: " << lines[1].substr(at, 64);
        }
    }
}

}  // namespace
}  // namespace cycalc
