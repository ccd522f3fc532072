// The ring of record batches. Each count is written by one thread and read by the other: a release
// store after a slot's values are written (or read), an acquire load before the other side uses it.
#include "driver/record_queue.h"

#include <atomic>
#include <cstdint>

namespace cycalc {

namespace {

// Waits until `counter` is no longer `seen`: a short spin first (the other thread is usually a batch
// away from it), then the blocking wait.
std::uint32_t wait_for_change(const std::atomic<std::uint32_t>& counter, std::uint32_t seen) {
    for (int spin = 0; spin < 2000; ++spin) {
        const std::uint32_t now = counter.load(std::memory_order_acquire);
        if (now != seen) return now;
    }
    counter.wait(seen, std::memory_order_acquire);
    return counter.load(std::memory_order_acquire);
}

}  // namespace

void record_queue_init(RecordQueue& queue) {
    queue.handed_over.store(0, std::memory_order_relaxed);
    queue.taken_back.store(0, std::memory_order_relaxed);
}

RecordBatch& record_queue_slot_to_fill(RecordQueue& queue) {
    const std::uint32_t handed = queue.handed_over.load(std::memory_order_relaxed);
    std::uint32_t taken = queue.taken_back.load(std::memory_order_acquire);
    while (handed - taken >= RECORD_QUEUE_SLOTS) taken = wait_for_change(queue.taken_back, taken);
    return queue.slots[handed % RECORD_QUEUE_SLOTS];
}

void record_queue_hand_over(RecordQueue& queue) {
    queue.handed_over.fetch_add(1, std::memory_order_release);
    queue.handed_over.notify_one();
}

const RecordBatch& record_queue_next_batch(RecordQueue& queue) {
    const std::uint32_t taken = queue.taken_back.load(std::memory_order_relaxed);
    std::uint32_t handed = queue.handed_over.load(std::memory_order_acquire);
    while (handed == taken) handed = wait_for_change(queue.handed_over, handed);
    return queue.slots[taken % RECORD_QUEUE_SLOTS];
}

void record_queue_give_back(RecordQueue& queue) {
    queue.taken_back.fetch_add(1, std::memory_order_release);
    queue.taken_back.notify_one();
}

}  // namespace cycalc
