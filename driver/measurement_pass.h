// The measurement pass: records grouped into runs, one summary line per run, one detail line per
// call after the first.
#pragma once

#include <cstdint>

#include "log/log_reader.h"
#include "platform/text_out.h"
#include "report/run_records.h"
#include "setup/pipeline.h"

namespace cycalc {

struct PassState {
    std::uint32_t current_state;
    RunStats stats;
};

// Runs the pass over a reader positioned at the log's start, through the pipeline. Summary lines go
// to `out`, detail lines to `detail` when it is not null, both from the calling thread. Closing the
// files is the caller's.
PassOutcome run_measurement_pass(LogReader& reader, PassState& state, TextOut& out, TextOut* detail,
                                 PipelineOptions options = {});

}  // namespace cycalc
