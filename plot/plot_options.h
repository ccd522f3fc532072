// cycalc-plot's command line: the log, the SVG file, the baseline, and the budgets to draw.
#pragma once

#include <string>
#include <vector>

#include "setup/peak_gates.h"

namespace cycalc {

struct PlotOptions {
    std::vector<std::string> files;  // the log, the SVG file and the baseline, as far as given
    std::vector<PeakGate> budgets;   // --max-peak
};

// Reads the arguments after the program's name: the files in order, and --max-peak [STATE=]LOAD
// (its value next or after "=") anywhere before "--", which ends the options. Returns an empty
// text when they are good, else the one-line message (without LF) that goes before the usage:
//   {"run.log", "run.svg"}                          -> ok
//   {"--max-peak", "1.2e8", "run.log", "run.svg"}   -> ok, one budget for every state
//   {"run.log", "run.svg", "--colour"}              -> "Unknown option --colour"
//   {"run.log", "run.svg", "--max-peak", "lots"}    -> "Bad budget --max-peak lots (LOAD or STATE=LOAD)"
std::string parse_plot_options(int count, const char* const* arguments, PlotOptions& options);

}  // namespace cycalc
