// Waiting for another thread of the pass: a spin first, since the other thread is usually moments
// away (waking a sleeping thread costs tens of microseconds, more on a virtual machine), then a
// blocking wait on a condition variable that every change of the pass's shared counts announces.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/portable.h"

namespace cycalc {

// Spins of a wait before it blocks: with the pause between them about 50 microseconds here (a pause
// takes some 12 ns), about what a thread does with a block, so that the waits for the other thread's
// block mostly end without sleeping. (Measured against 1 << 10: the summary path 3 to 5 % shorter.)
inline constexpr int SPIN_WAIT_ROUNDS = 1 << 12;

// Wakes the threads blocked in wait_while_equal. One for all the atomics of a pass: a waiter checks
// its own atomic again on every wake. (The mutex orders the change before the check, which a bare
// atomic wait and notify do not guarantee against a store that is not sequentially consistent.)
struct Waker {
    std::mutex mutex;
    std::condition_variable changed;
};

// After an atomic that another thread may wait for has changed.
inline void wake_waiters(Waker& waker) {
    { const std::lock_guard<std::mutex> lock(waker.mutex); }
    waker.changed.notify_all();
}

// Waits while `value` holds `old`; returns the value that ended the wait (acquire).
template <typename T>
T wait_while_equal(const std::atomic<T>& value, T old, Waker& waker) {
    for (int round = 0; round < SPIN_WAIT_ROUNDS; ++round) {
        const T now = value.load(std::memory_order_acquire);
        if (now != old) return now;
        spin_pause();
    }
    std::unique_lock<std::mutex> lock(waker.mutex);
    T now = value.load(std::memory_order_acquire);
    while (now == old) {
        waker.changed.wait(lock);
        now = value.load(std::memory_order_acquire);
    }
    return now;
}

}  // namespace cycalc
