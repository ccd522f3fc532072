// The stream's window over the text (filled a block at a time, released after each member and
// element) and the walk of the outer object and of the streamed array, in parse_json's words.
#include "stats/json_stream.h"

namespace cycalc {

namespace {

constexpr std::size_t READ_BLOCK = std::size_t{1} << 16;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool starts_number(char c) { return c == '-' || (c >= '0' && c <= '9'); }
// What ends a number or a word (true, false, null) in any JSON text, valid or not.
bool ends_word(char c) { return is_blank(c) || c == ',' || c == ':' || c == '"' || c == '{' || c == '}' || c == '[' || c == ']'; }

// Reads one more block (or what the source gives at once) onto the window. False when there is no
// more text.
bool read_more(JsonStream& stream) {
    if (stream.ended) return false;
    const long got = stream.source.read(stream.source.context, stream.block.data(), stream.block.size());
    if (got <= 0) {
        stream.ended = true;
        stream.read_failed = got < 0;
        return false;
    }
    stream.window.append(stream.block.data(), static_cast<std::size_t>(got));
    stream.read += static_cast<std::size_t>(got);
    if (stream.read > stream.limit) {
        stream.ended = true;
        stream.too_large = true;
    }
    return true;
}

// True when window[at] is there, read as needed.
bool have(JsonStream& stream, std::size_t at) {
    while (at >= stream.window.size()) {
        if (!read_more(stream)) return false;
    }
    return true;
}

void skip_blanks(JsonStream& stream) {
    while (have(stream, stream.pos) && is_blank(stream.window[stream.pos])) ++stream.pos;
}

// Reads until the window holds the whole value at the position (after blanks), or the text ends:
// to the bracket that closes an object or array, the quote that closes a string, the character
// that ends a number or word. Valid or not, the text a parse of the value reads ends there or before.
void load_value(JsonStream& stream) {
    skip_blanks(stream);
    std::size_t at = stream.pos;
    if (!have(stream, at)) return;
    const char first = stream.window[at];
    if (first != '{' && first != '[' && first != '"') {
        while (have(stream, at) && !ends_word(stream.window[at])) ++at;
        return;
    }
    int depth = 0;
    bool in_string = false;
    for (; have(stream, at); ++at) {
        const char c = stream.window[at];
        if (in_string) {
            if (c == '\\') {
                ++at;  // the escaped character, a quote too
            } else if (c == '"') {
                in_string = false;
                if (depth == 0) return;  // a string value
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return;
        }
    }
}

std::string fail(const JsonStream& stream, const char* what) {
    return std::string(what) + " at byte " + std::to_string(stream.window_at + stream.pos);
}

// Parses the value at the position, at `depth`, and steps past it.
std::string parse_here(JsonStream& stream, int depth, JsonValue& value) {
    load_value(stream);
    std::size_t end = 0;
    std::string error =
        parse_json_value(std::string_view(stream.window).substr(stream.pos), stream.window_at + stream.pos, depth, value, end);
    stream.pos += end;
    return error;
}

// Forgets the text before the position (the values handed out from it are gone).
void release(JsonStream& stream) {
    stream.window.erase(0, stream.pos);
    stream.window_at += stream.pos;
    stream.pos = 0;
}

std::string expect_end(JsonStream& stream) {
    skip_blanks(stream);
    return have(stream, stream.pos) ? fail(stream, "text after the value") : "";
}

// True when the value at the position (after blanks) is an array whose first element is no number.
bool at_array_of_values(JsonStream& stream) {
    skip_blanks(stream);
    if (!have(stream, stream.pos) || stream.window[stream.pos] != '[') return false;
    std::size_t at = stream.pos + 1;
    while (have(stream, at) && is_blank(stream.window[at])) ++at;
    return !have(stream, at) || !starts_number(stream.window[at]);
}

// The array at the position (an object's member, depth 1), its elements handed out one by one.
std::string walk_array(JsonStream& stream, const JsonObjectVisitor& visitor) {
    ++stream.pos;  // [
    skip_blanks(stream);
    if (have(stream, stream.pos) && stream.window[stream.pos] == ']') {
        ++stream.pos;
        return "";
    }
    while (true) {
        skip_blanks(stream);
        if (have(stream, stream.pos) && starts_number(stream.window[stream.pos])) {
            return fail(stream, "array of numbers and other values");
        }
        JsonValue element;
        std::string error = parse_here(stream, 2, element);
        if (!error.empty()) return error;
        visitor.element(visitor.context, element);
        release(stream);
        skip_blanks(stream);
        if (!have(stream, stream.pos)) return fail(stream, "unexpected end in an array");
        const char c = stream.window[stream.pos++];
        if (c == ']') return "";
        if (c != ',') {
            --stream.pos;
            return fail(stream, "expected , or ]");
        }
    }
}

}  // namespace

void json_stream_init(JsonStream& stream, ByteSource source, std::size_t limit) {
    stream.source = source;
    stream.limit = limit;
    stream.block.assign(READ_BLOCK, '\0');
    stream.window.clear();
    stream.window_at = 0;
    stream.pos = 0;
    stream.read = 0;
    stream.ended = false;
    stream.read_failed = false;
    stream.too_large = false;
}

std::string json_stream_walk(JsonStream& stream, std::string_view streamed_key, const JsonObjectVisitor& visitor) {
    skip_blanks(stream);
    if (!have(stream, stream.pos) || stream.window[stream.pos] != '{') {
        JsonValue value;
        const std::string error = parse_here(stream, 0, value);
        return error.empty() ? expect_end(stream) : error;
    }
    ++stream.pos;  // {
    skip_blanks(stream);
    if (have(stream, stream.pos) && stream.window[stream.pos] == '}') {
        ++stream.pos;
        return expect_end(stream);
    }
    bool streamed_seen = false;
    while (true) {
        skip_blanks(stream);
        if (!have(stream, stream.pos) || stream.window[stream.pos] != '"') return fail(stream, "expected a key");
        JsonValue key;
        std::string error = parse_here(stream, 1, key);
        if (!error.empty()) return error;
        skip_blanks(stream);
        if (!have(stream, stream.pos) || stream.window[stream.pos] != ':') return fail(stream, "expected :");
        ++stream.pos;
        const bool streamed = !streamed_seen && key.text == streamed_key;
        streamed_seen = streamed_seen || streamed;
        if (streamed && at_array_of_values(stream)) {
            JsonValue empty;
            empty.kind = JsonKind::array;
            visitor.member(visitor.context, key.text, empty);
            error = walk_array(stream, visitor);
        } else {
            JsonValue value;
            error = parse_here(stream, 1, value);
            if (error.empty()) visitor.member(visitor.context, key.text, value);
        }
        if (!error.empty()) return error;
        release(stream);
        skip_blanks(stream);
        if (!have(stream, stream.pos)) return fail(stream, "unexpected end in an object");
        const char c = stream.window[stream.pos++];
        if (c == '}') return expect_end(stream);
        if (c != ',') {
            --stream.pos;
            return fail(stream, "expected , or }");
        }
    }
}

void json_stream_drain(JsonStream& stream) {
    do {
        stream.window_at += stream.window.size();
        stream.window.clear();
    } while (read_more(stream));
    stream.pos = 0;
}

}  // namespace cycalc
