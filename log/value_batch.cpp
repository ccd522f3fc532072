// The batch read: the plain lines of the block converted one after the other, or taken from the
// look-ahead scan where the block's back half has been converted already.
#include "log/value_batch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "log/conversions.h"
#include "log/look_ahead.h"
#include "log/plain_lines.h"
#include "platform/portable.h"
#include "platform/text_in.h"

namespace cycalc {

namespace {

// Every 64-byte load starts before the block's end and may reach up to 63 bytes past it, plus the
// one byte after it that tells whether a CR in the last position is followed by its LF.
static_assert(TEXT_IN_PADDING >= 64, "the 64-byte loads past the block's end must stay within the padding");

// The values of the lines taken, grouped into whole records.
struct BatchBuilder {
    std::uint32_t* values;
    std::size_t capacity;  // even
    ScanFormat format;
    bool long_mode;
    std::size_t count;       // values stored (a value whose high half is missing not counted)
    std::size_t whole;       // values of whole records
    std::size_t lines;       // lines taken since the last whole record
    std::size_t record_end;  // just past the last whole record's last line
    std::uint32_t low;       // long mode: the low half waiting for its high half

    // False when the batch is full.
    CYCALC_ALWAYS_INLINE bool line_taken(std::size_t next) {
        if (++lines == (long_mode ? 4u : 2u)) {
            lines = 0;
            whole = count;
            record_end = next;
            if (whole == capacity) return false;
        }
        return true;
    }

    // A line converted here; false when it is no plain line of its place, or the batch is full.
    CYCALC_ALWAYS_INLINE bool convert(const char* text, std::size_t length, std::size_t next) {
        std::uint32_t value;
        if (!long_mode) {
            if (!convert_plain_line(format, text, length, value)) return false;
            values[count++] = value;
        } else if ((lines & 1) == 0) {
            if (!convert_plain_low_half(text, length, low)) return false;
        } else {
            if (!convert_plain_high_half(text, length, value)) return false;
            values[count++] = value << 16 | low;
        }
        return line_taken(next);
    }
};

enum class ScanUse {
    batch_ended,  // the batch is full
    used_up,      // every scanned line from the given one on was taken
    not_here,     // the given line is none of the scanned ones (the scan ended before it)
};

// Hands out the scanned lines from the one that starts at `line` (a line start at or after the
// scan's origin) to `batch`, which is not in long mode. The scan is done; it is left idle unless the
// batch ended among its lines.
ScanUse take_scanned(LookAhead& look, BatchBuilder& batch, std::size_t line, std::size_t& scan_end) {
    const PlainLineScan& scan = look.scan;
    const std::uint32_t* const ends = scan.ends;
    // The scanned line that starts at `line`: the first one, or the one after the line ending there.
    std::size_t index = 0;
    if (line != look.origin) {
        const std::uint32_t* const found = std::lower_bound(ends, ends + scan.lines, line - look.origin);
        if (found == ends + scan.lines || *found != line - look.origin) {
            look.state.store(LookAheadState::idle, std::memory_order_relaxed);
            return ScanUse::not_here;
        }
        index = static_cast<std::size_t>(found - ends) + 1;
    }
    // Every line is a value: as many as fit, at once. (The batch fills up only at a record's end.)
    const std::size_t taken = std::min(scan.lines - index, batch.capacity - batch.count);
    std::memcpy(batch.values + batch.count, scan.values + index, taken * sizeof *scan.values);
    batch.count += taken;
    const std::size_t lines = batch.lines + taken;
    batch.lines = lines % 2;
    if (lines >= 2) {
        batch.whole = batch.count - batch.lines;
        batch.record_end = look.origin + ends[index + taken - 1 - batch.lines];
    }
    if (batch.whole == batch.capacity) return ScanUse::batch_ended;
    look.state.store(LookAheadState::idle, std::memory_order_relaxed);
    scan_end = scan.lines == 0 ? look.origin : look.origin + ends[scan.lines - 1];
    return ScanUse::used_up;
}

}  // namespace

std::size_t read_value_batch(LogReader& reader, std::uint32_t* values, std::size_t capacity) {
    TextIn& in = *reader.log;
    BatchBuilder batch{values, capacity - capacity % 2, reader.scan_format, reader.long_mode, 0, 0, 0, in.pos, 0};
    LookAhead* const look = reader.look_ahead;
    std::size_t from = in.pos;
    for (;;) {
        // Lines converted here, up to the first line of a scan.
        const bool scanning = look != nullptr && look->state.load(std::memory_order_relaxed) != LookAheadState::idle;
        const std::size_t scan_start = scanning ? look->origin : in.end;
        bool reached = false;
        std::size_t line_reached = 0;
        for_each_plain_line(in.buffer, from, in.end, [&](std::size_t line, std::size_t length, std::size_t next) {
            if (line >= scan_start) {
                reached = true;
                line_reached = line;
                return false;
            }
            return batch.convert(in.buffer + line, length, next);
        });
        if (!reached || look == nullptr) break;
        look_ahead_wait(*look);
        const ScanUse use = take_scanned(*look, batch, line_reached, from);
        if (use == ScanUse::batch_ended) break;
        // The lines past the scan (or all of them, when the line reads have moved past its end) are
        // converted here.
        if (use == ScanUse::not_here) from = line_reached;
    }
    in.pos = batch.record_end;
    return batch.whole;
}

}  // namespace cycalc
