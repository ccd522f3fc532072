// A fixed ring of record batches between the thread that reads the log and the thread that applies
// the records: one writer, one reader, nothing allocated after set-up.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/spin_wait.h"

namespace cycalc {

inline constexpr std::size_t RECORD_QUEUE_SLOTS = 4;
// Values per batch (state ID and cycle count alternating, so an even count): 64 KiB, a few thousand
// records, so that handing a batch over costs little beside the work on it.
inline constexpr std::size_t RECORD_BATCH_VALUES = 16384;
static_assert(RECORD_BATCH_VALUES % 2 == 0, "a batch holds whole records");

struct RecordBatch {
    std::uint32_t current_state;  // the state of the run in progress before the first record
    std::size_t count;            // values stored
    bool closes_run;              // the run in progress ends after these records
    bool last;                    // nothing follows this batch
    std::uint32_t values[RECORD_BATCH_VALUES];
};

struct RecordQueue {
    // Counts of the batches handed over and of those taken back, each written by one thread only;
    // a slot belongs to the writer while handed_over - taken_back < RECORD_QUEUE_SLOTS says it is free.
    alignas(64) std::atomic<std::uint32_t> handed_over;
    alignas(64) std::atomic<std::uint32_t> taken_back;
    Waker* waker;  // told when a slot is given back
    RecordBatch slots[RECORD_QUEUE_SLOTS];
};

void record_queue_init(RecordQueue& queue, Waker& waker);

// The writer's side: the next free slot (waits while every slot is in use), then hands it over.
RecordBatch& record_queue_slot_to_fill(RecordQueue& queue);
void record_queue_hand_over(RecordQueue& queue);

// The reader's side: the oldest batch handed over (null when there is none), then gives its slot back.
const RecordBatch* record_queue_oldest(RecordQueue& queue);
void record_queue_give_back(RecordQueue& queue);

}  // namespace cycalc
