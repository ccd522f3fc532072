// The one way every program reads a log: read -> parse -> apply. The log is read in blocks that are
// parsed into values (by whichever thread is free), and the records come out in the log's order, a
// stretch at a time, on the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "log/log_reader.h"

namespace cycalc {

// Records after the first, in the log's order: `values` holds state ID and cycle count alternating
// (`count` is even), and `current_state` is the state of the run in progress before the first of
// them (the first record's state for the very first stretch).
enum class PassOutcome {
    log_at_end,  // the log ended with its first line: no value was read
    complete,    // every record was read (or the log failed, which reads as its end)
};

struct RecordStretch {
    std::uint32_t current_state;
    const std::uint32_t* values;
    std::size_t count;
};

struct PipelineWork;  // the blocks and the threads: known only to pipeline.cpp

struct Pipeline {
    LogReader* reader;
    PassOutcome outcome;
    bool has_first_record;        // the log held a complete first record: a run was started
    std::uint32_t current_state;  // the run in progress after every stretch handed out so far
    PipelineWork* work = nullptr;

    Pipeline() = default;
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;
    ~Pipeline();  // stops the threads, whatever ended the walk (an exception of the program's too)
};

// Where a helper parses a block that the calling thread takes next (but in long mode, always into
// the block's values).
enum class HelperValues {
    processor,    // as suits this processor: copy_values_past_caches_pays() (setup/kernels.h)
    past_caches,  // into values of its own, then copied past the caches into the block's
    in_place,     // into the block's values
};

struct PipelineOptions {
    unsigned threads = 0;       // threads that parse blocks: 0 for as many as the process may use
    std::size_t read_size = 0;  // bytes asked of the file per read: 0 for the pipeline's own (tests ask less)
    HelperValues helper_values = HelperValues::processor;
};

// Starts reading the log of `reader` (positioned at its start): the header step and the first
// record. Returns the outcome so far: log_at_end when the log ended with its first line.
PassOutcome pipeline_start(Pipeline& pipeline, LogReader& reader, PipelineOptions options = {});

// The next stretch of records; false when there are no more (the log has ended, or failed: the
// reader's stream then has its error flag set). A record cut short by the log's end never comes out.
// The stretch's values stay valid until the next call.
bool pipeline_next(Pipeline& pipeline, RecordStretch& stretch);

// Stops the threads (also before the end of the log). Called once, whatever happened before.
void pipeline_stop(Pipeline& pipeline);

// The whole walk for a program that takes every record: `visitor.records(current_state, values,
// count)` for every stretch; `visitor.last_run_ends(state)` once after the last record, when there
// was a first record.
template <typename Visitor>
PassOutcome walk_log_records(LogReader& reader, Visitor& visitor, PipelineOptions options = {}) {
    Pipeline pipeline;
    if (pipeline_start(pipeline, reader, options) == PassOutcome::log_at_end) {
        pipeline_stop(pipeline);
        return PassOutcome::log_at_end;
    }
    RecordStretch stretch;
    while (pipeline_next(pipeline, stretch)) visitor.records(stretch.current_state, stretch.values, stretch.count);
    if (pipeline.has_first_record) visitor.last_run_ends(pipeline.current_state);
    pipeline_stop(pipeline);
    return PassOutcome::complete;
}

}  // namespace cycalc
