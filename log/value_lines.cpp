// One value line at a time, the exact way.
#include "log/value_lines.h"

#include <cstring>

#include "log/conversions.h"

namespace cycalc {

namespace {

bool has_hex_prefix(const char* text, std::size_t length) {
    // Two characters at least, so a lone "0" is no prefix; the x is matched in either case.
    return length >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// A line's text ends at its first NUL.
std::size_t text_length(const char* line, std::size_t length) {
    // A line with no NUL within its length keeps its whole length.
    const void* nul = std::memchr(line, '\0', length);
    return nul == nullptr ? length : static_cast<std::size_t>(static_cast<const char*>(nul) - line);
}

}  // namespace

std::size_t read_block_value_line(const char* block, std::size_t pos, char* line, std::size_t& length) {
    std::size_t count = 0;
    // One byte stays free for the NUL stored after the loop, so at most VALUE_READ_LIMIT - 1
    // characters are kept.
    while (count + 1 < VALUE_READ_LIMIT) {
        const char c = block[pos++];
        // A CR is dropped wherever it stands, not only right before the LF, and takes no room
        // toward the limit.
        if (c == '\r') continue;
        line[count++] = c;
        if (c == '\n') break;
    }
    line[count] = '\0';
    length = count;
    return pos;
}

std::uint32_t convert_value_line(ScanFormat format, const char* line, std::size_t length) {
    length = text_length(line, length);
    if (has_hex_prefix(line, length)) {
        line += 2;
        length -= 2;
    }
    return format == ScanFormat::decimal ? convert_decimal(line, length) : convert_hexadecimal(line, length);
}

std::uint32_t convert_joined_lines(const char* low, std::size_t low_length, const char* high, std::size_t high_length) {
    high_length = text_length(high, high_length);
    low_length = text_length(low, low_length);
    // Only the high line loses its LF, as it sits inside the join; the high line keeps its 0x,
    // which heads the joined text: "0x1234" and "5678\n" make "0x12345678\n".
    if (high_length > 0 && high[high_length - 1] == '\n') --high_length;
    if (has_hex_prefix(low, low_length)) {
        low += 2;
        low_length -= 2;
    }
    // Two reads of at most VALUE_READ_LIMIT - 1 characters each: the join fits whole.
    char joined[2 * VALUE_READ_LIMIT];
    std::memcpy(joined, high, high_length);
    std::memcpy(joined + high_length, low, low_length);
    return convert_hexadecimal(joined, high_length + low_length);
}

}  // namespace cycalc
