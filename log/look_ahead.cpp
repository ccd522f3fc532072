// The look-ahead scan. The state is the hand-over: the reader writes the scan and stores `posted`
// (release); the thread that runs it loads `posted` (acquire), converts, and stores `done` (release);
// the reader loads `done` (acquire) before it reads the results.
#include "log/look_ahead.h"

#include <algorithm>
#include <cstring>

#include "log/log_reader.h"
#include "log/digit_values.h"
#include "log/plain_lines.h"
#include "platform/spin_wait.h"

namespace cycalc {

namespace {

// Long mode's lines: each a half, marked where it cannot be a low half.
void scan_halves_in(PlainLineScan& scan) {
    std::size_t lines = 0;
    const char* const text = scan.text;
    std::uint32_t* const values = scan.values;
    std::uint32_t* const ends = scan.ends;
    for_each_plain_line(
        text, 0, scan.length, ScanFormat::hexadecimal,
        [&](std::size_t line, std::size_t length, std::size_t next, const std::uint8_t* values_end) {
            std::uint32_t half;
            if (lines == LOOK_AHEAD_LINES || !convert_half_line_from_digit_values(text + line, length, values_end, half)) {
                return false;
            }
            values[lines] = half;
            ends[lines] = static_cast<std::uint32_t>(next);
            ++lines;
            return true;
        });
    scan.lines = lines;
}

template <ScanFormat FORMAT>
void scan_lines_in(PlainLineScan& scan) {
    // The count in a local: the digit-value stores may alias the struct's fields, which would make
    // the compiler load and store it for every line.
    std::size_t lines = 0;
    const char* const text = scan.text;
    std::uint32_t* const values = scan.values;
    std::uint32_t* const ends = scan.ends;
    for_each_plain_line(text, 0, scan.length, FORMAT,
                        [&](std::size_t line, std::size_t length, std::size_t next, const std::uint8_t* values_end) {
                            std::uint32_t value;
                            if (lines == LOOK_AHEAD_LINES ||
                                !convert_plain_line_from_digit_values<FORMAT>(text + line, length, values_end, value)) {
                                return false;
                            }
                            values[lines] = value;
                            ends[lines] = static_cast<std::uint32_t>(next);
                            ++lines;
                            return true;
                        });
    scan.lines = lines;
}

}  // namespace

void scan_plain_lines(PlainLineScan& scan) {
    scan.lines = 0;
    if (scan.halves) {
        scan_halves_in(scan);
    } else if (scan.format == ScanFormat::hexadecimal) {
        scan_lines_in<ScanFormat::hexadecimal>(scan);
    } else {
        scan_lines_in<ScanFormat::decimal>(scan);
    }
}

void look_ahead_init(LookAhead& look, void (*run)(LookAhead&, void*), void* context, Waker& waker) {
    look.state.store(LookAheadState::idle, std::memory_order_relaxed);
    look.origin = 0;
    look.start_sixteenths = LOOK_AHEAD_HALF;
    look.run = run;
    look.context = context;
    look.waker = &waker;
}

bool look_ahead_run(LookAhead& look) {
    if (look.state.load(std::memory_order_acquire) != LookAheadState::posted) return false;
    scan_plain_lines(look.scan);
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

void look_ahead_post(LookAhead& look, const TextIn& in, ScanFormat format, bool long_mode) {
    look_ahead_retire(look);
    const std::size_t middle = in.pos + (in.end - in.pos) / 16 * look.start_sixteenths;
    const void* feed = std::memchr(in.buffer + middle, '\n', in.end - middle);
    if (feed == nullptr) return;
    const auto origin = static_cast<std::size_t>(static_cast<const char*>(feed) - in.buffer) + 1;
    // At most half a block lies past the middle; a last line cut off here would not be taken anyway.
    const std::size_t length = std::min(in.end - origin, LOOK_AHEAD_BYTES);
    if (length == 0) return;
    PlainLineScan& scan = look.scan;
    std::memcpy(scan.text, in.buffer + origin, length);
    // The mask loads past the text see defined bytes.
    std::memset(scan.text + length, 0, TEXT_IN_PADDING);
    scan.length = length;
    scan.format = long_mode ? ScanFormat::hexadecimal : format;
    scan.halves = long_mode;
    look.origin = origin;
    look.state.store(LookAheadState::posted, std::memory_order_release);
    look.run(look, look.context);
}

}  // namespace cycalc
