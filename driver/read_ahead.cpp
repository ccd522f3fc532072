// Reading up to two blocks ahead. A slot's state is its hand-over: the second thread fills an empty
// slot and stores `full` (release); the reading thread loads it (acquire), takes the block and stores
// `empty` (release) for the next read ahead. Who reads block k is settled by moving `claimed` from
// k to k + 1 (or, for the reading thread, through k + READER_READS while it reads).
#include "driver/read_ahead.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace cycalc {

namespace {

// Gives the block held in `slot`, whole by exchanging buffers (`buffer` null) or copied into
// `buffer` up to `size`, then empties the slot once all of it is given. Only in the state `full`.
long take_block(ReadAhead& ahead, ReadAheadSlot& slot, char*& exchanged, char* buffer, std::size_t size) {
    long result = slot.got;
    if (slot.got > 0) {
        const auto left = static_cast<std::size_t>(slot.got) - slot.offset;
        if (buffer == nullptr && slot.offset == 0) {
            std::swap(exchanged, slot.block);
            ahead.handed = slot.attached;
        } else {
            if (buffer == nullptr) buffer = exchanged + TEXT_IN_HEADROOM;
            const std::size_t count = std::min(size, left);
            std::memcpy(buffer, slot.block + TEXT_IN_HEADROOM + slot.offset, count);
            result = static_cast<long>(count);
            slot.offset += count;
            if (slot.offset < static_cast<std::size_t>(slot.got)) return result;  // more of it next time
        }
    }
    const bool more = slot.got > 0;  // read before the slot is given up
    ++ahead.taken;
    slot.state.store(ReadAheadState::empty, std::memory_order_release);
    if (more) ahead.wanted(ahead.context);
    return result;
}

// `read` (buffer and size) or `exchange` (buffer null, `exchanged` the stream's buffer).
long read_ahead_take(ReadAhead& ahead, char*& exchanged, char* buffer, std::size_t size) {
    ahead.handed = nullptr;
    for (;;) {
        ReadAheadSlot& slot = ahead.slots[ahead.taken % READ_AHEAD_BLOCKS];
        const ReadAheadState state = slot.state.load(std::memory_order_acquire);
        if (state == ReadAheadState::full) return take_block(ahead, slot, exchanged, buffer, size);
        std::uint32_t claimed = ahead.taken;
        // Nothing read ahead: the read is done here, unless the second thread claims it first.
        if (ahead.claimed.compare_exchange_strong(claimed, ahead.taken + READER_READS, std::memory_order_acquire)) {
            if (buffer == nullptr) buffer = exchanged + TEXT_IN_HEADROOM;
            const long got = ahead.file.read(ahead.file.context, buffer, size);
            if (got <= 0) ahead.ended.store(true, std::memory_order_relaxed);
            ++ahead.taken;
            ahead.claimed.store(ahead.taken, std::memory_order_release);
            if (got > 0) ahead.wanted(ahead.context);
            return got;
        }
        // The second thread is reading it.
        wait_while_equal(slot.state, state, *ahead.waker);
    }
}

long read_ahead_read(void* context, char* buffer, std::size_t size) {
    char* unused = nullptr;
    return read_ahead_take(*static_cast<ReadAhead*>(context), unused, buffer, size);
}

long read_ahead_exchange(void* context, char*& buffer) {
    return read_ahead_take(*static_cast<ReadAhead*>(context), buffer, nullptr, TEXT_IN_BLOCK);
}

}  // namespace

void read_ahead_init(ReadAhead& ahead, ByteSource file, Waker& waker, void (*wanted)(void*), void* context) {
    ahead.file = file;
    ahead.claimed.store(0, std::memory_order_relaxed);
    ahead.ended.store(false, std::memory_order_relaxed);
    ahead.taken = 0;
    ahead.waker = &waker;
    ahead.wanted = wanted;
    ahead.read_done = nullptr;
    ahead.context = context;
    ahead.handed = nullptr;
    for (std::uint32_t i = 0; i < READ_AHEAD_BLOCKS; ++i) {
        ReadAheadSlot& slot = ahead.slots[i];
        slot.state.store(ReadAheadState::empty, std::memory_order_relaxed);
        slot.got = 0;
        slot.offset = 0;
        slot.attached = nullptr;
        slot.block = ahead.storage[i];
    }
    // Loads past a block's end see defined bytes, in whichever stream buffer it ends up.
    std::memset(ahead.storage, 0, sizeof ahead.storage);
}

ByteSource read_ahead_source(ReadAhead& ahead) { return ByteSource{read_ahead_read, &ahead, read_ahead_exchange}; }

bool read_ahead_run(ReadAhead& ahead) {
    std::uint32_t block = ahead.claimed.load(std::memory_order_acquire);
    // The reading thread reads one itself, or the data has ended: nothing to read ahead.
    if ((block & READER_READS) != 0 || ahead.ended.load(std::memory_order_relaxed)) return false;
    ReadAheadSlot& slot = ahead.slots[block % READ_AHEAD_BLOCKS];
    // Its slot still holds the block READ_AHEAD_BLOCKS before, not yet taken.
    if (slot.state.load(std::memory_order_acquire) != ReadAheadState::empty) return false;
    if (!ahead.claimed.compare_exchange_strong(block, block + 1, std::memory_order_acquire)) return false;
    slot.got = ahead.file.read(ahead.file.context, slot.block + TEXT_IN_HEADROOM, TEXT_IN_BLOCK);
    slot.offset = 0;
    slot.attached = nullptr;
    if (slot.got <= 0) {
        ahead.ended.store(true, std::memory_order_relaxed);
    } else if (ahead.read_done != nullptr) {
        slot.attached = ahead.read_done(ahead.context, slot.block + TEXT_IN_HEADROOM, static_cast<std::size_t>(slot.got));
    }
    slot.state.store(ReadAheadState::full, std::memory_order_release);
    wake_waiters(*ahead.waker);
    return true;
}

}  // namespace cycalc
