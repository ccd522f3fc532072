// The two report lines, filled in field by field from their format texts.
#include "report/report_lines.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/portable.h"
#include "report/mips.h"
#include "report/number_fields.h"
#include "report/wide_detail_lines.h"

namespace cycalc {

namespace {

// Copies the literal text without its NUL: the line is a counted text, not a C string.
template <std::size_t N>
std::size_t put(char* out, const char (&literal)[N]) {
    std::copy(literal, literal + N - 1, out);
    return N - 1;
}

}  // namespace

std::size_t render_summary_line(char* line, std::uint32_t state, float average, float peak) {
    // "ID: %04lx (%5lu) MIPs (avg,peak): %1.2e %1.2e\n"
    char* p = line;
    p += put(p, "ID: ");
    p += format_hex_field(state, p);
    p += put(p, " (");
    p += format_decimal_field(state, p);
    p += put(p, ") MIPs (avg,peak): ");
    p += format_sci(static_cast<double>(average), p);
    *p++ = ' ';
    p += format_sci(static_cast<double>(peak), p);
    *p++ = '\n';
    return static_cast<std::size_t>(p - line);
}

void detail_line_start(DetailLineStart& start, std::uint32_t state) {
    // "state_ID: 0x%04lx, CPU cycles/call: " of "state_ID: 0x%04lx, CPU cycles/call: %1.2e, MIPs: %1.2e\n"
    std::fill(std::begin(start.text), std::end(start.text), ' ');  // every byte copied is defined
    char* p = start.text;
    p += put(p, "state_ID: 0x");
    p += format_hex_field(state, p);
    p += put(p, ", CPU cycles/call: ");
    start.state = state;
    start.length = static_cast<std::size_t>(p - start.text);
    std::fill(std::begin(start.line), std::end(start.line), ' ');
    if (start.length + DETAIL_LINE_TAIL <= sizeof start.line) {
        std::copy(start.text, p, start.line);
        char* const tail = start.line + start.length;
        put(tail + 8, ", MIPs: ");
        put(tail + DETAIL_LINE_TAIL - 2, "\r\n");
    }
}

namespace {

// The detail line up to its line end: its start, then "%1.2e, MIPs: %1.2e". Returns where it ends.
CYCALC_ALWAYS_INLINE char* render_detail_text(char* line, const DetailLineStart& start, std::uint32_t cycles,
                                              std::uint64_t mips) {
    std::memcpy(line, start.text, sizeof start.text);  // a fixed size: a few moves, no call
    char* p = line + start.length;
    // Both numbers are whole (the product is exact, below 2^41): integer rendering is exact and fast.
    p += format_sci_integer(cycles, p);
    p += put(p, ", MIPs: ");
    p += format_sci_integer(mips, p);
    return p;
}

std::size_t render_detail_line(char* line, const DetailLineStart& start, std::uint32_t cycles, std::uint64_t mips) {
    char* const end = render_detail_text(line, start, cycles, mips);
    *end = '\n';
    return static_cast<std::size_t>(end + 1 - line);
}

}  // namespace

std::size_t render_detail_line(char* line, std::uint32_t state, std::uint32_t cycles, double mips) {
    DetailLineStart start;
    detail_line_start(start, state);
    return render_detail_line(line, start, cycles, static_cast<std::uint64_t>(mips));
}

void write_summary_line(TextOut& out, std::uint32_t state, float average, float peak) {
    char line[REPORT_LINE_MAX];
    text_out_write_line(out, line, render_summary_line(line, state, average, peak));
}

void write_detail_line(TextOut& detail, std::uint32_t state, std::uint32_t cycles, double mips) {
    DetailLineStart start;
    detail_line_start(start, state);
    write_detail_line(detail, start, cycles, mips);
}

void write_detail_line(TextOut& detail, const DetailLineStart& start, std::uint32_t cycles, double mips) {
    // Rendered straight into the stream's buffer: one line per call adds up over a large log.
    static_assert(sizeof start.text + 8 + 8 + 8 + 1 <= REPORT_LINE_MAX, "a detail line fits its room");
    char* const line = text_out_line_room(detail, REPORT_LINE_MAX);
    text_out_commit_line(detail, render_detail_line(line, start, cycles, static_cast<std::uint64_t>(mips)));
}

std::size_t write_run_detail_lines(TextOut& detail, DetailLineStart& start, std::uint32_t current_state,
                                   const std::uint32_t* values, std::size_t count, bool wide) {
    if (start.state != current_state) detail_line_start(start, current_state);
    // Eight lines at once where none of them would flush the stream first (each line needs
    // REPORT_LINE_MAX + 1 bytes of room before it) and the stream is buffered.
    const std::size_t line_length = start.length + DETAIL_LINE_TAIL;
    const bool in_groups = wide && !detail.unbuffered && line_length <= sizeof start.line;
    const std::size_t last_group_start = TEXT_OUT_BLOCK - (REPORT_LINE_MAX + 1) - 7 * line_length;
    // The stream's fill level in a local: the line's bytes, stored through a char pointer, could
    // be its bytes as far as the compiler knows, and it would load and store it for every line.
    std::size_t used = detail.used;
    const bool unbuffered = detail.unbuffered;
    std::size_t i = 0;
    while (i < count) {
#if defined(CYCALC_WIDE)
        // The last record of the next eight first: after a short run the call would take none.
        if (in_groups && count - i >= 16 && values[i + 14] == current_state) {
            i += write_detail_groups_wide(detail.buffer, used, last_group_start, start, values + i, count - i);
            if (i == count) break;
        }
#else
        (void)in_groups;
        (void)last_group_start;
#endif
        if (TEXT_OUT_BLOCK - used < REPORT_LINE_MAX + 1) {
            detail.used = used;
            text_out_flush(detail);
            used = detail.used;
        }
        const std::uint32_t cycles = values[i + 1];
        char* const line = detail.buffer + used;
        char* const end = render_detail_text(line, start, cycles, exact_mips_integer(cycles));
        // The line's LF as the stream writes it: CR LF.
        end[0] = '\r';
        end[1] = '\n';
        used = static_cast<std::size_t>(end + 2 - detail.buffer);
        if (unbuffered) {
            detail.used = used;
            text_out_flush(detail);
            used = detail.used;
        }
        i += 2;
        if (values[i - 2] != current_state) break;
    }
    detail.used = used;
    return i;
}

}  // namespace cycalc
