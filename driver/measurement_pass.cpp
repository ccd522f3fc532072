// The measurement pass: the rules for each record (the detail line, the statistics of the runs, the
// summary line of each run that ends), applied to the records as the pipeline hands them out.
#include "driver/measurement_pass.h"

#include "driver/wide_records.h"
#include "platform/portable.h"
#include "report/mips.h"
#include "report/report_lines.h"
#include "setup/kernels.h"

namespace cycalc {

namespace {

// What the pass does with each record: the detail line, then the statistics of the runs.
struct MeasurementVisitor {
    RunStats& stats;
    TextOut& out;
    TextOut* detail;
    DetailLineStart start;  // of the detail lines of the run in progress
    bool wide;              // records and detail lines many at a time, as the log's lines are read

    void close_run(std::uint32_t state) {
        if (stats.sample_count != 0.0f) stats.mips_sum = stats.mips_sum / stats.sample_count;
        write_summary_line(out, state, stats.mips_sum, stats.mips_peak);
    }

    // The run's statistics as three values, not as the struct: the records' loop then keeps them in
    // three registers (as a struct the compiler packs two of them into one vector register and
    // unpacks them for every record).
    CYCALC_NOINLINE void close_run(std::uint32_t state, float sample_count, float mips_sum, float mips_peak) {
        stats.sample_count = sample_count;
        stats.mips_sum = mips_sum;
        stats.mips_peak = mips_peak;
        close_run(state);
    }

    // Records in turn, state ID and cycle count alternating in `values`; returns the state of the run
    // in progress after them.
    std::uint32_t records(std::uint32_t current_state, const std::uint32_t* values, std::size_t count) {
        if (detail == nullptr) return apply_records(current_state, values, count);
        // A run's detail lines, then its statistics: the lines of both files are written in the
        // same order as record by record (a run's summary line after the detail line of the record
        // that ends it).
        for (std::size_t done = 0; done < count;) {
            const std::size_t taken = write_run_detail_lines(*detail, start, current_state, values + done, count - done, wide);
            current_state = apply_records(current_state, values + done, taken);
            done += taken;
        }
        return current_state;
    }

    // The statistics of the records, held in locals meanwhile.
    std::uint32_t apply_records(std::uint32_t current_state, const std::uint32_t* values, std::size_t count) {
        float sample_count = stats.sample_count;
        float mips_sum = stats.mips_sum;
        float mips_peak = stats.mips_peak;
        for (std::size_t i = 0; i < count; i += 2) {
#if defined(CYCALC_WIDE)
            // The last record of the next sixteen first: after a short run the call would take none.
            if (wide && count - i >= 32 && values[i + 30] == current_state) {
                const RunTotals totals =
                    apply_run_records_wide(current_state, values + i, count - i, RunTotals{sample_count, mips_sum, mips_peak, 0});
                sample_count = totals.samples;
                mips_sum = totals.sum;
                mips_peak = totals.peak;
                i += totals.taken;
                if (i == count) break;
            }
#endif
            const std::uint32_t next_state = values[i];
            const std::uint32_t cycles = values[i + 1];
            // The exact product rounded once to single precision; every later step rounds once too.
            const float mips = exact_mips_float(cycles);
            if (current_state == next_state) {
                mips_peak = mips > mips_peak ? mips : mips_peak;
                mips_sum = mips_sum + mips;
                sample_count = sample_count + 1.0f;
            } else {
                close_run(current_state, sample_count, mips_sum, mips_peak);
                sample_count = 1.0f;
                mips_sum = mips;
                mips_peak = mips;
            }
            current_state = next_state;
        }
        stats.sample_count = sample_count;
        stats.mips_sum = mips_sum;
        stats.mips_peak = mips_peak;
        return current_state;
    }

    void last_run_ends(std::uint32_t state) { close_run(state); }
};

}  // namespace

PassOutcome run_measurement_pass(LogReader& reader, PassState& state, TextOut& out, TextOut* detail, PipelineOptions options) {
    state = PassState{0, RunStats{0.0f, 0.0f, 0.0f}};
    // The line reads are the reference: each record and detail line alone there.
    MeasurementVisitor visitor{state.stats, out, detail, {}, reader.plain_lines_fast && active_kernels().wide};
    detail_line_start(visitor.start, 0);
    return walk_log_records(reader, visitor, options);
}

}  // namespace cycalc
