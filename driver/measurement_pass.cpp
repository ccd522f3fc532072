// The measurement pass: the rules for each record, and how two threads share the work (one reads and
// converts the log; the other reads a file ahead and converts the back of each block, and applies the
// records and writes the lines where the first one does not).
#include "driver/measurement_pass.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "driver/read_ahead.h"
#include "driver/record_queue.h"
#include "driver/wide_records.h"
#include "log/look_ahead.h"
#include "platform/portable.h"
#include "platform/spin_wait.h"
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

    void record(std::uint32_t current_state, std::uint32_t next_state, std::uint32_t cycles) {
        const std::uint32_t values[] = {next_state, cycles};
        records(current_state, values, 2);
    }

    void last_run_ends(std::uint32_t state) { close_run(state); }
};

// Without a detail file: where the other thread's share of each block starts, in sixteenths. It
// reads the file ahead and converts the back of each block before handing it over, and in long mode
// it also applies the records; the reading thread converts the front (and otherwise applies the
// records). Measured with the benchmark logs, one at a time, against the neighbouring shares and the
// other thread applying the records: records here and 10 for one value a line, records there and
// 11 for long mode (whose two lines a value leave the reading thread more to convert).
inline constexpr unsigned LOOK_AHEAD_SUMMARY_SHARE = 10;
inline constexpr unsigned LOOK_AHEAD_LONG_SHARE = 11;
static_assert(LOOK_AHEAD_BLOCK_SCANS >= READ_AHEAD_BLOCKS + 1, "a scan for each block read ahead, and the reader's");

// What the two threads share: the ring of record batches, the look-ahead scan, the read ahead, and
// the bell that the reading thread rings whenever it leaves work for the other one.
struct SharedWork {
    alignas(64) std::atomic<std::uint32_t> bell;
    bool looking_ahead;  // the second thread also converts the back of every block
    bool reading_ahead;  // the second thread also reads the next blocks of the file
    bool applying_here;  // the reading thread applies the records (the queue carries only the end)
    const LogReader* reader;
    Waker waker;  // for every wait of either thread
    LookAhead look;
    ReadAhead ahead;
    RecordQueue queue;

    void ring() {
        bell.fetch_add(1, std::memory_order_release);
        wake_waiters(waker);
    }

    // After the reading thread has read a block: the scan of its back that came with it from the
    // read ahead, or else one posted now.
    void after_read() {
        if (reading_ahead) {
            look_ahead_adopt(look, static_cast<PlainLineScan*>(ahead.handed));
        } else {
            look_ahead_post(look, *reader);
        }
    }
};

// On the reading thread: the records as the walk gives them, copied into the queue's batches.
struct QueueingVisitor {
    SharedWork& work;
    const LogReader& reader;
    RecordBatch* batch;  // being filled; null before the first record

    void hand_over() {
        record_queue_hand_over(work.queue);
        work.ring();
        batch = nullptr;
    }

    // A batch with room for more records, which start after `current_state`.
    void make_room(std::uint32_t current_state) {
        if (batch != nullptr && batch->count < RECORD_BATCH_VALUES) return;
        if (batch != nullptr) hand_over();
        batch = &record_queue_slot_to_fill(work.queue);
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

    // One record of the line reads: stored as it is, since logs of unusual lines bring many of them.
    void record(std::uint32_t current_state, std::uint32_t next_state, std::uint32_t cycles) {
        make_room(current_state);
        batch->values[batch->count] = next_state;
        batch->values[batch->count + 1] = cycles;
        batch->count += 2;
    }

    void last_run_ends(std::uint32_t state) {
        if (batch == nullptr) make_room(state);
        batch->closes_run = true;
    }

    // Before the log is read further: when the read may wait (a pipe), the records read so far go to
    // the other thread now, so that a run's summary line shows as soon as the record that ends it is
    // read. From a file, batches go over full: waking the other thread costs more than a batch.
    void before_read() {
        if (reader.log->source_may_wait && batch != nullptr && (batch->count != 0 || batch->closes_run)) hand_over();
        if (work.looking_ahead) look_ahead_retire(work.look);
    }

    // After a block is read: the scan of its back is adopted or posted.
    void after_read() {
        if (work.looking_ahead) work.after_read();
    }

    // After the walk, whatever it did: the last batch goes out, so that the other thread ends.
    void finish(std::uint32_t current_state) {
        if (batch == nullptr) make_room(current_state);
        batch->last = true;
        hand_over();
    }
};

// On the reading thread without a detail file: the records applied here as the walk gives them (which
// costs less than handing them over), while the other thread reads ahead and converts the back of
// every block. The records' order, lines and flushes are those of the pass on one thread.
struct ApplyingVisitor {
    SharedWork& work;
    MeasurementVisitor& visitor;

    std::uint32_t records(std::uint32_t current_state, const std::uint32_t* values, std::size_t count) {
        return visitor.records(current_state, values, count);
    }
    void record(std::uint32_t current_state, std::uint32_t next_state, std::uint32_t cycles) {
        visitor.record(current_state, next_state, cycles);
    }
    void last_run_ends(std::uint32_t state) { visitor.last_run_ends(state); }
    void before_read() { look_ahead_retire(work.look); }
    void after_read() { work.after_read(); }
};

// On the second thread: posted scans first (the reading thread may be waiting for one), then the
// queued batches in turn, until the last one, and reads ahead when there is no batch.
void second_thread(SharedWork& work, MeasurementVisitor& visitor) {
    for (;;) {
        const std::uint32_t seen = work.bell.load(std::memory_order_acquire);
        if (work.looking_ahead && look_ahead_run(work.look)) continue;
        if (const RecordBatch* batch = record_queue_oldest(work.queue)) {
            std::uint32_t state = batch->current_state;
            if (batch->count != 0) state = visitor.records(state, batch->values, batch->count);
            if (batch->closes_run) visitor.last_run_ends(state);
            const bool last = batch->last;
            record_queue_give_back(work.queue);
            if (last) return;
            continue;
        }
        if (work.reading_ahead && read_ahead_run(work.ahead)) continue;
        wait_while_equal(work.bell, seen, work.waker);
    }
}

}  // namespace

PassOutcome run_measurement_pass(LogReader& reader, PassState& state, TextOut& out, TextOut* detail, PassThreads threads) {
    state = PassState{0, RunStats{0.0f, 0.0f, 0.0f}};
    MeasurementVisitor visitor{state.stats, out, detail, {}, reader.wide_lines};
    detail_line_start(visitor.start, 0);
    const std::unique_ptr<SharedWork> work(threads == PassThreads::two ? new (std::nothrow) SharedWork : nullptr);
    std::thread helper;
    if (work != nullptr) {
        record_queue_init(work->queue, work->waker);
        work->bell.store(0, std::memory_order_relaxed);
        // The second thread reads a regular file up to two blocks ahead, so that the reading thread
        // takes each block from memory, and without a detail file converts the back of every block.
        // With a detail file it renders the detail lines and applies the records first and reads
        // ahead when it has no batch: where rendering keeps it busy, the reading thread reads for
        // itself (measured: reading ahead before the batches made the decimal log's detail path a
        // fifth slower; after them all four logs' are faster). Any share of the conversions made
        // it the slower thread. (Not a pipe, whose read may wait: the second thread must stay free
        // to write the summary lines of what was read before.)
        work->reading_ahead = !reader.log->source_may_wait;
        read_ahead_init(
            work->ahead, reader.log->source, work->waker, [](void* context) { static_cast<SharedWork*>(context)->ring(); },
            work.get());
        work->looking_ahead = detail == nullptr && reader.plain_lines_fast;
        look_ahead_init(
            work->look, [](LookAhead&, void* context) { static_cast<SharedWork*>(context)->ring(); }, work.get(), work->waker);
        work->applying_here = work->looking_ahead && !reader.long_mode;
        work->look.start_sixteenths = reader.long_mode ? LOOK_AHEAD_LONG_SHARE : LOOK_AHEAD_SUMMARY_SHARE;
        // Reading ahead, the second thread scans each block it reads before it hands it over.
        work->reader = &reader;
        if (work->looking_ahead && work->reading_ahead) {
            work->ahead.read_done = [](void* context, const char* block, std::size_t got) -> void* {
                auto& shared = *static_cast<SharedWork*>(context);
                return look_ahead_scan_block(shared.look, *shared.reader, block, got);
            };
        }
        try {
            helper = std::thread(second_thread, std::ref(*work), std::ref(visitor));
        } catch (const std::system_error&) {
            // No second thread to be had: the pass runs on this one alone.
        }
    }
    if (!helper.joinable()) return walk_log_records(reader, state.current_state, visitor);

    QueueingVisitor queueing{*work, reader, nullptr};
    TextIn& log = *reader.log;
    if (work->looking_ahead) reader.look_ahead = &work->look;
    if (work->reading_ahead) log.source = read_ahead_source(work->ahead);
    PassOutcome outcome;
    if (work->applying_here) {
        ApplyingVisitor applying{*work, visitor};
        log.hooks = ReadHooks{[](void* context) { static_cast<ApplyingVisitor*>(context)->before_read(); },
                              [](void* context) { static_cast<ApplyingVisitor*>(context)->after_read(); }, &applying};
        outcome = walk_log_records(reader, state.current_state, applying);
    } else {
        log.hooks = ReadHooks{[](void* context) { static_cast<QueueingVisitor*>(context)->before_read(); },
                              [](void* context) { static_cast<QueueingVisitor*>(context)->after_read(); }, &queueing};
        outcome = walk_log_records(reader, state.current_state, queueing);
    }
    log.hooks = ReadHooks{nullptr, nullptr, nullptr};
    reader.look_ahead = nullptr;
    queueing.finish(state.current_state);
    helper.join();
    log.source = work->ahead.file;
    text_in_keep_own_buffer(log);  // the read ahead's buffer goes with it
    return outcome;
}

}  // namespace cycalc
