// Reading back a summary saved by --save into the statistics it was made from, so that a saved
// summary as baseline gives the same changes as the log itself.
#pragma once

#include <string>
#include <string_view>

#include "platform/text_in.h"
#include "report/state_statistics.h"

namespace cycalc {

// True when a baseline file's text is a saved summary rather than a log: its first character
// after blanks is "{" (no log line starts so and means anything).
bool looks_like_summary(std::string_view start);

// What reading a summary came to: the table restored when all three say nothing went wrong.
struct SummaryRead {
    bool read_error;    // the source failed
    bool too_large;     // the source held more than the limit's bytes
    std::string fault;  // what is wrong with the text ("not a cycalc-stats summary", "bad figures of
                        // state 0002"), empty when it was restored
};

// Restores the table from a summary read from `source` (`table` initialised by the caller), one
// state's row at a time: what it holds beside the table is the row being read, not the text. A read
// error or too many bytes win over a fault of the text, which wins over a fault of its figures.
SummaryRead read_summary(ByteSource source, std::size_t limit, StatisticsTable& table);

// The same for a text in memory: the fault, empty on success.
std::string read_summary(std::string_view text, StatisticsTable& table);

}  // namespace cycalc
