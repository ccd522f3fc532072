// The statistics passes: each record goes into its log's table; paired logs also compare their
// calls one by one.
#include "stats/log_statistics.h"

#include <algorithm>
#include <cstring>

#include "setup/kernels.h"

namespace cycalc {

namespace {

long replay_read(void* context, char* buffer, std::size_t size) {
    auto& replay = *static_cast<ReplaySource*>(context);
    if (replay.served < replay.size) {
        const std::size_t take = std::min(size, replay.size - replay.served);
        std::memcpy(buffer, replay.start + replay.served, take);
        replay.served += take;
        return static_cast<long>(take);
    }
    return replay.file.read(replay.file.context, buffer, size);
}

// Takes the next `count` records of the input's stretch into its table.
void take_records(StatsInput& input, std::size_t count) {
    input.current_state = statistics_add_records(input.table, input.current_state, input.stretch.values + 2 * input.taken, count,
                                                 active_kernels().take_stretch_calls);
    input.taken += count;
}

// Makes sure the input has an untaken record, reading the next stretch when needed. False at the
// log's end.
bool has_records(StatsInput& input) {
    while (input.more && input.taken * 2 >= input.stretch.count) {
        input.more = pipeline_next(input.pipeline, input.stretch);
        input.taken = 0;
    }
    return input.more;
}

std::size_t untaken(const StatsInput& input) { return input.stretch.count / 2 - input.taken; }

void finish(StatsInput& input) { pipeline_stop(input.pipeline); }

}  // namespace

bool replay_fill(ReplaySource& replay) {
    replay.size = 0;
    replay.served = 0;
    while (replay.size < sizeof replay.start) {
        const long got = replay.file.read(replay.file.context, replay.start + replay.size, sizeof replay.start - replay.size);
        if (got < 0) return false;
        if (got == 0) break;
        replay.size += static_cast<std::size_t>(got);
    }
    return true;
}

namespace {

// A regular file read at offsets: the front from the copy, the rest from the file, whose offsets
// are the stream's (the front was read from the file's start).
long replay_read_at(void* context, char* buffer, std::size_t size, std::uint64_t offset) {
    auto& replay = *static_cast<ReplaySource*>(context);
    if (offset < replay.size) {
        const std::size_t take = std::min(size, replay.size - static_cast<std::size_t>(offset));
        std::memcpy(buffer, replay.start + offset, take);
        return static_cast<long>(take);
    }
    return replay.file.read_at(replay.file.context, buffer, size, offset);
}

bool replay_position(void* context, std::uint64_t& offset) {
    auto& replay = *static_cast<ReplaySource*>(context);
    if (replay.served < replay.size) {
        offset = replay.served;
        return true;
    }
    return replay.file.position(replay.file.context, offset);
}

}  // namespace

ByteSource replay_source(ReplaySource& replay) {
    if (replay.file.read_at == nullptr || replay.file.position == nullptr) return ByteSource{replay_read, &replay};
    return ByteSource{replay_read, &replay, replay_read_at, replay_position};
}

void stats_input_start(StatsInput& input, Progress* progress, bool size_known, PipelineOptions options) {
    text_in_init(input.text, replay_source(input.replay));
    input.text.progress = progress;
    input.text.source_may_wait = !size_known;
    log_reader_init(input.reader, input.text, input.argument.scan_format, input.argument.long_mode);
    statistics_init(input.table);
    input.stretch = RecordStretch{0, nullptr, 0};
    input.taken = 0;
    Pipeline& pipeline = input.pipeline;
    input.more = pipeline_start(pipeline, input.reader, options) != PassOutcome::log_at_end && pipeline.has_first_record;
    input.current_state = pipeline.current_state;
    if (pipeline.has_first_record) statistics_start(input.table, pipeline.current_state);
}

bool read_statistics(StatsInput& input) {
    while (has_records(input)) take_records(input, untaken(input));
    finish(input);
    statistics_finish(input.table);
    return !input.text.error;
}

bool read_paired_statistics(StatsInput& log, StatsInput& baseline, PairedResult& paired) {
    paired_init(paired);
    while (!paired.parted) {
        const bool log_has = has_records(log);
        const bool baseline_has = has_records(baseline);
        if (!log_has || !baseline_has) {
            // One log is longer: they part at the first call the other lacks.
            if (log_has || baseline_has) {
                paired.parted = true;
                paired.parted_at_call = paired.calls + 1;
            }
            break;
        }
        const std::size_t count = std::min(untaken(log), untaken(baseline));
        const std::uint32_t* a = log.stretch.values + 2 * log.taken;
        const std::uint32_t* b = baseline.stretch.values + 2 * baseline.taken;
        std::size_t same = 0;
        for (; same < count && a[2 * same] == b[2 * same]; ++same) {
            paired_add(paired, a[2 * same], a[2 * same + 1], b[2 * same + 1]);
        }
        if (same < count) {
            paired.parted = true;
            paired.parted_at_call = paired.calls + 1;
        }
        take_records(log, count);
        take_records(baseline, count);
    }
    const bool log_read = read_statistics(log);
    const bool baseline_read = read_statistics(baseline);
    return log_read && baseline_read;
}

}  // namespace cycalc
