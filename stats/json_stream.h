// Reading a JSON object from a byte source a member at a time, and the elements of one array member
// one at a time, so that only the member or element being read is held: a saved summary of hundreds
// of states is never in memory whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text_in.h"
#include "stats/json_reader.h"

namespace cycalc {

struct JsonStream {
    ByteSource source;
    std::size_t limit;   // bytes read at most: past them the text counts as ended, and too_large is set
    std::string block;   // what one read takes
    std::string window;  // the text read and not yet released, from byte `window_at` of the whole on
    std::size_t window_at;
    std::size_t pos;   // the position in `window`
    std::size_t read;  // bytes read in all
    bool ended;        // no more text: the source's end, a read error or the limit
    bool read_failed;
    bool too_large;
};

void json_stream_init(JsonStream& stream, ByteSource source, std::size_t limit);

// What a walk hands out: each member of the object with its key, in order (`member`), but for the
// first member named as the walk's `streamed_key` when its value is an array of values other than
// numbers: `member` with an empty array for it, then `element` for each of its elements. A value
// lives until the call returns.
struct JsonObjectVisitor {
    void (*member)(void* context, const std::string& key, const JsonValue& value);
    void (*element)(void* context, const JsonValue& value);
    void* context;
};

// Reads the stream's text as parse_json reads a whole text, handing out an object's parts as they
// are read (any other value is read whole, and nothing handed out). Returns an empty text when the
// text is one JSON value, else parse_json's reason for the whole text, the same words at the same
// byte. The walk ends at the first fault: json_stream_drain then reads what is left.
std::string json_stream_walk(JsonStream& stream, std::string_view streamed_key, const JsonObjectVisitor& visitor);

// Reads the source to its end (or the limit) without keeping what it reads.
void json_stream_drain(JsonStream& stream);

}  // namespace cycalc
