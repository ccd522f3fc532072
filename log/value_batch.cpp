// The batch read: the plain lines of the block converted one after the other, or taken from the
// look-ahead scan where the block's back half has been converted already.
#include "log/value_batch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "log/conversions.h"
#include "log/digit_values.h"
#include "log/look_ahead.h"
#include "log/plain_lines.h"
#include "platform/portable.h"
#include "platform/text_in.h"

namespace cycalc {

namespace {

// Every 64-byte load starts before the block's end and may reach up to 63 bytes past it, plus the
// one byte after it that tells whether a CR in the last position is followed by its LF.
static_assert(TEXT_IN_PADDING >= 64, "the 64-byte loads past the block's end must stay within the padding");

// Long mode's values: a low and a high line each, two values to a record.
struct LongBatchBuilder {
    std::uint32_t* values;
    std::size_t capacity;    // even
    std::size_t count;       // values stored (a value whose high half is missing not counted)
    std::size_t whole;       // values of whole records
    std::size_t lines;       // lines taken since the last whole record
    std::size_t record_end;  // just past the last whole record's last line
    std::uint32_t low;       // the low half waiting for its high half

    // A line converted here; false when it is no plain line of its place, or the batch is full.
    // The low line is 0x and four hex digits, the high line one to four after an optional 0x.
    CYCALC_ALWAYS_INLINE bool convert(const char* text, std::size_t length, std::size_t next, const std::uint8_t* values_end) {
        std::uint32_t half;
        return convert_half_line_from_digit_values(text, length, values_end, half) && take(half, next);
    }

    // A line's half as the scan gives it (NOT_A_LOW_HALF set where it can only be a high half);
    // false where it is no half of its place, or the batch is full.
    CYCALC_ALWAYS_INLINE bool take(std::uint32_t half, std::size_t next) {
        if ((lines & 1) == 0) {
            if ((half & NOT_A_LOW_HALF) != 0) return false;
            low = half;
        } else {
            values[count++] = (half & 0xffff) << 16 | low;
        }
        if (++lines == 4) {
            lines = 0;
            whole = count;
            record_end = next;
            if (whole == capacity) return false;
        }
        return true;
    }
};

// The scanned line that starts at `last` (a line start at or after the scan's origin): its index,
// or the count of scanned lines when none does (the scan ended before it).
std::size_t scanned_line_at(const LookAhead& look, std::size_t last) {
    const PlainLineScan& scan = *look.scan;
    if (last == look.origin) return 0;
    const std::uint32_t* const ends = scan.ends;
    const std::uint32_t* const found = std::lower_bound(ends, ends + scan.lines, last - look.origin);
    if (found == ends + scan.lines || *found != last - look.origin) return scan.lines;
    return static_cast<std::size_t>(found - ends) + 1;
}

// Long mode's take from the scan, from the line that starts at `last`, line by line into the
// batch: false when the batch ends, full or at a line that is no half of its place (the scan stays
// in use: the next batch goes on with it after the line reads). Otherwise the scan is left idle
// (used up, or holding no line that starts at `last`), and the caller goes on converting from
// `last` itself.
bool take_scanned_halves(LookAhead& look, LongBatchBuilder& batch, std::size_t& last) {
    const PlainLineScan& scan = *look.scan;
    for (std::size_t index = scanned_line_at(look, last); index < scan.lines; ++index) {
        const std::size_t next = look.origin + scan.ends[index];
        if (!batch.take(scan.values[index], next)) return false;
        last = next;
    }
    look.state.store(LookAheadState::idle, std::memory_order_relaxed);
    return true;
}

// Hands out the scanned lines from the one that starts at `last` (a line start at or after the scan's
// origin) into `values`, as many as fit: `last` and `before_last` then lie past the last two lines
// taken. False when `values` is full; the scan stays in use for the next batch. Otherwise the scan is
// left idle: used up, or holding no line that starts at `last` (the scan ended before it), and the
// caller goes on converting from `last` itself.
bool take_scanned(LookAhead& look, std::uint32_t* values, std::size_t capacity, std::size_t& count, std::size_t& last,
                  std::size_t& before_last) {
    const PlainLineScan& scan = *look.scan;
    const std::uint32_t* const ends = scan.ends;
    const std::size_t index = scanned_line_at(look, last);
    const std::size_t taken = std::min(scan.lines - index, capacity - count);
    std::memcpy(values + count, scan.values + index, taken * sizeof *scan.values);
    count += taken;
    if (taken >= 2) before_last = look.origin + ends[index + taken - 2];
    if (taken >= 1) {
        if (taken == 1) before_last = last;
        last = look.origin + ends[index + taken - 1];
    }
    if (count == capacity) return false;
    look.state.store(LookAheadState::idle, std::memory_order_relaxed);
    return true;
}

// The long mode's batch read: pairs of lines, each record two values; the lines before the scan
// converted here, the scan's taken from it, the lines past it converted here again.
std::size_t read_long_value_batch(LogReader& reader, std::uint32_t* values, std::size_t capacity) {
    TextIn& in = *reader.log;
    LookAhead* const look = reader.look_ahead;
    LongBatchBuilder batch{values, capacity - capacity % 2, 0, 0, 0, in.pos, 0};
    std::size_t last = in.pos;  // just past the last line taken
    for (;;) {
        const bool scanning = look != nullptr && look->state.load(std::memory_order_relaxed) != LookAheadState::idle;
        if (scanning && last >= look->origin) {
            look_ahead_wait(*look);
            if (!take_scanned_halves(*look, batch, last)) break;
            continue;
        }
        // The scan starts at a line start: the lines before it end before it.
        const std::size_t end = scanning ? look->origin : in.end;
        std::size_t walk_last = last;  // a copy: `last` has its address taken above
        bool refused = false;
        const char* const buffer = in.buffer;
        for_each_plain_line<LineShape::halves>(
            buffer, last, end, reader.wide_lines,
            [&](std::size_t line, std::size_t length, std::size_t next, const std::uint8_t* values_end) {
                if (!batch.convert(buffer + line, length, next, values_end)) {
                    refused = true;
                    return false;
                }
                walk_last = next;
                return true;
            },
            [&](const ChunkLines& lines, std::size_t chunk) {
                for (unsigned i = 0; i < lines.count; ++i) {
                    const std::size_t next = chunk + lines.nexts[i];
                    if (!batch.take(lines.values[i], next)) {
                        refused = true;
                        return ChunkTake::stop;
                    }
                    walk_last = next;
                }
                return ChunkTake::taken;
            });
        last = walk_last;
        if (refused || !scanning || last != look->origin) break;
    }
    in.pos = batch.record_end;
    return batch.whole;
}

// One value per line, in the given format: the lines before the scan converted here, the scan's
// taken from it, the lines past it converted here again.
template <ScanFormat FORMAT>
std::size_t read_line_value_batch(LogReader& reader, std::uint32_t* values, std::size_t capacity) {
    TextIn& in = *reader.log;
    LookAhead* const look = reader.look_ahead;
    const std::size_t even_capacity = capacity - capacity % 2;
    std::size_t count = 0;
    // Just past the last line taken, and just past the one before it: where the batch ends when it
    // ends after a whole record, or after half of one.
    std::size_t last = in.pos;
    std::size_t before_last = in.pos;
    for (;;) {
        const bool scanning = look != nullptr && look->state.load(std::memory_order_relaxed) != LookAheadState::idle;
        if (scanning && last >= look->origin) {
            look_ahead_wait(*look);
            if (!take_scanned(*look, values, even_capacity, count, last, before_last)) break;
            continue;
        }
        // The scan starts at a line start: the lines before it end before it.
        const std::size_t end = scanning ? look->origin : in.end;
        // The walk works on copies: the originals' addresses go to take_scanned, which would keep
        // them in memory, a store and a load per line in the walk's critical path.
        std::size_t walk_count = count;
        std::size_t walk_last = last;
        std::size_t last_start = before_last;
        const char* const buffer = in.buffer;
        constexpr LineShape SHAPE = FORMAT == ScanFormat::decimal ? LineShape::decimal : LineShape::hexadecimal;
        for_each_plain_line<SHAPE>(
            buffer, last, end, reader.wide_lines,
            [&](std::size_t line, std::size_t length, std::size_t next, const std::uint8_t* values_end) {
                std::uint32_t value;
                if (!convert_plain_line_from_digit_values<FORMAT>(buffer + line, length, values_end, value)) return false;
                values[walk_count++] = value;
                last_start = line;  // lines follow each other: where the one before ended
                walk_last = next;
                return walk_count != even_capacity;
            },
            [&](const ChunkLines& lines, std::size_t chunk) {
                const std::size_t room = even_capacity - walk_count;
                if (lines.count > room) return ChunkTake::line_by_line;
                // A whole vector's worth where there is room for it: a copy of fixed size.
                if (room >= WIDE_CHUNK_LINES) {
                    std::memcpy(values + walk_count, lines.values, sizeof lines.values);
                } else {
                    std::memcpy(values + walk_count, lines.values, lines.count * sizeof *lines.values);
                }
                walk_count += lines.count;
                last_start = lines.count >= 2 ? chunk + lines.nexts[lines.count - 2] : walk_last;
                walk_last = chunk + lines.nexts[lines.count - 1];
                return walk_count != even_capacity ? ChunkTake::taken : ChunkTake::stop;
            });
        count = walk_count;
        last = walk_last;
        before_last = last_start;
        if (count == even_capacity || !scanning || last != look->origin) break;
    }
    in.pos = count % 2 == 0 ? last : before_last;
    return count - count % 2;
}

}  // namespace

std::size_t read_value_batch(LogReader& reader, std::uint32_t* values, std::size_t capacity) {
    if (reader.long_mode) return read_long_value_batch(reader, values, capacity);
    return reader.scan_format == ScanFormat::hexadecimal
               ? read_line_value_batch<ScanFormat::hexadecimal>(reader, values, capacity)
               : read_line_value_batch<ScanFormat::decimal>(reader, values, capacity);
}

}  // namespace cycalc
