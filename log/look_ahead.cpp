// The look-ahead scan. A posted scan's state is the hand-over: the reader sets the scan up and stores
// `posted` (release); the thread that runs it loads `posted` (acquire), converts, and stores `done`
// (release); the reader loads `done` (acquire) before it reads the results. A block's scan goes over
// with the block itself (the read ahead's state), and the reader's state for it is its own.
#include "log/look_ahead.h"

#include <algorithm>
#include <cstring>

#include "log/log_reader.h"
#include "log/digit_values.h"
#include "log/plain_lines.h"
#include "platform/spin_wait.h"

namespace cycalc {

namespace {

// The lines of a scan as the walk gives them, in the given shape (long mode's halves, each marked
// where it cannot be a low half).
template <LineShape SHAPE>
void scan_lines_in(PlainLineScan& scan) {
    // The count in a local: the digit-value stores may alias the struct's fields, which would make
    // the compiler load and store it for every line.
    std::size_t lines = 0;
    const char* const text = scan.text;
    std::uint32_t* const values = scan.values;
    std::uint32_t* const ends = scan.ends;
    for_each_plain_line<SHAPE>(
        text, 0, scan.length, scan.wide,
        [&](std::size_t line, std::size_t length, std::size_t next, const std::uint8_t* values_end) {
            if (lines == LOOK_AHEAD_LINES) return false;
            std::uint32_t value;
            if constexpr (SHAPE == LineShape::halves) {
                if (!convert_half_line_from_digit_values(text + line, length, values_end, value)) return false;
            } else {
                constexpr ScanFormat FORMAT = SHAPE == LineShape::decimal ? ScanFormat::decimal : ScanFormat::hexadecimal;
                if (!convert_plain_line_from_digit_values<FORMAT>(text + line, length, values_end, value)) return false;
            }
            values[lines] = value;
            ends[lines] = static_cast<std::uint32_t>(next);
            ++lines;
            return true;
        },
        [&](const ChunkLines& chunk_lines, std::size_t chunk) {
            if (chunk_lines.count > LOOK_AHEAD_LINES - lines) return ChunkTake::line_by_line;
            for (unsigned i = 0; i < chunk_lines.count; ++i) {
                values[lines + i] = chunk_lines.values[i];
                ends[lines + i] = static_cast<std::uint32_t>(chunk + chunk_lines.nexts[i]);
            }
            lines += chunk_lines.count;
            return ChunkTake::taken;
        });
    scan.lines = lines;
}

}  // namespace

void scan_plain_lines(PlainLineScan& scan) {
    scan.lines = 0;
    if (scan.halves) {
        scan_lines_in<LineShape::halves>(scan);
    } else if (scan.format == ScanFormat::hexadecimal) {
        scan_lines_in<LineShape::hexadecimal>(scan);
    } else {
        scan_lines_in<LineShape::decimal>(scan);
    }
}

void look_ahead_init(LookAhead& look, void (*run)(LookAhead&, void*), void* context, Waker& waker) {
    look.state.store(LookAheadState::idle, std::memory_order_relaxed);
    look.origin = 0;
    look.start_sixteenths = LOOK_AHEAD_HALF;
    look.run = run;
    look.context = context;
    look.waker = &waker;
    look.scan = &look.scans[0];
    look.next_slot = 0;
}

bool look_ahead_run(LookAhead& look) {
    if (look.state.load(std::memory_order_acquire) != LookAheadState::posted) return false;
    scan_plain_lines(*look.scan);
    look.state.store(LookAheadState::done, std::memory_order_release);
    wake_waiters(*look.waker);
    return true;
}

void look_ahead_run_at_once(LookAhead& look, void* /*context*/) { look_ahead_run(look); }

void look_ahead_wait(LookAhead& look) {
    if (look.state.load(std::memory_order_acquire) != LookAheadState::posted) return;
    wait_while_equal(look.state, LookAheadState::posted, *look.waker);
}

void look_ahead_retire(LookAhead& look) {
    look_ahead_wait(look);
    look.state.store(LookAheadState::idle, std::memory_order_relaxed);
}

namespace {

// The scan of `got` bytes at `block` from the first line start past start_sixteenths of them, set up in
// `scan`; false when there is no line start there.
bool set_up_scan(PlainLineScan& scan, const LookAhead& look, const LogReader& reader, const char* block, std::size_t got) {
    const std::size_t middle = got / 16 * look.start_sixteenths;
    const void* feed = std::memchr(block + middle, '\n', got - middle);
    if (feed == nullptr) return false;
    const auto offset = static_cast<std::size_t>(static_cast<const char*>(feed) - block) + 1;
    // At most half a block lies past the middle; a last line cut off here would not be taken anyway.
    const std::size_t length = std::min(got - offset, LOOK_AHEAD_BYTES);
    if (length == 0) return false;
    scan.text = block + offset;
    scan.offset = offset;
    scan.length = length;
    scan.format = reader.long_mode ? ScanFormat::hexadecimal : reader.scan_format;
    scan.halves = reader.long_mode;
    scan.wide = reader.wide_lines;
    return true;
}

}  // namespace

void look_ahead_post(LookAhead& look, const LogReader& reader) {
    look_ahead_retire(look);
    const TextIn& in = *reader.log;
    PlainLineScan& scan = look.scans[0];
    if (!set_up_scan(scan, look, reader, in.buffer + in.pos, in.end - in.pos)) return;
    look.scan = &scan;
    look.origin = in.pos + scan.offset;
    look.state.store(LookAheadState::posted, std::memory_order_release);
    look.run(look, look.context);
}

PlainLineScan* look_ahead_scan_block(LookAhead& look, const LogReader& reader, const char* block, std::size_t got) {
    PlainLineScan& scan = look.scans[look.next_slot];
    if (!set_up_scan(scan, look, reader, block, got)) return nullptr;
    look.next_slot = (look.next_slot + 1) % LOOK_AHEAD_BLOCK_SCANS;
    scan_plain_lines(scan);
    return &scan;
}

void look_ahead_adopt(LookAhead& look, PlainLineScan* scan) {
    look_ahead_retire(look);
    if (scan == nullptr) return;
    look.scan = scan;
    look.origin = TEXT_IN_HEADROOM + scan->offset;
    look.state.store(LookAheadState::done, std::memory_order_relaxed);
}

}  // namespace cycalc
