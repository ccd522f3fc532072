// Reading logs into their statistics through the pipeline: one log, or a log and its baseline log in
// lockstep, paired call by call while their states agree.
#pragma once

#include <memory>
#include <string>

#include "log/log_reader.h"
#include "platform/files.h"
#include "platform/text_in.h"
#include "report/state_statistics.h"
#include "setup/command_line.h"
#include "setup/pipeline.h"
#include "stats/stats_report.h"

namespace cycalc {

// The bytes read from the front of a file (to tell a summary from a log), served again before the
// rest of the file, so that a pipe need not be read twice.
struct ReplaySource {
    ByteSource file;
    std::size_t size;
    std::size_t served;
    char start[4096];
};

// Reads the front of the file into `replay.start` (up to its size; less at the file's end).
// False on a read error.
bool replay_fill(ReplaySource& replay);
ByteSource replay_source(ReplaySource& replay);

// One log read for its statistics.
struct StatsInput {
    // Ordered largest alignment first, so the struct carries little padding.
    TextIn text;
    StatisticsTable table;
    PlatformFile file;
    std::size_t taken;  // how far the stretch below has been taken
    LogArgument argument;
    RecordStretch stretch;  // the stretch being taken
    std::string name;       // the file-name part
    Pipeline pipeline;
    LogReader reader;
    ReplaySource replay;
    std::uint32_t current_state;
    bool more;  // the pipeline may have records left
};

// Prepares the reader of an open file (the replayed front first) and starts its pipeline. A file
// whose size is known (a regular file) is read ahead while its records are taken; any other (a
// pipe, a terminal) only as its records are taken, so that a record is counted before a read that
// may wait for the writer.
void stats_input_start(StatsInput& input, Progress* progress, bool size_known, PipelineOptions options = {});

// Reads the log to its end. False on a read error.
bool read_statistics(StatsInput& input);

// Reads both logs to their ends, in lockstep while they pair. False when either had a read error
// (the input's text.error says which).
bool read_paired_statistics(StatsInput& log, StatsInput& baseline, PairedResult& paired);

}  // namespace cycalc
