// cycalc-stats' command line: the log, the output format, the saved summary, the baseline and the
// gates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "setup/command_line.h"
#include "setup/peak_gates.h"

namespace cycalc {

enum class StatsFormat { text, tsv, csv, markdown, json };

enum class Figure { mean, p50, p90, p99, p999, max };

// --max-increase FIGURE=PCT
struct IncreaseGate {
    Figure figure;
    double limit;
};

struct StatsOptions {
    bool help = false;
    std::string log;  // the log argument, suffixes included
    StatsFormat format = StatsFormat::text;
    std::string save;      // empty: no summary saved
    std::string baseline;  // empty: no baseline (a log argument with suffixes, or a summary)
    std::vector<PeakGate> peak_gates;
    std::vector<IncreaseGate> increase_gates;
};

// Reads the arguments after the program's name. Options take their value as the next argument or
// after "=" (--format=csv); "--" ends the options. Returns an empty text when they are good, else
// the one-line message (without LF) that goes before the usage:
//   {"run.log", "--format", "json"}   -> ok, json
//   {"--max-peak", "0002=1.5e7", "run.log"} -> ok, one gate on state 2
//   {"--colour", "run.log"}           -> "Unknown option --colour"
//   {}                                -> "No log given"
std::string parse_stats_options(int count, const char* const* arguments, StatsOptions& options);

// A figure's name: "mean", "p50", "p90", "p99", "p99.9", "max".
bool parse_figure(const std::string& text, Figure& figure);
const char* figure_name(Figure figure);

}  // namespace cycalc
