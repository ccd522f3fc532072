// Reading one block ahead. The state is the hand-over: whoever moves it from `empty` (the second
// thread to `reading`, the reading thread to `reader_reads`) owns `block`, `got`, `offset` and
// `ended` until it stores the next state (release); the other side loads that state (acquire)
// before it touches them.
#include "driver/read_ahead.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace cycalc {

namespace {

void change_state(ReadAhead& ahead, ReadAheadState next) {
    ahead.state.store(next, std::memory_order_release);
    wake_waiters(*ahead.waker);
}

// Gives the block held, whole by exchanging buffers (`buffer` null) or copied into `buffer` up to
// `size`, then leaves the state empty once all of it is given. Only in the state `full`.
long take_block(ReadAhead& ahead, char*& exchanged, char* buffer, std::size_t size) {
    long result = ahead.got;
    if (ahead.got > 0) {
        const auto left = static_cast<std::size_t>(ahead.got) - ahead.offset;
        if (buffer == nullptr && ahead.offset == 0) {
            std::swap(exchanged, ahead.block);
            ahead.handed = ahead.attached;
        } else {
            if (buffer == nullptr) buffer = exchanged + TEXT_IN_HEADROOM;
            const std::size_t count = std::min(size, left);
            std::memcpy(buffer, ahead.block + TEXT_IN_HEADROOM + ahead.offset, count);
            result = static_cast<long>(count);
            ahead.offset += count;
            if (ahead.offset < static_cast<std::size_t>(ahead.got)) return result;  // more of it next time
        }
    }
    const bool more = !ahead.ended;  // read before the state is given up
    change_state(ahead, ReadAheadState::empty);
    if (more) ahead.wanted(ahead.context);
    return result;
}

// `read` (buffer and size) or `exchange` (buffer null, `exchanged` the stream's buffer).
long read_ahead_take(ReadAhead& ahead, char*& exchanged, char* buffer, std::size_t size) {
    ahead.handed = nullptr;
    for (;;) {
        ReadAheadState state = ahead.state.load(std::memory_order_acquire);
        if (state == ReadAheadState::full) return take_block(ahead, exchanged, buffer, size);
        if (state == ReadAheadState::empty) {
            // Nothing read ahead: the read is done here, unless the second thread starts it first.
            if (ahead.state.compare_exchange_strong(state, ReadAheadState::reader_reads, std::memory_order_acquire)) {
                if (buffer == nullptr) buffer = exchanged + TEXT_IN_HEADROOM;
                const long got = ahead.file.read(ahead.file.context, buffer, size);
                if (got <= 0) ahead.ended = true;
                change_state(ahead, ReadAheadState::empty);
                if (got > 0) ahead.wanted(ahead.context);
                return got;
            }
            continue;
        }
        wait_while_equal(ahead.state, state, *ahead.waker);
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
    ahead.state.store(ReadAheadState::empty, std::memory_order_relaxed);
    ahead.ended = false;
    ahead.got = 0;
    ahead.offset = 0;
    ahead.waker = &waker;
    ahead.wanted = wanted;
    ahead.read_done = nullptr;
    ahead.context = context;
    ahead.attached = nullptr;
    ahead.handed = nullptr;
    ahead.block = ahead.storage;
    // Loads past a block's end see defined bytes, in whichever stream buffer it ends up.
    std::memset(ahead.storage, 0, sizeof ahead.storage);
}

ByteSource read_ahead_source(ReadAhead& ahead) { return ByteSource{read_ahead_read, &ahead, read_ahead_exchange}; }

bool read_ahead_run(ReadAhead& ahead) {
    ReadAheadState state = ReadAheadState::empty;
    if (!ahead.state.compare_exchange_strong(state, ReadAheadState::reading, std::memory_order_acquire)) return false;
    if (ahead.ended) {
        change_state(ahead, ReadAheadState::empty);
        return false;
    }
    ahead.got = ahead.file.read(ahead.file.context, ahead.block + TEXT_IN_HEADROOM, TEXT_IN_BLOCK);
    ahead.offset = 0;
    ahead.attached = nullptr;
    if (ahead.got <= 0) {
        ahead.ended = true;
    } else if (ahead.read_done != nullptr) {
        ahead.attached = ahead.read_done(ahead.context, ahead.block + TEXT_IN_HEADROOM, static_cast<std::size_t>(ahead.got));
    }
    change_state(ahead, ReadAheadState::full);
    return true;
}

}  // namespace cycalc
