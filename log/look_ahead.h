// Plain lines converted ahead of the reader, usually by another thread: the plain lines of the back of
// each block are converted in place while the reader converts the front itself.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "log/digit_values.h"
#include "log/log_format.h"
#include "platform/spin_wait.h"
#include "platform/text_in.h"

namespace cycalc {

inline constexpr std::size_t LOOK_AHEAD_BYTES = TEXT_IN_BLOCK / 2;
inline constexpr unsigned LOOK_AHEAD_HALF = 8;
// Lines per scan: those of typical value lines in half a block; a scan ends early past it.
inline constexpr std::size_t LOOK_AHEAD_LINES = 12288;
// Block scans alive at once: the one the reader uses, and one with each of the blocks read ahead.
inline constexpr unsigned LOOK_AHEAD_BLOCK_SCANS = 3;

// The plain lines of `text` from its start, converted as the batch read converts them: their
// values, and where each ends (just past its LF, counted from the start of `text`). In long mode
// (`halves`) each line is a half as convert_half_line_from_digit_values gives it (NOT_A_LOW_HALF
// marking one that can only be a high half), and the scan ends before a line that is neither.
//   halves "0x00C8\n0x1\n" -> values 0xc8, 0x1 | NOT_A_LOW_HALF

struct PlainLineScan {
    ScanFormat format;
    bool halves;
    bool wide;  // the processor has the wide line path
    // The text, in the buffer it was read into (whose TEXT_IN_PADDING bytes past it are readable),
    // and where it starts in that block.
    const char* text;
    std::size_t offset;
    std::size_t length;  // bytes of text
    std::size_t lines;   // lines converted
    std::uint32_t values[LOOK_AHEAD_LINES];
    std::uint32_t ends[LOOK_AHEAD_LINES];
};

void scan_plain_lines(PlainLineScan& scan);

enum class LookAheadState : int {
    idle,    // no scan, or the one there was is used up
    posted,  // handed to whoever runs it; the reader must not touch `scan`
    done,    // converted: the reader may use `scan`
};

struct LookAhead {
    std::atomic<LookAheadState> state;
    std::size_t origin;  // where `scan.text` starts in the stream's buffer: the start of a line
    // Where in each block the scan starts, in sixteenths of the block read: at the middle
    // (LOOK_AHEAD_HALF) where both threads only convert, later where the other thread has more to do.
    unsigned start_sixteenths;
    // Runs a posted scan: on another thread, which calls look_ahead_run, or at once.
    void (*run)(LookAhead& look, void* context);
    void* context;
    Waker* waker;         // told when a scan is done
    PlainLineScan* scan;  // the one the reader uses: one of `scans`
    // The block scans of look_ahead_scan_block take turns in `scans` (while the reader uses one,
    // those of the blocks read ahead are made in the others); posted scans use the first.
    unsigned next_slot;
    PlainLineScan scans[LOOK_AHEAD_BLOCK_SCANS];
};

void look_ahead_init(LookAhead& look, void (*run)(LookAhead&, void*), void* context, Waker& waker);

// For `run`: look_ahead_run converts a posted scan (false when none is posted) on any thread;
// look_ahead_run_at_once is a `run` that converts it on the spot.
bool look_ahead_run(LookAhead& look);
void look_ahead_run_at_once(LookAhead& look, void* context);

// Before a block is read: the scan of the block before, if any, is waited for and set aside.
void look_ahead_retire(LookAhead& look);

// After a block is read: the back of the block, from the first line start past its middle (or the
// point that start_sixteenths sets), is posted for conversion in place (the reader reads nothing
// more into its buffer before the scan is retired).
struct LogReader;
void look_ahead_post(LookAhead& look, const LogReader& reader);

// The other way, for blocks read ahead: the thread that read the block (`got` bytes at `block`)
// scans its back at once, before it hands the block over, and the reader adopts the scan that came
// with the block it took (none: it converts the whole block itself).
PlainLineScan* look_ahead_scan_block(LookAhead& look, const LogReader& reader, const char* block, std::size_t got);
void look_ahead_adopt(LookAhead& look, PlainLineScan* scan);

// Waits until a posted scan is converted.
void look_ahead_wait(LookAhead& look);

}  // namespace cycalc
