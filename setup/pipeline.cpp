// The pipeline: the one place that knows of threads. The log is read into a small ring of blocks,
// each cut after its last LF (the bytes after it go to the front of the next block), by whichever
// thread is free and holds the turn to read (a helper only from a file; from a regular file the turn
// only hands out the next block, whose read at its offset runs beside the others'), and that thread
// parses the block it read, while the bytes the read copied are in its cache; the calling thread
// takes the parsed blocks in the log's order and hands their records out. A block's bytes and
// values are written by one thread at a time, each handing the block on through an atomic; the
// calling thread pairs long mode's halves in place once the block is its own again. The header,
// the end of the log, a Ctrl-Z, a read error and a line longer than a block go through the exact
// line reads, in order.
#include "setup/pipeline.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <system_error>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "log/block_parse.h"
#include "log/long_mode_pairs.h"
#include "log/value_lines.h"
#include "platform/cpus.h"
#include "platform/portable.h"
#include "platform/progress.h"
#include "platform/stream_copy.h"
#include "setup/kernels.h"

namespace cycalc {

namespace {

// Bytes asked of the file per read, and the room of a block: the carry from the block before
// (less than a line, or the rest of the header's read, at most a stream's buffer) and one read.
constexpr std::size_t BLOCK_READ = std::size_t{1} << 16;
// Value lines a block's parse holds: those of a read of lines of four bytes or more. A block of
// shorter lines is parsed in parts.
constexpr std::size_t BLOCK_VALUES = BLOCK_READ / 4;
constexpr unsigned MAX_THREADS = 4;
constexpr unsigned MAX_SLOTS = 3 * MAX_THREADS;
// Values read through the line reads before they are handed out.
constexpr std::size_t LINE_READ_VALUES = 512;
// A read's destination is placed within this many bytes to match the file's position (read_block).
constexpr std::size_t READ_ALIGNMENT = 64;
// Rounds of a spin before a wait sleeps: a few microseconds (a pause takes some 10 to 40 ns); then
// the processor goes to any other thread that wants it, again and again for up to YIELD_TIME, before
// the thread sleeps.
constexpr int SPIN_ROUNDS = 128;
constexpr std::chrono::microseconds YIELD_TIME{50};
constexpr std::uint64_t NO_END_BLOCK = ~std::uint64_t{0};
// Where the join of a block read at offsets stands, in the low bits of `Slot::join`: its reader is
// reading; its reader read it before the block before it was whole and left the join to whoever
// makes that one whole; that one was whole first, and the reader joins.
constexpr std::uint64_t JOIN_READING = 0;
constexpr std::uint64_t JOIN_LEFT = 1;
constexpr std::uint64_t JOIN_BY_READER = 2;

// How a block's reads ended the blocks: not at all, at the data's end, with a read error, at a
// Ctrl-Z, or with the file going on (a line longer than a block; from a file read at offsets, also a
// read that came short).
enum class ReadEnd { none, end, error, ctrl_z, long_line };

enum SlotState : int {
    slot_free,     // the thread with the turn to read may read into it
    slot_parsing,  // read, and being parsed by the thread that read it (or took it)
    slot_parsed,   // the lines' values are ready for the calling thread
    slot_joined,   // from a file read at offsets: whole, for whichever thread is free to parse it
};

struct Slot {
    std::atomic<int> state;
    // From a file read at offsets: the block's sequence plus one once its bytes are whole, so that
    // the next block may take its carry; and the block's sequence times four plus where the join of
    // its carry stands (JOIN_*), which says who joins it.
    std::atomic<std::uint64_t> settled;
    std::atomic<std::uint64_t> join;
    std::size_t size;          // bytes of whole lines
    std::size_t filled;        // bytes read; those after `size` start the next block
    std::size_t parsed_to;     // where the parse stopped: `size`, or a line start
    std::uint64_t read_bytes;  // bytes the file gave for this block, counted when handed out
    // From a file read at offsets: the block's sequence, its own read's bytes (those after the carry;
    // a Ctrl-Z cuts them short), where the bytes after their last LF start, how the read ended, and
    // where the file goes on.
    std::uint64_t sequence;
    const char* own;
    std::size_t own_count;
    std::size_t own_tail;
    ReadEnd end;
    std::uint64_t resume_offset;
    ParsedLines lines;
    char* data;  // the block's first byte, within `bytes`
    std::unique_ptr<char[]> bytes;
    std::unique_ptr<std::uint32_t[]> values;
    std::unique_ptr<std::uint32_t[]> starts;
};

// What the line reads take over when blocks end: the bytes after the last whole line, then how the
// file's data ended (or the file itself, after a line longer than a block).
struct LineReadSource {
    const char* tail;
    std::size_t left;
    ReadEnd how;
    ByteSource file;
    Progress* progress;
    bool at_offsets;  // the file goes on from `offset`, read at offsets
    std::uint64_t offset;
};

long line_read_source_read(void* context, char* buffer, std::size_t size) {
    auto& source = *static_cast<LineReadSource*>(context);
    if (source.left != 0) {
        const std::size_t take = std::min(size, source.left);
        std::memcpy(buffer, source.tail, take);
        source.tail += take;
        source.left -= take;
        return static_cast<long>(take);
    }
    if (source.how == ReadEnd::error) return -1;
    if (source.how != ReadEnd::long_line) return 0;
    const long got = source.at_offsets ? source.file.read_at(source.file.context, buffer, size, source.offset)
                                       : source.file.read(source.file.context, buffer, size);
    if (got > 0) source.offset += static_cast<std::uint64_t>(got);
    if (got > 0 && source.progress != nullptr)
        progress_advance(*source.progress, static_cast<std::uint64_t>(got), progress_clock_ns());
    return got;
}

}  // namespace

struct PipelineWork {
    LogReader* reader;
    TextIn* log;
    ByteSource file;
    Progress* progress;
    ParseBlockLines parse;
    PairBlockHalves pair_halves;
    std::size_t read_size;        // bytes asked per read
    std::size_t block_bytes;      // room of a block: a stream's buffer and a read
    std::uint64_t file_position;  // bytes the file has given (as far as its place within 64 bytes goes)
    // A regular file with threads to share the reads is read at offsets: each block's own read is
    // `read_size` bytes from `first_offset` on, so two threads may read at once. `end_block` is the
    // sequence of the block with which the data ended (NO_END_BLOCK until then).
    bool at_offsets;
    std::uint64_t first_offset;
    std::atomic<std::uint64_t> end_block;

    Slot slots[MAX_SLOTS];
    std::uint64_t next_read;                // sequence of the next block to read
    std::atomic<std::uint64_t> next_apply;  // sequence of the next block to hand out (the calling thread's)
    const char* first_bytes;                // what the header's read left over, for the first block
    std::size_t first_count;

    // The values being handed out: a block's, or the line reads'.
    Slot* applying;
    const std::uint32_t* values;
    std::size_t value_count;
    std::size_t value_pos;
    PendingLowLine pending_low;
    LineReadSource line_source;
    std::uint32_t line_values[LINE_READ_VALUES];
    std::uint32_t pair[2];
    std::uint32_t pending_state_value;
    unsigned first_values_needed;  // the first record: its state names the first run, its cycles count nowhere
    unsigned slot_count;
    ScanFormat format;
    ReadEnd read_end;
    bool may_wait;  // a read may wait for a writer: every record read is handed out before the next read
    bool long_mode;
    bool reading_done;
    bool pending_state;  // a state ID whose cycle count is still to come
    bool line_reads;     // the blocks are done: the rest through the line reads
    bool ended;

    std::atomic<bool> stopping;
    // The turn to read: whoever holds it owns everything a read in order changes (next_read, the
    // carry, the file's position, the end of the data); from a file read at offsets, only next_read
    // (which block is read next). A thread that found the turn taken and has nothing else to do sets
    // `turn_wanted`, and the holder announces when it gives the turn back.
    std::atomic<bool> reading;
    std::atomic<bool> turn_wanted;
    std::atomic<int> sleepers;
    std::atomic<std::uint32_t> signal;  // moves on a helper's parsed block, a freed slot, a turn given back
    std::mutex mutex;                   // for the sleepers only
    std::condition_variable changed;
    std::vector<std::thread> helpers;
    // Each helper's own values, where it parses into values of its own (parse_slot_for_caller; never
    // in long mode).
    std::unique_ptr<std::uint32_t[]> helper_values[MAX_THREADS];
};

namespace {

// A sleeper counts itself before it looks at the signal, and the announcer moves the signal before
// it looks at the sleepers: one of the two sees the other, so no wake-up is lost. (A condition
// variable, not the atomic's own wait: MinGW's runtime lost wake-ups of that one.)
void announce(PipelineWork& work) {
    work.signal.fetch_add(1, std::memory_order_seq_cst);
    if (work.sleepers.load(std::memory_order_seq_cst) != 0) {
        const std::lock_guard<std::mutex> lock(work.mutex);
        work.changed.notify_all();
    }
}

// Waits until the signal moves on from `seen`: a short spin, yields, then asleep. A read of a block
// in order holds the turn throughout, and a block's parse takes longer still: both outlast the spin.
// The yields bridge such waits without the cost of a sleep and a wake-up on both threads (a system
// call each, and under a hypervisor an interrupt between processors), and on a processor that
// another thread needs (the other thread of this pass on one core, or another program's) they let
// it run at once.
void wait_for_signal(PipelineWork& work, std::uint32_t seen) {
    for (int round = 0; round < SPIN_ROUNDS; ++round) {
        if (work.signal.load(std::memory_order_acquire) != seen) return;
        spin_pause();
    }
    const auto yield_until = std::chrono::steady_clock::now() + YIELD_TIME;
    do {
        std::this_thread::yield();
        if (work.signal.load(std::memory_order_acquire) != seen) return;
    } while (std::chrono::steady_clock::now() < yield_until);
    std::unique_lock<std::mutex> lock(work.mutex);
    work.sleepers.fetch_add(1, std::memory_order_seq_cst);
    while (work.signal.load(std::memory_order_seq_cst) == seen) work.changed.wait(lock);
    work.sleepers.fetch_sub(1, std::memory_order_seq_cst);
}

void parse_slot(PipelineWork& work, Slot& slot, std::size_t from) {
    slot.lines.count = 0;
    slot.parsed_to = work.parse(slot.data, from, slot.size, work.format, work.long_mode, slot.lines);
}

// A helper's parse of a block for the calling thread, where that pays (copy_values_past_caches_pays).
// The calling thread read the slot's values last, so its core holds their cache lines: a store into
// one must first take the line from there, and a helper's parse would wait for that line after line.
// The helper parses into its own buffer, which stays in its cache, and copies the values past the
// caches, stores that take no line; the calling thread then reads them in order from memory, ahead
// of its need. (Not in long mode, whose calling thread pairs the halves in place from the block's
// bytes and the lines' starts: there the copy costs more than it saves.)
void parse_slot_for_caller(PipelineWork& work, Slot& slot, ParsedLines& own) {
    own.count = 0;
    slot.parsed_to = work.parse(slot.data, 0, slot.size, work.format, work.long_mode, own);
    copy_values_past_caches(slot.values.get(), own.values, own.count);
    slot.lines.count = own.count;
}

Slot& slot_of(PipelineWork& work, std::uint64_t sequence) { return work.slots[sequence % work.slot_count]; }

// Parses a whole block (into `own` for a helper that has values of its own, else in place) and
// hands it to the calling thread.
void parse_and_publish(PipelineWork& work, Slot& slot, ParsedLines* own) {
    if (own != nullptr) {
        parse_slot_for_caller(work, slot, *own);
    } else {
        parse_slot(work, slot, 0);
    }
    slot.state.store(slot_parsed, std::memory_order_release);
}

// A block after the one that ended the data: parsed as empty, and never handed out.
void publish_after_end(Slot& slot) {
    slot.lines.count = 0;
    slot.parsed_to = 0;
    slot.state.store(slot_parsed, std::memory_order_release);
}

// Where the last LF before `end` lies, plus one; 0 when there is none.
std::size_t after_last_line_feed(const char* bytes, std::size_t end) {
    while (end != 0 && bytes[end - 1] != '\n') --end;
    return end;
}

// Reads the next block: the carry of the block before (or what the header's read left), then
// reads until the new bytes hold an LF, the block is full, or the data ends.
//
// The block starts up to 63 bytes into its buffer, so that each read's destination lies as far into
// a 64-byte line as the file's position lies into a page: the kernel's copy from the page cache then
// runs at full speed. (A destination a few bytes past the source's place in its page makes the
// copy several times slower on some processors: 2.3 against 9.3 GB/s for a lead of one byte.)
Slot& read_block(PipelineWork& work) {
    Slot& slot = slot_of(work, work.next_read);
    const char* carried = nullptr;
    std::size_t carry = 0;
    const bool first = work.first_bytes != nullptr;  // the header's leftovers are not scanned yet
    if (first) {
        carried = work.first_bytes;
        carry = work.first_count;
        work.first_bytes = nullptr;
    } else if (work.next_read != 0) {
        const Slot& before = slot_of(work, work.next_read - 1);
        carried = before.data + before.size;
        carry = before.filled - before.size;
    }
    const auto buffer_at = reinterpret_cast<std::uintptr_t>(slot.bytes.get());
    const std::size_t lead = static_cast<std::size_t>(work.file_position - buffer_at - carry) % READ_ALIGNMENT;
    char* const bytes = slot.bytes.get() + lead;
    if (carry != 0) std::memmove(bytes, carried, carry);  // the same slot when there is one
    slot.data = bytes;
    std::size_t filled = carry;
    std::size_t scan_from = first ? 0 : carry;
    std::uint64_t read_bytes = 0;
    ReadEnd end = ReadEnd::none;
    for (;;) {
        if (const void* ctrl_z = std::memchr(bytes + scan_from, '\x1a', filled - scan_from)) {
            // The data ends here, for good.
            filled = static_cast<std::size_t>(static_cast<const char*>(ctrl_z) - bytes);
            end = ReadEnd::ctrl_z;
            break;
        }
        if (std::memchr(bytes + scan_from, '\n', filled - scan_from) != nullptr) break;
        if (filled == work.block_bytes) {
            end = ReadEnd::long_line;
            break;
        }
        const long got = work.file.read(work.file.context, bytes + filled, std::min(work.read_size, work.block_bytes - filled));
        if (got <= 0) {
            end = got == 0 ? ReadEnd::end : ReadEnd::error;
            break;
        }
        read_bytes += static_cast<std::uint64_t>(got);
        work.file_position += static_cast<std::uint64_t>(got);
        scan_from = filled;
        filled += static_cast<std::size_t>(got);
    }
    // Loads past the block's end see defined bytes (only the pages a block fills are touched).
    std::memset(bytes + filled, 0, BLOCK_PADDING);
    slot.size = after_last_line_feed(bytes, filled);
    slot.filled = filled;
    slot.read_bytes = read_bytes;
    ++work.next_read;
    if (end != ReadEnd::none) {
        work.reading_done = true;
        work.read_end = end;
    }
    slot.state.store(slot_parsing, std::memory_order_release);
    return slot;
}

// A file read at offsets: each block's own read is `read_size` bytes at its own offset, so that
// threads read at once; the bytes after the last LF of the block before (the header's leftovers
// for the first block) are then put in front of its own, once that block is whole.
//
//   block k-1: [carry][own bytes ... LF | tail]      block k: [tail][own bytes ... LF | tail']
//
// Whoever comes second joins block k: its reader, when block k-1 is whole by then; else whoever
// makes block k-1 whole, so no thread waits for another's read. A block that comes back short,
// holds no LF, meets a Ctrl-Z or a read error ends the blocks: the line reads take over after its
// last whole line, from the file at `resume_offset` when it goes on; blocks after it are never
// handed out. The slot of block k-1 is read into again only once block k is handed out (may_read),
// so its tail stays.

// Reads block `slot.sequence`'s own bytes and finds where they end.
void read_own_bytes(PipelineWork& work, Slot& slot) {
    const std::uint64_t sequence = slot.sequence;
    const std::uint64_t offset = work.first_offset + sequence * work.read_size;
    // The own read lands after room for a carry, as far into a 64-byte line as the offset lies.
    char* const room_end = slot.bytes.get() + TEXT_IN_BUFFER;
    const auto lead = static_cast<std::size_t>((offset - reinterpret_cast<std::uintptr_t>(room_end)) % READ_ALIGNMENT);
    char* const own = room_end + lead;
    const long got = work.file.read_at(work.file.context, own, work.read_size, offset);
    std::size_t own_count = got > 0 ? static_cast<std::size_t>(got) : 0;
    ReadEnd end = ReadEnd::none;
    if (got < 0) {
        end = ReadEnd::error;
    } else if (const void* ctrl_z = std::memchr(own, '\x1a', own_count)) {
        own_count = static_cast<std::size_t>(static_cast<const char*>(ctrl_z) - own);
        end = ReadEnd::ctrl_z;
    }
    const std::size_t own_tail = after_last_line_feed(own, own_count);
    if (end == ReadEnd::none && (own_count < work.read_size || own_tail == 0)) end = ReadEnd::long_line;
    slot.own = own;
    slot.own_count = own_count;
    slot.own_tail = own_tail;
    slot.end = end;
    slot.resume_offset = offset + (got > 0 ? static_cast<std::uint64_t>(got) : 0);
    slot.read_bytes = got > 0 ? static_cast<std::uint64_t>(got) : 0;
}

// After the read: whether the reader joins the block itself, or leaves that to whoever makes the
// block before it whole (join_left_blocks), which has not happened yet.
bool reader_joins(PipelineWork& work, Slot& slot) {
    const std::uint64_t sequence = slot.sequence;
    if (sequence == 0 || slot_of(work, sequence - 1).settled.load(std::memory_order_seq_cst) == sequence) return true;
    std::uint64_t reading = sequence * 4 + JOIN_READING;
    return !slot.join.compare_exchange_strong(reading, sequence * 4 + JOIN_LEFT, std::memory_order_seq_cst);
}

// Puts the carry in front of the block's own bytes and makes the block whole; returns false when the
// data ended in an earlier block, so that this one is never handed out.
bool join_block(PipelineWork& work, Slot& slot) {
    const std::uint64_t sequence = slot.sequence;
    const char* carried = nullptr;
    std::size_t carry = 0;
    std::size_t own_count = slot.own_count;
    ReadEnd end = slot.end;
    if (sequence == 0) {
        // The header's leftovers were never scanned for a Ctrl-Z.
        carried = work.first_bytes;
        carry = work.first_count;
        if (const void* ctrl_z = std::memchr(carried, '\x1a', carry)) {
            carry = static_cast<std::size_t>(static_cast<const char*>(ctrl_z) - carried);
            own_count = 0;
            end = ReadEnd::ctrl_z;
        }
    } else {
        // The block that ended the data stored `end_block` before it was whole, and this block is
        // joined only after the one before it is whole.
        if (work.end_block.load(std::memory_order_acquire) < sequence) {
            slot.end = ReadEnd::none;
            slot.size = slot.filled = 0;
            slot.settled.store(sequence + 1, std::memory_order_seq_cst);
            return false;
        }
        const Slot& before = slot_of(work, sequence - 1);
        carried = before.data + before.size;
        carry = before.filled - before.size;
    }
    char* const data = const_cast<char*>(slot.own) - carry;
    if (carry != 0) std::memcpy(data, carried, carry);
    slot.data = data;
    slot.filled = carry + own_count;
    slot.size = own_count != 0 && slot.own_tail != 0 ? carry + slot.own_tail : after_last_line_feed(data, carry);
    slot.end = end;
    // Loads past the block's end see defined bytes; the next block's carry lies before them.
    std::memset(data + slot.filled, 0, BLOCK_PADDING);
    if (end != ReadEnd::none) work.end_block.store(sequence, std::memory_order_release);
    slot.settled.store(sequence + 1, std::memory_order_seq_cst);
    return true;
}

// After block `sequence` is whole: joins the blocks after it whose readers left them, one after the
// other, for whichever thread is free to parse them; or tells the next block's reader to join its
// block itself.
void join_left_blocks(PipelineWork& work, std::uint64_t sequence) {
    for (;;) {
        const std::uint64_t next = sequence + 1;
        Slot& slot = slot_of(work, next);
        std::uint64_t reading = next * 4 + JOIN_READING;
        // Still being read: its reader joins it.
        if (slot.join.compare_exchange_strong(reading, next * 4 + JOIN_BY_READER, std::memory_order_seq_cst)) return;
        // Not claimed yet (the slot holds an older block): its reader will find this one whole.
        if (reading != next * 4 + JOIN_LEFT) return;
        if (join_block(work, slot)) {
            slot.state.store(slot_joined, std::memory_order_release);
        } else {
            publish_after_end(slot);
        }
        announce(work);
        sequence = next;
    }
}

bool may_read(PipelineWork& work) {
    if (work.reading_done) return false;
    // Acquire: the block before a slot's last block took its carry before that block was handed out.
    const std::uint64_t next_apply = work.next_apply.load(std::memory_order_acquire);
    if (work.may_wait) return work.next_read == next_apply;  // nothing read is left unapplied
    if (work.at_offsets) {
        // One slot fewer: a block's slot is read into again only after the block after it, which
        // takes its tail, is handed out.
        return work.end_block.load(std::memory_order_acquire) == NO_END_BLOCK &&
               work.next_read - next_apply < work.slot_count - 1 &&
               slot_of(work, work.next_read).state.load(std::memory_order_acquire) == slot_free;
    }
    return work.next_read - next_apply < work.slot_count &&
           slot_of(work, work.next_read).state.load(std::memory_order_acquire) == slot_free;
}

bool take_reading_turn(PipelineWork& work) { return !work.reading.exchange(true, std::memory_order_seq_cst); }

// Gives the turn back; announces when another thread waits for the turn.
void give_reading_turn(PipelineWork& work) {
    work.reading.store(false, std::memory_order_seq_cst);
    if (work.turn_wanted.exchange(false, std::memory_order_seq_cst)) announce(work);
}

// After finding the turn taken: asks the holder to announce when it gives the turn back, and takes
// the turn itself if that already happened.
bool want_reading_turn(PipelineWork& work) {
    work.turn_wanted.store(true, std::memory_order_seq_cst);
    return take_reading_turn(work);
}

// With the turn to read held: reads the next block when there is room, gives the turn back, and
// parses the block it read (its cache holds the bytes the read copied): into `own` for a helper
// that has a buffer of its own, else in place. From a file read at offsets the turn is given back
// before the read, and a block read before the one before it is whole is left to be joined by
// that one's thread (join_left_blocks). Returns whether it read one; `blocks_done` tells, as seen
// under the turn, that nothing more will be read in order and every block read has been handed out.
bool read_and_parse_next(PipelineWork& work, bool& blocks_done, ParsedLines* own = nullptr) {
    if (work.at_offsets) {
        // Only the block's claim is made under the turn; its read is not.
        Slot* slot = nullptr;
        if (may_read(work)) {
            slot = &slot_of(work, work.next_read);
            slot->sequence = work.next_read++;
            slot->state.store(slot_parsing, std::memory_order_relaxed);
            slot->join.store(slot->sequence * 4 + JOIN_READING, std::memory_order_seq_cst);
        }
        blocks_done = false;  // seen by the calling thread from `end_block`
        give_reading_turn(work);
        if (slot == nullptr) return false;
        read_own_bytes(work, *slot);
        if (!reader_joins(work, *slot)) return true;
        const bool handed_out = join_block(work, *slot);
        join_left_blocks(work, slot->sequence);
        if (handed_out) {
            parse_and_publish(work, *slot, own);
        } else {
            publish_after_end(*slot);
        }
        return true;
    }
    Slot* const slot = may_read(work) ? &read_block(work) : nullptr;
    blocks_done = slot == nullptr && work.next_apply.load(std::memory_order_relaxed) == work.next_read;
    give_reading_turn(work);
    if (slot == nullptr) return false;
    parse_and_publish(work, *slot, own);
    return true;
}

// From a file read at offsets: parses the oldest block that was joined by a thread other than its
// reader and that nobody parses yet. Returns whether it found one.
bool parse_joined_block(PipelineWork& work, ParsedLines* own) {
    const std::uint64_t next_apply = work.next_apply.load(std::memory_order_relaxed);
    for (std::uint64_t sequence = next_apply; sequence != next_apply + work.slot_count; ++sequence) {
        Slot& slot = slot_of(work, sequence);
        int joined = slot_joined;
        if (slot.state.load(std::memory_order_relaxed) != slot_joined ||
            !slot.state.compare_exchange_strong(joined, slot_parsing, std::memory_order_acquire))
            continue;
        parse_and_publish(work, slot, own);
        return true;
    }
    return false;
}

// A helper parses a block that another thread joined, or reads the next block of a file (never of
// a source whose read may wait for a writer) and parses it, while there is room in the ring; else
// it waits for the turn, for room or for a block to parse.
void helper_thread(PipelineWork& work, unsigned index) {
    ParsedLines own{work.helper_values[index].get(), nullptr, BLOCK_VALUES, 0};
    ParsedLines* const parse_into = own.values != nullptr ? &own : nullptr;
    for (;;) {
        const std::uint32_t seen = work.signal.load(std::memory_order_acquire);
        if (work.stopping.load(std::memory_order_acquire)) return;
        bool blocks_done;
        if ((work.at_offsets && parse_joined_block(work, parse_into)) ||
            (!work.may_wait && (take_reading_turn(work) || want_reading_turn(work)) &&
             read_and_parse_next(work, blocks_done, parse_into))) {
            announce(work);
            continue;
        }
        wait_for_signal(work, seen);
    }
}

// Runs on the calling thread only, so the progress line (which a second log's pipeline on this
// thread may share) is never touched by a helper that read the block.
void hand_out_block(PipelineWork& work, Slot& slot) {
    // Counted once, though a block of short lines is handed out in parts.
    if (work.progress != nullptr && slot.read_bytes > 0) progress_advance(*work.progress, slot.read_bytes, progress_clock_ns());
    slot.read_bytes = 0;
    std::size_t count = slot.lines.count;
    if (work.long_mode) count = work.pair_halves(slot.data, slot.values.get(), slot.starts.get(), count, work.pending_low);
    work.applying = &slot;
    work.values = slot.values.get();
    work.value_count = count;
    work.value_pos = 0;
}

// The rest of the log through the line reads, from the bytes after the last whole line of the last
// block handed out on.
void start_line_reads(PipelineWork& work) {
    work.line_reads = true;
    if (work.at_offsets) {
        // Called once the block that ended the data is handed out; a helper may still hold the turn.
        const Slot& last = slot_of(work, work.next_apply.load(std::memory_order_relaxed) - 1);
        work.line_source = LineReadSource{
            last.data + last.size, last.filled - last.size, last.end, work.file, work.progress, true, last.resume_offset};
    } else {
        if (work.next_read == 0) return;  // no block was read: the stream reads on as it is
        const Slot& last = slot_of(work, work.next_read - 1);
        work.line_source =
            LineReadSource{last.data + last.size, last.filled - last.size, work.read_end, work.file, work.progress, false, 0};
    }
    const bool may_wait = work.may_wait;
    text_in_init(*work.log, ByteSource{line_read_source_read, &work.line_source});
    work.log->source_may_wait = may_wait;
}

// One value through the line reads; false when a line read fails (the log's end, or a read error).
bool read_line_value(PipelineWork& work, std::uint32_t& value) {
    TextIn& log = *work.log;
    char line[VALUE_READ_LIMIT];
    const long count = text_in_read_line(log, line, VALUE_READ_LIMIT);
    if (count < 0) return false;
    if (!work.long_mode) {
        value = convert_value_line(work.format, line, static_cast<std::size_t>(count));
        return true;
    }
    if (!work.pending_low.present) {
        std::memcpy(work.pending_low.line, line, static_cast<std::size_t>(count) + 1);
        work.pending_low.length = static_cast<std::size_t>(count);
        work.pending_low.present = true;
        return read_line_value(work, value);
    }
    // The low line is dropped when the high line's read fails.
    work.pending_low.present = false;
    value = convert_joined_lines(work.pending_low.line, work.pending_low.length, line, static_cast<std::size_t>(count));
    return true;
}

bool hand_out_line_values(PipelineWork& work) {
    if (work.ended) return false;
    // From a source that may wait, each value goes out as soon as it is read, so that a record is
    // applied before the next read.
    const std::size_t most = work.may_wait ? 1 : LINE_READ_VALUES;
    std::size_t count = 0;
    while (count < most && read_line_value(work, work.line_values[count])) ++count;
    if (count < most) {
        work.ended = true;
        work.reader->end_of_input = true;
    }
    work.values = work.line_values;
    work.value_count = count;
    work.value_pos = 0;
    return count != 0;
}

// Makes the next values ready; false when the log has no more.
bool next_values(PipelineWork& work) {
    if (work.applying != nullptr) {
        Slot& slot = *work.applying;
        if (slot.parsed_to < slot.size) {
            // A block of short lines: the rest of it, here.
            parse_slot(work, slot, slot.parsed_to);
            hand_out_block(work, slot);
            return true;
        }
        work.applying = nullptr;
        slot.state.store(slot_free, std::memory_order_release);
        // A helper that waits for room to read ahead may go on.
        if (!work.helpers.empty()) announce(work);
    }
    if (work.line_reads) return hand_out_line_values(work);
    for (;;) {
        const std::uint32_t seen = work.signal.load(std::memory_order_acquire);
        // The slot of the next block holds it once it is read: no older block is left in it, and no
        // later one can come before it is handed out.
        const std::uint64_t next_apply = work.next_apply.load(std::memory_order_relaxed);
        Slot& next = slot_of(work, next_apply);
        const int state = next.state.load(std::memory_order_acquire);
        // From a file read at offsets, the blocks end with the block that ended the data (a block
        // after it, parsed or not, is never handed out); `end_block` is read after the state, so a
        // block after it that is parsed is seen as such.
        if (work.at_offsets && next_apply > work.end_block.load(std::memory_order_acquire)) {
            start_line_reads(work);
            return hand_out_line_values(work);
        }
        if (state == slot_parsed) {
            work.next_apply.store(next_apply + 1, std::memory_order_release);
            hand_out_block(work, next);
            return true;
        }
        // The next block is being parsed by another thread, or is not read yet (or, from a file read
        // at offsets, waits for its join): parse a block another thread joined, read (and parse) the
        // next block to read, or wait.
        if (work.at_offsets && parse_joined_block(work, nullptr)) continue;
        const bool turn = take_reading_turn(work);
        if (turn) {
            bool blocks_done;
            if (read_and_parse_next(work, blocks_done)) continue;
            if (blocks_done) {
                start_line_reads(work);
                return hand_out_line_values(work);
            }
        }
        if (!turn && state == slot_free && want_reading_turn(work)) {
            // The turn came back before its holder could see it wanted: look again.
            give_reading_turn(work);
            continue;
        }
        wait_for_signal(work, seen);
    }
}

// Takes the first record's two values from the values at hand.
void take_first_record(Pipeline& pipeline, PipelineWork& work) {
    while (work.first_values_needed != 0 && work.value_pos < work.value_count) {
        const std::uint32_t value = work.values[work.value_pos++];
        if (--work.first_values_needed == 1) {
            pipeline.current_state = value;
        } else {
            pipeline.has_first_record = true;  // its cycle count is counted nowhere
        }
    }
}

}  // namespace

PassOutcome pipeline_start(Pipeline& pipeline, LogReader& reader, PipelineOptions options) {
    pipeline.reader = &reader;
    pipeline.has_first_record = false;
    pipeline.current_state = 0;
    pipeline_stop(pipeline);
    pipeline.work = new PipelineWork();
    PipelineWork& work = *pipeline.work;
    work.reader = &reader;
    work.log = reader.log;
    work.file = reader.log->source;
    work.progress = reader.log->progress;
    work.may_wait = reader.log->source_may_wait;
    work.parse = pass_kernels(reader).parse_block_lines;
    work.pair_halves = pass_kernels(reader).pair_block_halves;
    work.format = reader.scan_format;
    work.long_mode = reader.long_mode;
    // A block's carry (less than a read) fits in the room before a read at an offset.
    work.read_size = std::min(options.read_size != 0 ? options.read_size : BLOCK_READ, TEXT_IN_BLOCK);
    work.block_bytes = TEXT_IN_BUFFER + work.read_size;
    work.next_read = 0;
    work.next_apply.store(0, std::memory_order_relaxed);
    work.first_bytes = nullptr;
    work.first_count = 0;
    work.reading_done = false;
    work.read_end = ReadEnd::none;
    work.applying = nullptr;
    work.values = nullptr;
    work.value_count = work.value_pos = 0;
    work.first_values_needed = 2;
    work.pending_state = false;
    work.pending_state_value = 0;
    work.pending_low.present = false;
    work.line_reads = !reader.plain_lines_fast;
    work.ended = false;
    work.signal.store(0, std::memory_order_relaxed);
    work.sleepers.store(0, std::memory_order_relaxed);
    work.stopping.store(false, std::memory_order_relaxed);
    work.reading.store(false, std::memory_order_relaxed);
    work.turn_wanted.store(false, std::memory_order_relaxed);
    work.at_offsets = false;
    work.first_offset = 0;
    work.end_block.store(NO_END_BLOCK, std::memory_order_relaxed);

    if (skip_log_header(reader)) return pipeline.outcome = PassOutcome::log_at_end;
    pipeline.outcome = PassOutcome::complete;
    TextIn& log = *reader.log;
    // What the header's read found of the data's end stays with the line reads.
    if (log.at_end || log.error) work.line_reads = true;
    if (!work.line_reads) {
        work.first_bytes = log.buffer + log.pos;
        work.first_count = log.end - log.pos;
        // The stream's reads so far were whole blocks of a multiple of 64 bytes but for the last.
        work.file_position = log.end - TEXT_IN_HEADROOM;
        // From a source whose read may wait, each block is read only once the one before is handed
        // out, and parsed by its reader: a helper would have nothing to do.
        const unsigned threads =
            work.may_wait ? 1 : std::min(options.threads != 0 ? options.threads : usable_cpu_count(), MAX_THREADS);
        work.slot_count = threads <= 1 ? 1 : MAX_SLOTS / MAX_THREADS * threads;
        // With one thread the reads come one after the other anyway.
        work.at_offsets = threads > 1 && work.file.read_at != nullptr && work.file.position != nullptr &&
                          work.file.position(work.file.context, work.first_offset);
        for (unsigned i = 0; i < work.slot_count; ++i) {
            Slot& slot = work.slots[i];
            slot.state.store(slot_free, std::memory_order_relaxed);
            slot.settled.store(0, std::memory_order_relaxed);
            slot.join.store(~std::uint64_t{0}, std::memory_order_relaxed);  // no block's
            slot.size = slot.filled = slot.parsed_to = 0;
            // Loads past a block's end see defined bytes.
            slot.bytes = std::make_unique_for_overwrite<char[]>(READ_ALIGNMENT + work.block_bytes + BLOCK_PADDING);
            slot.data = slot.bytes.get();
            slot.values = std::make_unique_for_overwrite<std::uint32_t[]>(BLOCK_VALUES);
            if (work.long_mode) slot.starts = std::make_unique_for_overwrite<std::uint32_t[]>(BLOCK_VALUES);
            slot.lines = ParsedLines{slot.values.get(), slot.starts.get(), BLOCK_VALUES, 0};
        }
        const bool helpers_own_values = !work.long_mode && (options.helper_values == HelperValues::processor
                                                                ? copy_values_past_caches_pays()
                                                                : options.helper_values == HelperValues::past_caches);
        for (unsigned i = 1; i < threads; ++i) {
            const unsigned index = i - 1;
            if (helpers_own_values) {
                work.helper_values[index] = std::make_unique_for_overwrite<std::uint32_t[]>(BLOCK_VALUES);
            }
            try {
                work.helpers.emplace_back(helper_thread, std::ref(work), index);
            } catch (const std::system_error&) {
                break;  // fewer threads: whoever is free still parses
            }
        }
    }
    while (work.first_values_needed != 0) {
        take_first_record(pipeline, work);
        if (work.first_values_needed != 0 && !next_values(work)) break;
    }
    return PassOutcome::complete;
}

bool pipeline_next(Pipeline& pipeline, RecordStretch& stretch) {
    if (pipeline.outcome != PassOutcome::complete || pipeline.work == nullptr || !pipeline.has_first_record) return false;
    PipelineWork& work = *pipeline.work;
    for (;;) {
        if (work.value_pos < work.value_count) {
            const std::uint32_t* const values = work.values;
            if (work.pending_state) {
                // A record whose state ID came at the end of the values before.
                work.pending_state = false;
                work.pair[0] = work.pending_state_value;
                work.pair[1] = values[work.value_pos++];
                stretch = RecordStretch{pipeline.current_state, work.pair, 2};
                pipeline.current_state = work.pair[0];
                return true;
            }
            const std::size_t count = (work.value_count - work.value_pos) & ~std::size_t{1};
            if (count != 0) {
                stretch = RecordStretch{pipeline.current_state, values + work.value_pos, count};
                work.value_pos += count;
                pipeline.current_state = values[work.value_pos - 2];
                return true;
            }
            work.pending_state = true;
            work.pending_state_value = values[work.value_pos++];
        }
        if (!next_values(work)) return false;
    }
}

void pipeline_stop(Pipeline& pipeline) {
    if (pipeline.work == nullptr) return;
    PipelineWork& work = *pipeline.work;
    work.stopping.store(true, std::memory_order_release);
    announce(work);
    for (std::thread& helper : work.helpers) helper.join();
    // The stream's source goes back to the file: the line reads' source lived here.
    work.log->source = work.file;
    delete pipeline.work;
    pipeline.work = nullptr;
}

Pipeline::~Pipeline() { pipeline_stop(*this); }

}  // namespace cycalc
