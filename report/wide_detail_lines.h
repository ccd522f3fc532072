// Eight detail lines of a run rendered at once with AVX-512: a shortcut for the lines of a run where
// the processor has it, the same bytes as the lines rendered one by one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/portable.h"
#include "report/report_lines.h"
#include "report/wide_records.h"

namespace cycalc {

#if defined(CYCALC_WIDE)
// The detail lines of the records at `values` (state ID and cycle count alternating, `count` values)
// in groups of eight, at buffer + used and on, while all eight records of a group are of the run
// `start` is for and `used` is at most `last_start`; returns the count of values taken and advances
// `used`. Each line is start.length + DETAIL_LINE_TAIL bytes (at most 64) ending in CR LF, and 64
// bytes are stored at each line's start: the caller leaves room past the last one. Where `totals` is
// not null, the calls of the lines written are also counted in it as apply_record_groups_wide counts
// them (its `taken` left as it is), so that the additions of the sum, each waiting for the one before,
// run beside the lines' rendering.
//   start of state 1, values {1, 3, 1, 1235, ... 8 records of state 1}
//     -> "state_ID: 0x0001, CPU cycles/call: 3.00e+00, MIPs: 1.20e+03\r\n"
//        "state_ID: 0x0001, CPU cycles/call: 1.24e+03, MIPs: 4.94e+05\r\n" ...; returns 16
//   the same with a record of state 2 among the eight -> nothing written; returns 0
CYCALC_WIDE_TARGET std::size_t write_detail_groups_wide(char* buffer, std::size_t& used, std::size_t last_start,
                                                        const DetailLineStart& start, const std::uint32_t* values,
                                                        std::size_t count, RunTotals* totals = nullptr);
#endif

}  // namespace cycalc
