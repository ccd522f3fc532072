// The measurement pass.
#include "driver/measurement_pass.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "driver/record_queue.h"

#include "report/mips.h"
#include "report/report_lines.h"

namespace cycalc {

namespace {

// What the pass does with each record: the detail line, then the statistics of the runs.
struct MeasurementVisitor {
    RunStats& stats;
    TextOut& out;
    TextOut* detail;
    DetailLineStart start;  // of the detail lines of the run in progress

    void close_run(std::uint32_t state) {
        if (stats.sample_count != 0.0f) stats.mips_sum = stats.mips_sum / stats.sample_count;
        write_summary_line(out, state, stats.mips_sum, stats.mips_peak);
    }

    // Records in turn, state ID and cycle count alternating in `values`; returns the state of the run
    // in progress after them. The statistics are held in locals meanwhile.
    std::uint32_t records(std::uint32_t current_state, const std::uint32_t* values, std::size_t count) {
        RunStats run = stats;
        for (std::size_t i = 0; i < count; i += 2) {
            const std::uint32_t next_state = values[i];
            const std::uint32_t cycles = values[i + 1];
            // The state written is the one before this record is applied.
            if (detail != nullptr) {
                if (start.state != current_state) detail_line_start(start, current_state);
                write_detail_line(*detail, start, cycles, exact_mips(cycles));
            }
            // The exact product rounded once to single precision; every later step rounds once too.
            const auto mips = static_cast<float>(exact_mips(cycles));
            if (current_state == next_state) {
                if (mips > run.mips_peak) run.mips_peak = mips;
                run.mips_sum = run.mips_sum + mips;
                run.sample_count = run.sample_count + 1.0f;
            } else {
                stats = run;
                close_run(current_state);
                run = RunStats{1.0f, mips, mips};
            }
            current_state = next_state;
        }
        stats = run;
        return current_state;
    }

    void record(std::uint32_t current_state, std::uint32_t next_state, std::uint32_t cycles) {
        const std::uint32_t values[] = {next_state, cycles};
        records(current_state, values, 2);
    }

    void last_run_ends(std::uint32_t state) { close_run(state); }
};

// On the reading thread: the records as the walk gives them, copied into the queue's batches.
struct QueueingVisitor {
    RecordQueue& queue;
    RecordBatch* batch;  // being filled; null before the first record

    // A batch with room for more records, which start after `current_state`.
    void make_room(std::uint32_t current_state) {
        if (batch != nullptr && batch->count < RECORD_BATCH_VALUES) return;
        if (batch != nullptr) record_queue_hand_over(queue);
        batch = &record_queue_slot_to_fill(queue);
        batch->current_state = current_state;
        batch->count = 0;
        batch->closes_run = false;
        batch->last = false;
    }

    std::uint32_t records(std::uint32_t current_state, const std::uint32_t* values, std::size_t count) {
        for (std::size_t done = 0; done < count;) {
            make_room(current_state);
            // Both counts are even, so a batch never splits a record.
            const std::size_t take = std::min(count - done, RECORD_BATCH_VALUES - batch->count);
            std::memcpy(batch->values + batch->count, values + done, take * sizeof *values);
            batch->count += take;
            done += take;
            current_state = values[done - 2];
        }
        return current_state;
    }

    void record(std::uint32_t current_state, std::uint32_t next_state, std::uint32_t cycles) {
        const std::uint32_t values[] = {next_state, cycles};
        records(current_state, values, 2);
    }

    void last_run_ends(std::uint32_t state) {
        if (batch == nullptr) make_room(state);
        batch->closes_run = true;
    }

    // Before the log is read further, which may wait for a pipe: the records read so far go to the
    // other thread now, so that a run's summary line shows as soon as the record that ends it is read.
    void pass_on() {
        if (batch == nullptr || (batch->count == 0 && !batch->closes_run)) return;
        record_queue_hand_over(queue);
        batch = nullptr;
    }

    // After the walk, whatever it did: the last batch goes out, so that the other thread ends.
    void finish(std::uint32_t current_state) {
        if (batch == nullptr) make_room(current_state);
        batch->last = true;
        record_queue_hand_over(queue);
    }
};

// On the second thread: the queued batches applied in turn, until the last one.
void apply_queued_records(RecordQueue& queue, MeasurementVisitor& visitor) {
    for (;;) {
        const RecordBatch& batch = record_queue_next_batch(queue);
        std::uint32_t state = batch.current_state;
        if (batch.count != 0) state = visitor.records(state, batch.values, batch.count);
        if (batch.closes_run) visitor.last_run_ends(state);
        const bool last = batch.last;
        record_queue_give_back(queue);
        if (last) return;
    }
}

}  // namespace

PassOutcome run_measurement_pass(LogReader& reader, PassState& state, TextOut& out, TextOut* detail, PassThreads threads) {
    state = PassState{0, RunStats{0.0f, 0.0f, 0.0f}};
    MeasurementVisitor visitor{state.stats, out, detail, {}};
    detail_line_start(visitor.start, 0);
    if (threads == PassThreads::two) {
        const std::unique_ptr<RecordQueue> queue(new (std::nothrow) RecordQueue);
        if (queue != nullptr) {
            record_queue_init(*queue);
            std::thread applier;
            try {
                applier = std::thread(apply_queued_records, std::ref(*queue), std::ref(visitor));
            } catch (const std::system_error&) {
                // No second thread to be had: the pass runs on this one alone.
            }
            if (applier.joinable()) {
                QueueingVisitor queueing{*queue, nullptr};
                TextIn& log = *reader.log;
                log.before_read = BeforeRead{[](void* context) { static_cast<QueueingVisitor*>(context)->pass_on(); }, &queueing};
                const PassOutcome outcome = walk_log_records(reader, state.current_state, queueing);
                log.before_read = BeforeRead{nullptr, nullptr};
                queueing.finish(state.current_state);
                applier.join();
                return outcome;
            }
        }
    }
    return walk_log_records(reader, state.current_state, visitor);
}

}  // namespace cycalc
