// Text-mode output stream: LF to CR LF, buffering, and the record of a failed write.
#include "platform/text_out.h"

#include <cstring>

namespace cycalc {

namespace {

// Sends the whole buffer and goes on after short writes. A result of zero or less stops it and
// sets `failed`, which nothing here clears.
void write_out(TextOut& out) {
    const char* data = out.buffer;
    std::size_t left = out.used;
    // Emptied first, so the unwritten rest of a failed write is dropped, not tried again.
    out.used = 0;
    while (left > 0) {
        const long put = out.sink.write(out.sink.context, data, left);
        if (put <= 0) {
            out.failed = true;
            return;
        }
        data += put;
        left -= static_cast<std::size_t>(put);
    }
}

void append(TextOut& out, const char* data, std::size_t size) {
    // Compares the room left rather than used + size, which could wrap around. With 10 bytes of
    // room and 25 to add, 10 are copied, the full buffer goes out, then 15 follow.
    if (size <= TEXT_OUT_BLOCK - out.used) {
        std::memcpy(out.buffer + out.used, data, size);
        out.used += size;
        return;
    }
    while (size > 0) {
        if (out.used == TEXT_OUT_BLOCK) write_out(out);
        std::size_t room = TEXT_OUT_BLOCK - out.used;
        std::size_t take = size < room ? size : room;
        std::memcpy(out.buffer + out.used, data, take);
        out.used += take;
        data += take;
        size -= take;
    }
}

}  // namespace

void text_out_init(TextOut& out, ByteSink sink, bool unbuffered) {
    out.sink = sink;
    out.unbuffered = unbuffered;
    out.failed = false;
    out.used = 0;
}

void text_out_write(TextOut& out, const char* text, std::size_t size) {
    const char* const stop = text + size;
    while (text < stop) {
        // Each LF found is replaced: for "a\nb" this appends "a", then CR LF, then "b". No LF
        // after "b" ends the loop.
        const void* found = std::memchr(text, '\n', static_cast<std::size_t>(stop - text));
        const char* lf = found ? static_cast<const char*>(found) : stop;
        append(out, text, static_cast<std::size_t>(lf - text));
        if (lf == stop) break;
        append(out, "\r\n", 2);
        text = lf + 1;
    }
    if (out.unbuffered) write_out(out);
}

void text_out_write_line(TextOut& out, const char* line, std::size_t size) {
    // Needs size + 1 bytes: the size - 1 bytes before the LF, then CR and LF in the LF's place. So
    // size must be at least 1.
    if (size + 1 <= TEXT_OUT_BLOCK - out.used) {
        char* const at = out.buffer + out.used;
        std::memcpy(at, line, size - 1);
        at[size - 1] = '\r';
        at[size] = '\n';
        out.used += size + 1;
    } else {
        append(out, line, size - 1);
        append(out, "\r\n", 2);
    }
    if (out.unbuffered) write_out(out);
}

bool text_out_flush(TextOut& out) {
    if (out.used > 0) write_out(out);
    return !out.failed;
}

bool sink_write_all(ByteSink sink, const char* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const long put = sink.write(sink.context, bytes + done, size - done);
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace cycalc
