// Reading a regular file one block ahead on the pass's second thread: the reading thread then copies
// a block that is already in memory instead of waiting for the kernel to copy it from the file.
#pragma once

#include <atomic>
#include <cstddef>

#include "platform/spin_wait.h"
#include "platform/text_in.h"

namespace cycalc {

enum class ReadAheadState : int {
    empty,         // no block held: the next read may be done ahead
    reading,       // the second thread is reading the next block into `block`
    full,          // `block` holds the next block (or the end of the data, or a read error)
    reader_reads,  // the reading thread reads for itself (nothing was read ahead)
};

struct ReadAhead {
    ByteSource file;
    std::atomic<ReadAheadState> state;
    // Set with the read that returned 0 or -1: no read is done ahead after it. Written and read
    // only by the thread that holds the state (reading, reader_reads, or full for the reader).
    bool ended;
    long got;            // what the read into `block` returned
    std::size_t offset;  // bytes of `block` handed out so far by `read`
    Waker* waker;        // told of every change of `state`
    // Tells the second thread that a block may be read ahead now.
    void (*wanted)(void* context);
    // When set, called on the second thread with each block it has read (`got` > 0 bytes at `block`);
    // what it returns goes with the block (the block's look-ahead scan).
    void* (*read_done)(void* context, const char* block, std::size_t got);
    void* context;
    void* attached;  // what read_done gave for the block held
    // What came with the block that the last exchange handed over whole; null after any other read.
    // The reading thread's.
    void* handed;
    // The buffer read into (at TEXT_IN_HEADROOM): `storage` at first, then whichever buffer the
    // stream gave for the block it took.
    char* block;
    alignas(64) char storage[TEXT_IN_BUFFER];
};

void read_ahead_init(ReadAhead& ahead, ByteSource file, Waker& waker, void (*wanted)(void*), void* context);

// The source the reading thread's stream reads from instead of `file`: the same bytes, read errors
// and end of the data, in the same order, each block read ahead where the second thread was there
// first. Its exchange hands a block read ahead over as the stream's buffer, without a copy.
ByteSource read_ahead_source(ReadAhead& ahead);

// On the second thread: reads the next block when none is held. False when there was nothing to do.
bool read_ahead_run(ReadAhead& ahead);

}  // namespace cycalc
