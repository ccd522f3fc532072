// The measurement rules for a stretch of records, written once and compiled once per kernel set:
// record by record, with the set's groups of records and of detail lines (GROUPS) where it has them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/portable.h"
#include "report/detail_text.h"
#include "report/mips.h"
#include "report/run_records.h"
#include "report/wide_records.h"

namespace cycalc {

// The GROUPS of a set that takes every record and detail line one at a time.
struct OneByOne {
    static constexpr bool IN_GROUPS = false;
};

// A set whose GROUPS has IN_GROUPS also gives
//   GROUPS::apply_records(state, values, count, totals), as apply_record_groups_wide, and
//   GROUPS::write_detail_lines(buffer, used, last_start, start, values, count), as write_detail_groups_wide.

// A set's write_run_detail_lines (report/run_records.h).
template <typename GROUPS>
CYCALC_ALWAYS_INLINE std::size_t write_run_detail_lines_with(TextOut& detail, DetailLineStart& start, std::uint32_t current_state,
                                                             const std::uint32_t* values, std::size_t count) {
    if (start.state != current_state) detail_line_start(start, current_state);
    // Eight lines at once where none of them would flush the stream first (each line needs
    // REPORT_LINE_MAX + 1 bytes of room before it) and the stream is buffered.
    const std::size_t line_length = start.length + DETAIL_LINE_TAIL;
    [[maybe_unused]] const bool in_groups = !detail.unbuffered && line_length <= sizeof start.line;
    [[maybe_unused]] const std::size_t last_group_start = TEXT_OUT_BLOCK - (REPORT_LINE_MAX + 1) - 7 * line_length;
    // The stream's fill level in a local: the line's bytes, stored through a char pointer, could
    // be its bytes as far as the compiler knows, and it would load and store it for every line.
    std::size_t used = detail.used;
    const bool unbuffered = detail.unbuffered;
    std::size_t i = 0;
    while (i < count) {
        if constexpr (GROUPS::IN_GROUPS) {
            // The last record of the next eight first: after a short run the call would take none.
            if (in_groups && count - i >= 16 && values[i + 14] == current_state) {
                i += GROUPS::write_detail_lines(detail.buffer, used, last_group_start, start, values + i, count - i);
                if (i == count) break;
            }
        }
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

// A run's end in the records' loop, with the run's statistics as three values, not as the struct:
// the loop then keeps them in three registers (as a struct the compiler packs two of them into one
// vector register and unpacks them for every record). Out of line: rare, and its code would crowd
// the loop's registers.
CYCALC_NOINLINE inline void close_run(RunRecords& run, std::uint32_t state, float sample_count, float mips_sum, float mips_peak) {
    run.stats = RunStats{sample_count, mips_sum, mips_peak};
    close_run(run, state);
}

// The statistics of the records, held in locals meanwhile.
template <typename GROUPS>
CYCALC_ALWAYS_INLINE std::uint32_t apply_records_with(RunRecords& run, std::uint32_t current_state, const std::uint32_t* values,
                                                      std::size_t count) {
    float sample_count = run.stats.sample_count;
    float mips_sum = run.stats.mips_sum;
    float mips_peak = run.stats.mips_peak;
    for (std::size_t i = 0; i < count; i += 2) {
        if constexpr (GROUPS::IN_GROUPS) {
            // The last record of the next sixteen first: after a short run the call would take none.
            if (count - i >= 32 && values[i + 30] == current_state) {
                const RunTotals totals =
                    GROUPS::apply_records(current_state, values + i, count - i, RunTotals{sample_count, mips_sum, mips_peak, 0});
                sample_count = totals.samples;
                mips_sum = totals.sum;
                mips_peak = totals.peak;
                i += totals.taken;
                if (i == count) break;
            }
        }
        const std::uint32_t next_state = values[i];
        const std::uint32_t cycles = values[i + 1];
        // The exact product rounded once to single precision; every later step rounds once too.
        const float mips = exact_mips_float(cycles);
        if (current_state == next_state) {
            mips_peak = mips > mips_peak ? mips : mips_peak;
            mips_sum = mips_sum + mips;
            sample_count = sample_count + 1.0f;
        } else {
            close_run(run, current_state, sample_count, mips_sum, mips_peak);
            sample_count = 1.0f;
            mips_sum = mips;
            mips_peak = mips;
        }
        current_state = next_state;
    }
    run.stats = RunStats{sample_count, mips_sum, mips_peak};
    return current_state;
}

// A set's apply_run_records (report/run_records.h).
template <typename GROUPS>
CYCALC_ALWAYS_INLINE std::uint32_t apply_run_records_with(RunRecords& run, std::uint32_t current_state,
                                                          const std::uint32_t* values, std::size_t count) {
    if (run.detail == nullptr) return apply_records_with<GROUPS>(run, current_state, values, count);
    // A run's detail lines, then its statistics: the lines of both files are written in the same
    // order as record by record (a run's summary line after the detail line of the record that
    // ends it).
    for (std::size_t done = 0; done < count;) {
        const std::size_t taken =
            write_run_detail_lines_with<GROUPS>(*run.detail, run.start, current_state, values + done, count - done);
        current_state = apply_records_with<GROUPS>(run, current_state, values + done, taken);
        done += taken;
    }
    return current_state;
}

}  // namespace cycalc
