// Reading the log: the header line and the values, one or two value lines each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "log/conversions.h"
#include "log/log_format.h"
#include "platform/portable.h"
#include "platform/text_in.h"

namespace cycalc {

// The header read's characters are put back in front of the block on a rewind.
static_assert(HEADER_READ_LIMIT <= TEXT_IN_HEADROOM, "the first line must fit into the input buffer's headroom");

struct LogReader {
    TextIn* log;
    ScanFormat scan_format;
    bool long_mode;     // each value spans two lines, the low half first
    bool end_of_input;  // a line read has failed; never lowered
    // Read the log in blocks parsed by the pipeline (the same values as the line reads, faster);
    // false: every line through the line reads.
    bool plain_lines_fast;
    char line[VALUE_READ_LIMIT + 1];    // the value line being read (the low line in long mode)
    char value_text[VALUE_READ_LIMIT];  // long mode's high line
};

void log_reader_init(LogReader& reader, TextIn& log, ScanFormat scan_format, bool long_mode);

// Reads the log's first line and skips it when it is a header line, else rewinds the log so that
// it is read again as the first value line. Returns true when the log is at its end after that read.
bool skip_log_header(LogReader& reader);

// Reads and converts one value the exact way: one value line, or in long mode a low line and a high
// line. When a line read fails, raises end_of_input and returns 0.
std::uint32_t read_log_value(LogReader& reader);

}  // namespace cycalc
