// A detail line's text from its run's start and its two fields: inlined into every loop that writes
// the lines one by one (report_lines.cpp, and each kernel set's run records).
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/portable.h"
#include "report/number_fields.h"
#include "report/report_lines.h"

namespace cycalc {

// The detail line up to its line end: its start, then "%1.2e, MIPs: %1.2e". Returns where it ends.
//   start of state 1, 10 cycles, load 4000 -> "state_ID: 0x0001, CPU cycles/call: 1.00e+01, MIPs: 4.00e+03"
CYCALC_ALWAYS_INLINE char* render_detail_text(char* line, const DetailLineStart& start, std::uint32_t cycles,
                                              std::uint64_t mips) {
    static constexpr char MIPS_LABEL[] = ", MIPs: ";
    std::memcpy(line, start.text, sizeof start.text);  // a fixed size: a few moves, no call
    char* p = line + start.length;
    // Both numbers are whole (the product is exact, below 2^41): integer rendering is exact and fast.
    p += format_sci_integer(cycles, p);
    std::memcpy(p, MIPS_LABEL, sizeof MIPS_LABEL - 1);
    p += sizeof MIPS_LABEL - 1;
    p += format_sci_integer(mips, p);
    return p;
}

}  // namespace cycalc
