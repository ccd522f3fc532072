// cycalc-stats' command line: a table of argument lists and what they give.
#include "stats/stats_options.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace cycalc {
namespace {

std::string parse(std::vector<const char*> arguments, StatsOptions& options) {
    return parse_stats_options(static_cast<int>(arguments.size()), arguments.data(), options);
}

TEST(StatsOptions, Problems) {
    const struct {
        std::vector<const char*> arguments;
        const char* problem;
    } cases[] = {
        {{}, "No log given"},
        {{"--colour", "run.log"}, "Unknown option --colour"},
        {{"-x", "run.log"}, "More than one log given: run.log"},
        {{"run.log", "other.log"}, "More than one log given: other.log"},
        {{"run.log", "--format"}, "Option --format needs a value"},
        {{"run.log", "--format", "xml"}, "Unknown format xml"},
        {{"run.log", "--max-peak", "lots"}, "Bad gate --max-peak lots (LOAD or STATE=LOAD)"},
        {{"run.log", "--max-peak", "-5"}, "Bad gate --max-peak -5 (LOAD or STATE=LOAD)"},
        {{"run.log", "--max-peak", "0002="}, "Bad gate --max-peak 0002= (LOAD or STATE=LOAD)"},
        {{"run.log", "--max-peak", "12345678g=5"}, "Bad gate --max-peak 12345678g=5 (LOAD or STATE=LOAD)"},
        {{"run.log", "--max-peak", "inf"}, "Bad gate --max-peak inf (LOAD or STATE=LOAD)"},
        {{"run.log", "--max-increase", "p95=5", "--baseline", "b.log"}, "Bad gate --max-increase p95=5 (FIGURE=PCT)"},
        {{"run.log", "--max-increase", "p99"}, "Bad gate --max-increase p99 (FIGURE=PCT)"},
        {{"run.log", "--max-increase", "p99=5"}, "Option --max-increase needs --baseline"},
        {{"run.log", "--save="}, "Option --save needs a file name"},
    };
    for (const auto& c : cases) {
        StatsOptions options;
        EXPECT_EQ(parse(c.arguments, options), c.problem) << c.problem;
    }
}

TEST(StatsOptions, GoodCommandLines) {
    StatsOptions options;
    ASSERT_EQ(parse({"--format=csv", "run.log,d", "--max-peak", "0002=1.5e7", "--max-peak=2e8", "--baseline", "old.json",
                     "--max-increase", "p99.9=5", "--max-increase=mean=0.5", "--save", "new.json"},
                    options),
              "");
    EXPECT_EQ(options.log, "run.log,d");
    EXPECT_EQ(options.format, StatsFormat::csv);
    EXPECT_EQ(options.baseline, "old.json");
    EXPECT_EQ(options.save, "new.json");
    ASSERT_EQ(options.peak_gates.size(), 2u);
    EXPECT_TRUE(options.peak_gates[0].has_state);
    EXPECT_EQ(options.peak_gates[0].state, 2u);
    EXPECT_EQ(options.peak_gates[0].limit, 1.5e7);
    EXPECT_FALSE(options.peak_gates[1].has_state);
    EXPECT_EQ(options.peak_gates[1].limit, 2e8);
    ASSERT_EQ(options.increase_gates.size(), 2u);
    EXPECT_EQ(options.increase_gates[0].figure, Figure::p999);
    EXPECT_EQ(options.increase_gates[0].limit, 5.0);
    EXPECT_EQ(options.increase_gates[1].figure, Figure::mean);
    EXPECT_EQ(options.increase_gates[1].limit, 0.5);

    StatsOptions dashed;
    ASSERT_EQ(parse({"--", "--odd.log"}, dashed), "");
    EXPECT_EQ(dashed.log, "--odd.log");
    StatsOptions help;
    ASSERT_EQ(parse({"--help", "--colour"}, help), "Unknown option --colour");
    EXPECT_TRUE(help.help);
}

TEST(StatsOptions, Figures) {
    for (Figure figure : {Figure::mean, Figure::p50, Figure::p90, Figure::p99, Figure::p999, Figure::max}) {
        Figure back;
        ASSERT_TRUE(parse_figure(figure_name(figure), back));
        EXPECT_EQ(back, figure);
    }
}

}  // namespace
}  // namespace cycalc
