// The header line and the values of the log.
#include "log/log_reader.h"

#include <cstring>

#include "log/value_lines.h"

namespace cycalc {

void log_reader_init(LogReader& reader, TextIn& log, ScanFormat scan_format, bool long_mode) {
    reader.log = &log;
    reader.scan_format = scan_format;
    reader.long_mode = long_mode;
    reader.end_of_input = false;
    reader.plain_lines_fast = true;
    reader.line[0] = '\0';
    reader.value_text[0] = '\0';
}

bool skip_log_header(LogReader& reader) {
    char line[HEADER_READ_LIMIT + 1];
    const long count = text_in_read_line(*reader.log, line, HEADER_READ_LIMIT);
    if (reader.log->eof) return true;
    // The text ends at its first NUL, for the length as for the mark.
    if (std::strlen(line) >= HEADER_MIN_LENGTH && std::strstr(line, HEADER_MARK) != nullptr) return false;
    text_in_rewind_first_line(*reader.log, line, static_cast<std::size_t>(count));
    return false;
}

std::uint32_t read_log_value(LogReader& reader) {
    // Long mode: the low line, then the high line; the low line is dropped when the high line's read fails.
    char* const line = reader.line;
    long count = text_in_read_line(*reader.log, line, VALUE_READ_LIMIT);
    if (count >= 0 && !reader.long_mode) return convert_value_line(reader.scan_format, line, static_cast<std::size_t>(count));
    long high_count = -1;
    if (count >= 0) high_count = text_in_read_line(*reader.log, reader.value_text, VALUE_READ_LIMIT);
    if (high_count < 0) {
        reader.end_of_input = true;
        return 0;
    }
    return convert_joined_lines(line, static_cast<std::size_t>(count), reader.value_text, static_cast<std::size_t>(high_count));
}

}  // namespace cycalc
