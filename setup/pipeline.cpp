// The pipeline's blocks and threads. (First form: the records from the exact line reads, one
// thread, a few hundred values a stretch.)
#include "setup/pipeline.h"

namespace cycalc {

struct PipelineWork {
    std::uint32_t values[512];
};

PassOutcome pipeline_start(Pipeline& pipeline, LogReader& reader, PipelineOptions) {
    pipeline.reader = &reader;
    pipeline.has_first_record = false;
    pipeline.current_state = 0;
    pipeline.work = std::make_unique<PipelineWork>();
    if (skip_log_header(reader)) return pipeline.outcome = PassOutcome::log_at_end;
    pipeline.current_state = read_log_value(reader);
    read_log_value(reader);  // the first record's cycles are counted nowhere
    pipeline.has_first_record = !reader.end_of_input;
    return pipeline.outcome = PassOutcome::complete;
}

bool pipeline_next(Pipeline& pipeline, RecordStretch& stretch) {
    LogReader& reader = *pipeline.reader;
    if (!pipeline.has_first_record || reader.log->eof) return false;
    std::size_t count = 0;
    while (count < 512 && !reader.log->eof) {
        const std::uint32_t next_state = read_log_value(reader);
        const std::uint32_t cycles = read_log_value(reader);
        if (reader.end_of_input) break;
        pipeline.work->values[count] = next_state;
        pipeline.work->values[count + 1] = cycles;
        count += 2;
    }
    if (count == 0) return false;
    stretch = RecordStretch{pipeline.current_state, pipeline.work->values, count};
    pipeline.current_state = pipeline.work->values[count - 2];
    return true;
}

void pipeline_stop(Pipeline& pipeline) { pipeline.work.reset(); }

}  // namespace cycalc
