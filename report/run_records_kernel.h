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
//   GROUPS::write_detail_lines(buffer, used, last_start, start, values, count[, totals]), as write_detail_groups_wide.

// One record's detail line at buffer + used (the stream's fill level, kept by the caller in a local:
// the line's bytes, stored through a char pointer, could be its bytes as far as the compiler knows,
// and it would load and store it for every line), the stream flushed first where the line might not
// fit, and after it where the stream is unbuffered.
CYCALC_ALWAYS_INLINE void write_one_detail_line(TextOut& detail, std::size_t& used, const DetailLineStart& start,
                                                std::uint32_t cycles) {
    if (TEXT_OUT_BLOCK - used < REPORT_LINE_MAX + 1) {
        detail.used = used;
        text_out_flush(detail);
        used = detail.used;
    }
    char* const end = render_detail_text(detail.buffer + used, start, cycles, exact_mips_integer(cycles));
    // The line's LF as the stream writes it: CR LF.
    end[0] = '\r';
    end[1] = '\n';
    used = static_cast<std::size_t>(end + 2 - detail.buffer);
    if (detail.unbuffered) {
        detail.used = used;
        text_out_flush(detail);
        used = detail.used;
    }
}

// Where a group of eight lines of `start` may start: where none of them would flush the stream first
// (each line needs REPORT_LINE_MAX + 1 bytes of room before it). None where the stream is unbuffered
// or the lines do not fit the group's 64-byte template: false.
CYCALC_ALWAYS_INLINE bool detail_groups_fit(const TextOut& detail, const DetailLineStart& start, std::size_t& last_group_start) {
    const std::size_t line_length = start.length + DETAIL_LINE_TAIL;
    last_group_start = TEXT_OUT_BLOCK - (REPORT_LINE_MAX + 1) - 7 * line_length;
    return !detail.unbuffered && line_length <= sizeof start.line;
}

// A set's write_run_detail_lines (report/run_records.h).
template <typename GROUPS>
CYCALC_ALWAYS_INLINE std::size_t write_run_detail_lines_with(TextOut& detail, DetailLineStart& start, std::uint32_t current_state,
                                                             const std::uint32_t* values, std::size_t count) {
    if (start.state != current_state) detail_line_start(start, current_state);
    std::size_t last_group_start;
    [[maybe_unused]] const bool in_groups = detail_groups_fit(detail, start, last_group_start);
    std::size_t used = detail.used;
    std::size_t i = 0;
    while (i < count) {
        if constexpr (GROUPS::IN_GROUPS) {
            // The last record of the next eight first: after a short run the call would take none.
            if (in_groups && count - i >= 16 && values[i + 14] == current_state) {
                i += GROUPS::write_detail_lines(detail.buffer, used, last_group_start, start, values + i, count - i);
                if (i == count) break;
            }
        }
        write_one_detail_line(detail, used, start, values[i + 1]);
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

// One record's call counted in the run of its own state (`next_state`), a record of another state
// ending the run of `current_state` first (its summary line). The run's statistics are the caller's
// locals, so that they stay in registers.
CYCALC_ALWAYS_INLINE void count_call(RunRecords& run, std::uint32_t current_state, std::uint32_t next_state, std::uint32_t cycles,
                                     float& sample_count, float& mips_sum, float& mips_peak) {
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
        count_call(run, current_state, values[i], values[i + 1], sample_count, mips_sum, mips_peak);
        current_state = values[i];
    }
    run.stats = RunStats{sample_count, mips_sum, mips_peak};
    return current_state;
}

// The records with a detail file: each record's detail line, then its call counted, in one loop (a
// run's summary line after the detail line of the record that ends it), so that the additions of a
// run's sum, each waiting for the one before, run beside the rendering of its lines. The lines and
// their flushes are those of write_run_detail_lines_with, run after run.
template <typename GROUPS>
CYCALC_ALWAYS_INLINE std::uint32_t apply_records_with_detail(RunRecords& run, std::uint32_t current_state,
                                                             const std::uint32_t* values, std::size_t count) {
    TextOut& detail = *run.detail;
    DetailLineStart& start = run.start;
    float sample_count = run.stats.sample_count;
    float mips_sum = run.stats.mips_sum;
    float mips_peak = run.stats.mips_peak;
    std::size_t used = detail.used;
    if (start.state != current_state) detail_line_start(start, current_state);
    std::size_t last_group_start;
    [[maybe_unused]] bool in_groups = detail_groups_fit(detail, start, last_group_start);
    std::size_t i = 0;
    while (i < count) {
        if constexpr (GROUPS::IN_GROUPS) {
            // The last record of the next eight first: after a short run the call would take none.
            if (in_groups && count - i >= 16 && values[i + 14] == current_state) {
                RunTotals totals{sample_count, mips_sum, mips_peak, 0};
                i += GROUPS::write_detail_lines(detail.buffer, used, last_group_start, start, values + i, count - i, &totals);
                sample_count = totals.samples;
                mips_sum = totals.sum;
                mips_peak = totals.peak;
                if (i == count) break;
            }
        }
        write_one_detail_line(detail, used, start, values[i + 1]);
        count_call(run, current_state, values[i], values[i + 1], sample_count, mips_sum, mips_peak);
        if (values[i] != current_state) {
            // A new run: the start of its lines.
            current_state = values[i];
            detail_line_start(start, current_state);
            in_groups = detail_groups_fit(detail, start, last_group_start);
        }
        i += 2;
    }
    detail.used = used;
    run.stats = RunStats{sample_count, mips_sum, mips_peak};
    return current_state;
}

// A set's apply_run_records (report/run_records.h).
template <typename GROUPS>
CYCALC_ALWAYS_INLINE std::uint32_t apply_run_records_with(RunRecords& run, std::uint32_t current_state,
                                                          const std::uint32_t* values, std::size_t count) {
    if (run.detail == nullptr) return apply_records_with<GROUPS>(run, current_state, values, count);
    return apply_records_with_detail<GROUPS>(run, current_state, values, count);
}

}  // namespace cycalc
