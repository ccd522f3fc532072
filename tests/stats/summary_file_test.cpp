// The saved summary: written and read back it restores the statistics exactly; a damaged one gives
// its reason and never a crash. Also the JSON numbers and strings it is made of.
#include "stats/summary_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/portable.h"
#include "stats/json_reader.h"
#include "stats/json_text.h"
#include "stats/stats_output.h"
#include "support/memory_io.h"

namespace cycalc {
namespace {

std::unique_ptr<StatisticsTable> random_table(unsigned seed, std::uint32_t states) {
    std::mt19937 random(seed);
    auto table = std::make_unique<StatisticsTable>();
    statistics_init(*table);
    statistics_start(*table, 1);
    std::vector<std::uint32_t> values;
    for (int run = 0; run < 400; ++run) {
        const std::uint32_t state = 1 + random() % states;
        for (int i = 0, n = 1 + static_cast<int>(random() % 50); i < n; ++i) {
            values.push_back(state);
            values.push_back(random() >> (random() % 32));
        }
    }
    statistics_add_records(*table, 1, values.data(), values.size() / 2);
    statistics_finish(*table);
    return table;
}

std::unique_ptr<StatisticsTable> empty_table() {
    auto table = std::make_unique<StatisticsTable>();
    statistics_init(*table);
    return table;
}

void expect_same_figures(const StateStatistics& a, const StateStatistics& b) {
    const StateFigures x = state_figures(a), y = state_figures(b);
    EXPECT_EQ(x.calls, y.calls);
    EXPECT_EQ(x.runs, y.runs);
    EXPECT_EQ(x.min, y.min);
    EXPECT_EQ(x.mean, y.mean);
    EXPECT_EQ(x.p50, y.p50);
    EXPECT_EQ(x.p90, y.p90);
    EXPECT_EQ(x.p99, y.p99);
    EXPECT_EQ(x.p999, y.p999);
    EXPECT_EQ(x.max, y.max);
    EXPECT_EQ(x.max_call, y.max_call);
    const BatchSpread s = batch_spread(a.batches), t = batch_spread(b.batches);
    EXPECT_EQ(s.batches, t.batches);
    EXPECT_EQ(s.mean, t.mean);
    EXPECT_EQ(s.variance, t.variance);
}

TEST(SummaryFile, ReadsBackWhatWasSaved) {
    for (const std::uint32_t states : {1u, 5u, 300u}) {
        const auto table = random_table(states, states);
        const std::string text = render_summary(*table, "run \"1\".log");
        auto back = empty_table();
        ASSERT_EQ(read_summary(text, *back), "") << states;
        ASSERT_EQ(back->state_count, table->state_count);
        for (std::size_t i = 0; i < table->state_count; ++i) expect_same_figures(*table->states[i], *back->states[i]);
        EXPECT_EQ(static_cast<bool>(back->others), static_cast<bool>(table->others));
        if (table->others) expect_same_figures(*table->others, *back->others);
        expect_same_figures(table->all, back->all);
    }
    // A log without calls.
    const auto none = empty_table();
    auto back = empty_table();
    EXPECT_EQ(read_summary(render_summary(*none, "empty.log"), *back), "");
    EXPECT_EQ(back->all.calls, 0u);
}

// Every cut of a summary is refused with a reason (the text is read only within its bounds, which
// the sanitizer builds check); so is a summary with one field made wrong.
TEST(SummaryFile, RefusesDamagedSummaries) {
    // State 1: 100, 200 and 300 cycles; state 2: 5000 cycles.
    const auto table = empty_table();
    statistics_start(*table, 1);
    const std::uint32_t values[] = {1, 100, 1, 200, 1, 300, 2, 5000};
    statistics_add_records(*table, 1, values, 4);
    statistics_finish(*table);
    const std::string text = render_summary(*table, "run.log");
    for (std::size_t cut = 0; cut + 2 < text.size(); cut += 1 + cut / 50) {
        auto back = empty_table();
        EXPECT_NE(read_summary(std::string_view(text).substr(0, cut), *back), "") << cut;
    }
    const struct {
        const char* from;
        const char* to;
        const char* reason;  // its start
    } damages[] = {
        {"\"cycalc-stats 1\"", "\"cycalc-stats 2\"", "not a cycalc-stats summary"},
        {"\"histogram\": [", "\"histogram\": [99999999, 1, ", "bad figures of state 0001"},
        {"\"batch_size\": 1", "\"batch_size\": 3", "bad figures of state 0001"},
        {"\"batch_size\": 1", "\"batch_size\": 2", "bad figures of state 0001"},
        {"\"calls\": 3", "\"calls\": 4", "bad figures of state 0001"},
        {"\"max\": 120000", "\"max\": 120001", "bad figures of state 0001"},
        {"\"state\": \"0001\"", "\"state\": \"0x01\"", "bad state ID 0x01"},
        {"\"state\": \"0002\"", "\"state\": \"0001\"", "state 0001 twice"},
        {"\"saved\": {\"sum\": 600", "\"saved\": {\"sum\": 6000", "bad figures of state 0001"},
        {"\"calls\": 4", "\"calls\": 5", "the log's calls and runs differ"},
        {"\"all\": {\"calls\": 4", "\"all\": {\"calls\": 5", "bad figures of all states"},
        {"\"states\": [", "\"states\": [1, ", "not valid JSON (array of numbers and other values"},
        {"\"runs\": ", "\"runs\": -", "the log's calls and runs differ"},
        {"\"runs\": ", "\"runs\": .", "not valid JSON (bad number"},
        {"\"runs\": 2", "\"runs\": 3", "the log's calls and runs differ"},
        {"\"state\": \"0001\", \"calls\": 3, \"runs\": 1", "\"state\": \"0001\", \"calls\": 3, \"runs\": -1",
         "bad figures of state 0001"},
    };
    for (const auto& damage : damages) {
        std::string changed = text;
        const std::size_t at = changed.find(damage.from);
        ASSERT_NE(at, std::string::npos) << damage.from;
        changed.replace(at, std::strlen(damage.from), damage.to);
        auto back = empty_table();
        EXPECT_EQ(read_summary(changed, *back).substr(0, std::strlen(damage.reason)), damage.reason) << damage.to;
    }
    auto back = empty_table();
    EXPECT_EQ(read_summary("{\"a\": 1}", *back), "not a cycalc-stats summary");
    EXPECT_EQ(read_summary(std::string(100000, '['), *back).substr(0, 30), "not valid JSON (nested too dee");
}

// A summary read from a source a few bytes at a time (as from a pipe) restores what the whole text
// restores, and a damaged one gives the same reason; a syntax fault names what a parse of the whole
// text names, at the same byte. A read error and too many bytes are told apart from the text's faults.
TEST(SummaryFile, ReadFromASourceInPieces) {
    const auto table = random_table(9, 40);
    const std::string text = render_summary(*table, "run.log");
    std::mt19937 random(4);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4093}, std::string::npos}) {
        testing::MemorySource source{text, piece};
        auto back = empty_table();
        const SummaryRead read = read_summary(source.source(), SIZE_MAX, *back);
        ASSERT_FALSE(read.read_error || read.too_large) << piece;
        ASSERT_EQ(read.fault, "") << piece;
        ASSERT_EQ(back->state_count, table->state_count);
        for (std::size_t i = 0; i < table->state_count; ++i) expect_same_figures(*table->states[i], *back->states[i]);
        expect_same_figures(table->all, back->all);
    }
    // Damage: a cut, a byte changed, a byte dropped; the reason as read in pieces and against the
    // parse of the whole text.
    const auto few = empty_table();
    statistics_start(*few, 1);
    std::vector<std::uint32_t> values;
    for (std::uint32_t i = 0; i < 60; ++i)
        values.insert(values.end(), {1 + i % 3, static_cast<std::uint32_t>(random() >> (i % 32))});
    statistics_add_records(*few, 1, values.data(), values.size() / 2);
    statistics_finish(*few);
    const std::string small = render_summary(*few, "run.log");
    for (int round = 0; round < 300; ++round) {
        std::string damaged = small;
        const std::size_t at = random() % damaged.size();
        const char bytes[] = "{}[]\",:0-9e. x";
        if (round % 3 == 0) damaged.resize(at);
        if (round % 3 == 1) damaged[at] = bytes[random() % (sizeof bytes - 1)];
        if (round % 3 == 2) damaged.erase(at, 1);
        auto whole = empty_table();
        const std::string reason = read_summary(damaged, *whole);
        testing::MemorySource source{damaged, 1 + random() % 300};
        auto in_pieces = empty_table();
        EXPECT_EQ(read_summary(source.source(), SIZE_MAX, *in_pieces).fault, reason) << round;
        JsonValue root;
        const std::string parse_error = parse_json(damaged, root);
        if (!parse_error.empty()) EXPECT_EQ(reason, "not valid JSON (" + parse_error + ")") << round;
    }
    const struct {
        std::size_t fail_at;
        std::size_t limit;
        bool read_error, too_large;
    } cases[] = {
        {text.size() / 2, SIZE_MAX, true, false},  // fails within the text
        {text.size(), SIZE_MAX, true, false},      // fails at the end, after a whole summary
        {std::string::npos, text.size() / 2, false, true},
        {std::string::npos, text.size(), false, false},   // exactly the limit
        {text.size() / 2, text.size() / 4, false, true},  // the limit comes first
    };
    for (const auto& c : cases) {
        testing::MemorySource source{text, 1000, c.fail_at};
        auto back = empty_table();
        const SummaryRead read = read_summary(source.source(), c.limit, *back);
        EXPECT_EQ(read.read_error, c.read_error) << c.fail_at << " " << c.limit;
        EXPECT_EQ(read.too_large, c.too_large) << c.fail_at << " " << c.limit;
    }
}

TEST(JsonText, NumbersReadBackExactly) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{1600000.0, "1600000"}, {1600412.5, "1600412.5"},
                 {-2.5, "-2.5"},         {0.1, "0.1"},
                 {1e300, "1e+300"},      {0.0, "0"},
                 {-25.0, "-25"},         {9007199254740992.0, "9007199254740992"}};
    for (const auto& c : cases) {
        std::string text;
        append_json_number(text, c.value);
        EXPECT_EQ(text, c.text);
    }
    std::mt19937_64 random(1);
    for (int i = 0; i < 10000; ++i) {
        double value;
        const std::uint64_t bits = (random() & ~(std::uint64_t{0x7ff} << 52)) | (std::uint64_t{1000 + random() % 46} << 52);
        std::memcpy(&value, &bits, sizeof value);
        std::string text;
        append_json_number(text, value);
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    }
    std::string text;
    append_json_integer(text, static_cast<Uint128>(1) << 100);
    EXPECT_EQ(text, "1267650600228229401496703205376");
    text.clear();
    append_json_string(text, "a\"b\\c\n\x01");
    EXPECT_EQ(text, "\"a\\\"b\\\\c\\n\\u0001\"");
    JsonValue value;
    ASSERT_EQ(parse_json(text, value), "");
    EXPECT_EQ(value.text, "a\"b\\c\n\x01");
}

TEST(JsonReader, Grammar) {
    const struct {
        const char* text;
        bool good;
    } cases[] = {
        {"{}", true},
        {"[]", true},
        {" {\"a\": [1, 2.5e-3, -0]} ", true},
        {"{\"a\": 01}", false},
        {"{\"a\": 1,}", false},
        {"[1 2]", false},
        {"{\"a\" 1}", false},
        {"\"\\x\"", false},
        {"tru", false},
        {"[1.]", false},
        {"{} {}", false},
        {"\"\\u00e9\"", true},
        {"", false},
        {"[\"a\", 1]", false},
        {"-", false},
        {"[null, true, false]", true},
    };
    for (const auto& c : cases) {
        JsonValue value;
        EXPECT_EQ(parse_json(c.text, value).empty(), c.good) << c.text;
    }
    JsonValue value;
    ASSERT_EQ(parse_json("{\"n\": 18446744073709551616, \"m\": 18446744073709551615}", value), "");
    std::uint64_t number;
    EXPECT_FALSE(json_unsigned(*json_member(value, "n"), number));
    EXPECT_TRUE(json_unsigned(*json_member(value, "m"), number));
    EXPECT_EQ(number, UINT64_MAX);
    EXPECT_EQ(json_member(value, "x"), nullptr);
}

}  // namespace
}  // namespace cycalc
