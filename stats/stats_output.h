// The report in each of cycalc-stats' formats, and the saved summary.
#pragma once

#include <string>

#include "platform/text_out.h"
#include "stats/stats_report.h"

namespace cycalc {

// The whole report as text in `format`; every line ends in LF.
std::string render_stats(const StatsReport& report, StatsFormat format);

// One line per failed gate, for standard error:
//   gate max-peak failed: state 0002, max 1.92e+07 above 1.50e+07
//   gate max-increase failed: state 0002, p99 +6.2% above +5.0%
std::string failed_gate_lines(const StatsReport& report);

// The summary saved by --save: the JSON report of the log alone, and per state what a later
// comparison needs (the exact sum, the histogram, the batch means).
std::string render_summary(const StatisticsTable& log, const std::string& log_name);

// The same written to `sink` a part at a time. False when a write failed.
bool write_summary(const StatisticsTable& log, const std::string& log_name, ByteSink sink);

}  // namespace cycalc
