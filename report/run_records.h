// The measurement rules for a stretch of records: each call's detail line, the statistics of the run
// in progress, the summary line of each run that ends. One kernel per set, chosen once for the
// process (setup/kernels.cpp); every set writes the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/text_out.h"
#include "report/report_lines.h"

namespace cycalc {

// Statistics of the run in progress, each kept in single precision.
struct RunStats {
    float sample_count;
    float mips_sum;  // replaced by the run's average when the run closes
    float mips_peak;
};

// What the records of a pass change: the run's statistics, the summary lines in `out`, the detail
// lines in `detail` where it is not null, and the start of the detail lines of the run in progress.
struct RunRecords {
    RunStats& stats;
    TextOut& out;
    TextOut* detail;
    DetailLineStart start;
};

// Applies records in turn (state ID and cycle count alternating in `values`, `count` even) after the
// run of `current_state`: each record's detail line (with the state of the run in progress), then
// its call counted in the run of its own state, where a record of another state first ends the run
// in progress (its summary line). Returns the state of the run in progress after them. Any cut of
// the records into stretches gives the same lines and statistics.
//   state 1 in progress, values {1, 10, 2, 20} -> detail lines of 10 and 20 for state 1, the summary
//   line of state 1's run; returns 2 (its run holds the call of 20 cycles)
using ApplyRunRecords = std::uint32_t (*)(RunRecords& run, std::uint32_t current_state, const std::uint32_t* values,
                                          std::size_t count);
// Every processor's: one record and one detail line at a time.
std::uint32_t apply_run_records_plain(RunRecords& run, std::uint32_t current_state, const std::uint32_t* values,
                                      std::size_t count);
// AVX-512 (with DQ, VBMI, VBMI2): a run's records sixteen and its detail lines eight at a time.
std::uint32_t apply_run_records_wide(RunRecords& run, std::uint32_t current_state, const std::uint32_t* values,
                                     std::size_t count);

// The detail lines alone, as each set's apply_run_records writes them: those of records in turn
// (`count` even and at least 2) while the run of `current_state` goes on, each line with that state
// and the exact load of its call, as write_detail_line writes them, up to and including the first
// record of another state, whose line ends the run. Returns the count of values taken. `start` is
// made the start of `current_state`'s lines.
//   state 1, values {1, 10, 1, 20, 2, 30, 2, 40} -> the lines of 10, 20 and 30; returns 6
using WriteRunDetailLines = std::size_t (*)(TextOut& detail, DetailLineStart& start, std::uint32_t current_state,
                                            const std::uint32_t* values, std::size_t count);
std::size_t write_run_detail_lines_plain(TextOut& detail, DetailLineStart& start, std::uint32_t current_state,
                                         const std::uint32_t* values, std::size_t count);
std::size_t write_run_detail_lines_wide(TextOut& detail, DetailLineStart& start, std::uint32_t current_state,
                                        const std::uint32_t* values, std::size_t count);

// Ends the run in progress: its average from its sum, and its summary line.
inline void close_run(RunRecords& run, std::uint32_t state) {
    RunStats& stats = run.stats;
    if (stats.sample_count != 0.0f) stats.mips_sum = stats.mips_sum / stats.sample_count;
    write_summary_line(run.out, state, stats.mips_sum, stats.mips_peak);
}

}  // namespace cycalc
