// The measurement pass: the rules for each record (the detail line, the statistics of the runs, the
// summary line of each run that ends), applied by the chosen kernel set to each stretch of records
// as the pipeline hands them out.
#include "driver/measurement_pass.h"

#include "report/report_lines.h"
#include "setup/kernels.h"

namespace cycalc {

namespace {

// What the pass does with each stretch of records, and after the last record.
struct MeasurementVisitor {
    RunRecords run;
    ApplyRunRecords apply;

    void records(std::uint32_t current_state, const std::uint32_t* values, std::size_t count) {
        apply(run, current_state, values, count);
    }

    void last_run_ends(std::uint32_t state) { close_run(run, state); }
};

}  // namespace

PassOutcome run_measurement_pass(LogReader& reader, PassState& state, TextOut& out, TextOut* detail, PipelineOptions options) {
    state = PassState{0, RunStats{0.0f, 0.0f, 0.0f}};
    MeasurementVisitor visitor{RunRecords{state.stats, out, detail, {}}, pass_kernels(reader).apply_run_records};
    detail_line_start(visitor.run.start, 0);
    return walk_log_records(reader, visitor, options);
}

}  // namespace cycalc
