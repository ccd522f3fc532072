// Reading back a summary saved by --save into the statistics it was made from, so that a saved
// summary as baseline gives the same changes as the log itself.
#pragma once

#include <string>
#include <string_view>

#include "report/state_statistics.h"

namespace cycalc {

// True when a baseline file's text is a saved summary rather than a log: its first character
// after blanks is "{" (no log line starts so and means anything).
bool looks_like_summary(std::string_view start);

// Restores the table from a summary's text (`table` initialised by the caller). Returns an empty
// text on success, else what is wrong ("not a cycalc-stats summary", "bad histogram of state 0002").
std::string read_summary(std::string_view text, StatisticsTable& table);

}  // namespace cycalc
