// Reading a regular file up to two blocks ahead on the pass's second thread: the reading thread then
// takes a block that is already in memory instead of waiting for the kernel to copy it from the file.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/spin_wait.h"
#include "platform/text_in.h"

namespace cycalc {

// Blocks read ahead at most: two, so that one thread's slow block does not stall the other.
inline constexpr std::uint32_t READ_AHEAD_BLOCKS = 2;

enum class ReadAheadState : int {
    empty,  // no block held: the next block for this slot may be read ahead
    full,   // `block` holds its block (or the end of the data, or a read error)
};

// Block k of the data (from 0, counting the blocks the reading thread read itself) goes through
// slot k % READ_AHEAD_BLOCKS when it is read ahead.
struct ReadAheadSlot {
    std::atomic<ReadAheadState> state;
    long got;            // what the read into `block` returned
    std::size_t offset;  // bytes of `block` handed out so far by `read`
    void* attached;      // what read_done gave for the block
    // The buffer read into (at TEXT_IN_HEADROOM): one of the storage buffers at first, then
    // whichever buffer the stream gave for a block it took.
    char* block;
};

struct ReadAhead {
    // The count of blocks whose read has been claimed, by either thread; READER_READS is added
    // while the reading thread reads a block itself (no read ahead may start meanwhile). Block k
    // is read only once `claimed` went from k to k + 1, so the reads keep the file's order.
    alignas(64) std::atomic<std::uint32_t> claimed;
    std::uint32_t taken;  // the reading thread's: blocks it has taken
    Waker* waker;         // told of every change of a slot's state
    // Tells the second thread that a block may be read ahead now.
    void (*wanted)(void* context);
    // When set, called on the second thread with each block it has read (`got` > 0 bytes at `block`);
    // what it returns goes with the block (the block's look-ahead scan).
    void* (*read_done)(void* context, const char* block, std::size_t got);
    void* context;
    // What came with the block that the last exchange handed over whole; null after any other read.
    // The reading thread's.
    void* handed;
    ByteSource file;
    ReadAheadSlot slots[READ_AHEAD_BLOCKS];
    // Set with the read that returned 0 or -1, before that block is released: no read is done ahead
    // after it.
    std::atomic<bool> ended;
    alignas(64) char storage[READ_AHEAD_BLOCKS][TEXT_IN_BUFFER];
};

inline constexpr std::uint32_t READER_READS = std::uint32_t{1} << 31;

void read_ahead_init(ReadAhead& ahead, ByteSource file, Waker& waker, void (*wanted)(void*), void* context);

// The source the reading thread's stream reads from instead of `file`: the same bytes, read errors
// and end of the data, in the same order, each block read ahead where the second thread was there
// first. Its exchange hands a block read ahead over as the stream's buffer, without a copy.
ByteSource read_ahead_source(ReadAhead& ahead);

// On the second thread: reads the next block when a slot is free for it. False when there was
// nothing to do.
bool read_ahead_run(ReadAhead& ahead);

}  // namespace cycalc
