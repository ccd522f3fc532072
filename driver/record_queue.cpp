// The ring of record batches. Each count is written by one thread and read by the other: a release
// store after a slot's values are written (or read), an acquire load before the other side uses it.
#include "driver/record_queue.h"

#include "platform/spin_wait.h"

#include <atomic>
#include <cstdint>

namespace cycalc {

void record_queue_init(RecordQueue& queue, Waker& waker) {
    queue.waker = &waker;
    queue.handed_over.store(0, std::memory_order_relaxed);
    queue.taken_back.store(0, std::memory_order_relaxed);
}

RecordBatch& record_queue_slot_to_fill(RecordQueue& queue) {
    const std::uint32_t handed = queue.handed_over.load(std::memory_order_relaxed);
    std::uint32_t taken = queue.taken_back.load(std::memory_order_acquire);
    while (handed - taken >= RECORD_QUEUE_SLOTS) taken = wait_while_equal(queue.taken_back, taken, *queue.waker);
    return queue.slots[handed % RECORD_QUEUE_SLOTS];
}

void record_queue_hand_over(RecordQueue& queue) { queue.handed_over.fetch_add(1, std::memory_order_release); }

const RecordBatch* record_queue_oldest(RecordQueue& queue) {
    const std::uint32_t taken = queue.taken_back.load(std::memory_order_relaxed);
    if (queue.handed_over.load(std::memory_order_acquire) == taken) return nullptr;
    return &queue.slots[taken % RECORD_QUEUE_SLOTS];
}

void record_queue_give_back(RecordQueue& queue) {
    // The reading thread waits on this count only when every slot is in use.
    queue.taken_back.fetch_add(1, std::memory_order_release);
    wake_waiters(*queue.waker);
}

}  // namespace cycalc
