// Waiting for another thread of the pass: a spin first, since the other thread is usually moments
// away (waking a sleeping thread costs tens of microseconds, more on a virtual machine), then the
// blocking wait of the atomic, which the other side's notify ends.
#pragma once

#include <atomic>

#include "platform/portable.h"

namespace cycalc {

// Spins of the wait before it blocks: with the pause between them, some tens of microseconds.
inline constexpr int SPIN_WAIT_ROUNDS = 1 << 10;

// Waits while `value` holds `old`; returns the value that ended the wait (acquire).
template <typename T>
T wait_while_equal(const std::atomic<T>& value, T old) {
    for (int round = 0; round < SPIN_WAIT_ROUNDS; ++round) {
        const T now = value.load(std::memory_order_acquire);
        if (now != old) return now;
        spin_pause();
    }
    T now = value.load(std::memory_order_acquire);
    while (now == old) {
        value.wait(old, std::memory_order_acquire);
        now = value.load(std::memory_order_acquire);
    }
    return now;
}

}  // namespace cycalc
