// Reading one block ahead. The state is the hand-over: whoever moves it from `empty` (the second
// thread to `reading`, the reading thread to `reader_reads`) owns `block`, `got`, `offset` and
// `ended` until it stores the next state (release); the other side loads that state (acquire)
// before it touches them.
#include "driver/read_ahead.h"

#include <algorithm>
#include <cstring>

namespace cycalc {

namespace {

void change_state(ReadAhead& ahead, ReadAheadState next) {
    ahead.state.store(next, std::memory_order_release);
    wake_waiters(*ahead.waker);
}

long read_ahead_read(void* context, char* buffer, std::size_t size) {
    ReadAhead& ahead = *static_cast<ReadAhead*>(context);
    for (;;) {
        ReadAheadState state = ahead.state.load(std::memory_order_acquire);
        if (state == ReadAheadState::full) {
            long result = ahead.got;
            if (ahead.got > 0) {
                const std::size_t count = std::min(size, static_cast<std::size_t>(ahead.got) - ahead.offset);
                std::memcpy(buffer, ahead.block + ahead.offset, count);
                ahead.offset += count;
                result = static_cast<long>(count);
                if (ahead.offset < static_cast<std::size_t>(ahead.got)) return result;  // more of it next time
            }
            const bool more = !ahead.ended;  // read before the state is given up
            change_state(ahead, ReadAheadState::empty);
            if (more) ahead.wanted(ahead.context);
            return result;
        }
        if (state == ReadAheadState::empty) {
            // Nothing read ahead: the read is done here, unless the second thread starts it first.
            if (ahead.state.compare_exchange_strong(state, ReadAheadState::reader_reads, std::memory_order_acquire)) {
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

}  // namespace

void read_ahead_init(ReadAhead& ahead, ByteSource file, Waker& waker, void (*wanted)(void*), void* context) {
    ahead.file = file;
    ahead.state.store(ReadAheadState::empty, std::memory_order_relaxed);
    ahead.ended = false;
    ahead.got = 0;
    ahead.offset = 0;
    ahead.waker = &waker;
    ahead.wanted = wanted;
    ahead.context = context;
}

ByteSource read_ahead_source(ReadAhead& ahead) { return ByteSource{read_ahead_read, &ahead}; }

bool read_ahead_run(ReadAhead& ahead) {
    ReadAheadState state = ReadAheadState::empty;
    if (!ahead.state.compare_exchange_strong(state, ReadAheadState::reading, std::memory_order_acquire)) return false;
    if (ahead.ended) {
        change_state(ahead, ReadAheadState::empty);
        return false;
    }
    ahead.got = ahead.file.read(ahead.file.context, ahead.block, TEXT_IN_BLOCK);
    ahead.offset = 0;
    if (ahead.got <= 0) ahead.ended = true;
    change_state(ahead, ReadAheadState::full);
    return true;
}

}  // namespace cycalc
