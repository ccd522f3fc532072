// A small recursive-descent JSON parser over a string_view: every access checks the position
// against the end first.
#include "stats/json_reader.h"

namespace cycalc {

namespace {

constexpr int MAX_DEPTH = 64;

// Holds the parse state that every method shares: `pos` only moves forward through `text`, and
// `error` keeps the first failure's message, which the failing call then returns up through each
// caller as `false`.
struct Parser {
    std::string_view text;
    std::size_t pos;
    std::string error;
    std::size_t first_byte;  // the offset of text[0] in the whole text, for the reasons

    // Always returns false, so a check can read `return fail(...)`. Only the first message is
    // kept, so an outer call that fails after an inner one cannot overwrite the real cause. For
    // example, with `first_byte` 100 and `pos` 5 the message ends "at byte 105".
    bool fail(const char* what) {
        if (error.empty()) error = std::string(what) + " at byte " + std::to_string(first_byte + pos);
        return false;
    }
    void skip_blanks() {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r')) ++pos;
    }
    // `substr` stops at the text's end, so a cut-short word such as "tru" compares unequal and
    // fails. `pos` does not move on failure.
    bool literal(std::string_view word) {
        if (text.substr(pos, word.size()) != word) return fail("unknown word");
        pos += word.size();
        return true;
    }
    // True only when at least one digit was taken.
    bool digits() {
        const std::size_t start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
        return pos > start;
    }
    // Follows the JSON number grammar but keeps the number as text: `out` views `text` and is
    // never converted here. A leading 0 takes no more digits, so in "01" only "0" is taken and the
    // "1" then fails in the caller. A lone "-" fails, and so does "1." or "1e".
    bool number(std::string_view& out) {
        const std::size_t start = pos;
        if (pos < text.size() && text[pos] == '-') ++pos;
        if (pos < text.size() && text[pos] == '0') {
            ++pos;
        } else if (!digits()) {
            return fail("bad number");
        }
        if (pos < text.size() && text[pos] == '.') {
            ++pos;
            if (!digits()) return fail("bad number");
        }
        if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
            ++pos;
            if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
            if (!digits()) return fail("bad number");
        }
        out = text.substr(start, pos - start);
        return true;
    }
    // Chooses the mode of an array from its first element.
    static bool starts_number(char c) { return c == '-' || (c >= '0' && c <= '9'); }
    static int hex_digit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    // The code has at most four hex digits, so it never exceeds 0xFFFF and three bytes are enough.
    // For example, 0xE9 gives 0xC3 0xA9.
    void append_utf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xc0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else {
            out += static_cast<char>(0xe0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        }
    }
    // Expects `pos` on the opening quote, and leaves it just past the closing one. Bytes that are
    // not escapes are copied unchanged, including bytes at or above 0x80.
    bool string(std::string& out) {
        ++pos;  // the opening quote
        while (true) {
            if (pos >= text.size()) return fail("unexpected end in a string");
            const char c = text[pos++];
            if (c == '"') return true;
            // The cast keeps bytes at or above 0x80, which are negative as a signed char, from
            // being taken as control characters.
            if (static_cast<unsigned char>(c) < 0x20) return fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos >= text.size()) return fail("unexpected end in a string");
            const char e = text[pos++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    // `pos` is at most `text.size()` here, so the subtraction cannot wrap.
                    if (text.size() - pos < 4) return fail("unexpected end in a string");
                    unsigned code = 0;
                    for (int i = 0; i < 4; ++i) {
                        const int d = hex_digit(text[pos++]);
                        if (d < 0) return fail("bad escape");
                        code = code * 16 + static_cast<unsigned>(d);
                    }
                    append_utf8(out, code);  // a surrogate half stays as its own code: names only
                    break;
                }
                default:
                    return fail("bad escape");
            }
        }
    }
    // Chooses the kind from the first non-blank character. Anything not matched falls to `number`,
    // so a stray 'x' fails as "bad number". `kind` is set before the parse, so a failed value
    // still has one.
    bool value(JsonValue& out, int depth) {
        if (depth > MAX_DEPTH) return fail("nested too deep");
        skip_blanks();
        if (pos >= text.size()) return fail("unexpected end");
        const char c = text[pos];
        if (c == '{') return object(out, depth);
        if (c == '[') return array(out, depth);
        if (c == '"') {
            out.kind = JsonKind::string;
            return string(out.text);
        }
        if (c == 't' || c == 'f') {
            out.kind = JsonKind::boolean;
            out.boolean = c == 't';
            return literal(c == 't' ? "true" : "false");
        }
        if (c == 'n') {
            out.kind = JsonKind::null;
            return literal("null");
        }
        out.kind = JsonKind::number;
        return number(out.number);
    }
    // The first element sets the mode. In number mode no items are stored: `numbers` receives the
    // raw text from the first number up to the ']', including commas and blanks, and
    // `number_count` counts the numbers. For example, "[1, 2 ,3 ]" gives "1, 2 ,3 " and a count of
    // 3. In the other mode each element is parsed into `items` one level deeper.
    bool array(JsonValue& out, int depth) {
        out.kind = JsonKind::array;
        ++pos;
        skip_blanks();
        if (pos < text.size() && text[pos] == ']') {
            ++pos;
            return true;
        }
        const bool of_numbers = pos < text.size() && starts_number(text[pos]);
        const std::size_t start = pos;
        while (true) {
            skip_blanks();
            // The check runs only while text remains; at the end, the element parse reports the
            // failure itself.
            if (pos < text.size() && starts_number(text[pos]) != of_numbers) return fail("array of numbers and other values");
            if (of_numbers) {
                std::string_view number;
                if (!this->number(number)) return false;
                ++out.number_count;
            } else {
                out.items.emplace_back();
                if (!value(out.items.back(), depth + 1)) return false;
            }
            skip_blanks();
            if (pos >= text.size()) return fail("unexpected end in an array");
            if (text[pos] == ']') {
                if (of_numbers) out.numbers = text.substr(start, pos - start);
                ++pos;
                return true;
            }
            if (text[pos] != ',') return fail("expected , or ]");
            ++pos;
        }
    }
    // Keys and items are parallel vectors in the text's order, and duplicate keys are all kept.
    // Each key is pushed before its value, so after a failure `keys` can be one longer than
    // `items`.
    bool object(JsonValue& out, int depth) {
        out.kind = JsonKind::object;
        ++pos;
        skip_blanks();
        if (pos < text.size() && text[pos] == '}') {
            ++pos;
            return true;
        }
        while (true) {
            skip_blanks();
            if (pos >= text.size() || text[pos] != '"') return fail("expected a key");
            out.keys.emplace_back();
            if (!string(out.keys.back())) return false;
            skip_blanks();
            if (pos >= text.size() || text[pos] != ':') return fail("expected :");
            ++pos;
            out.items.emplace_back();
            if (!value(out.items.back(), depth + 1)) return false;
            skip_blanks();
            if (pos >= text.size()) return fail("unexpected end in an object");
            if (text[pos] == '}') {
                ++pos;
                return true;
            }
            if (text[pos] != ',') return fail("expected , or }");
            ++pos;
        }
    }
};

}  // namespace

// The text must hold exactly one value, with only blanks around it. An empty result means success.
// `value` is reset first, so a reused value does not collect items from an earlier parse. Nesting
// is counted from depth 0.
std::string parse_json(std::string_view text, JsonValue& value) {
    Parser parser{text, 0, {}, 0};
    value = JsonValue{};
    if (!parser.value(value, 0)) return parser.error;
    parser.skip_blanks();
    if (parser.pos != text.size()) {
        parser.fail("text after the value");
        return parser.error;
    }
    return "";
}

// Parses one value at the start of `text` without requiring the text to end there. `end` receives
// the position where the parse stopped, on failure too, with no trailing blanks skipped.
// `first_byte` offsets the byte in messages, and `depth` continues the nesting count of an
// enclosing value.
std::string parse_json_value(std::string_view text, std::size_t first_byte, int depth, JsonValue& value, std::size_t& end) {
    Parser parser{text, 0, {}, first_byte};
    value = JsonValue{};
    const bool parsed = parser.value(value, depth);
    end = parser.pos;
    return parsed ? "" : parser.error;
}

// Walks the `numbers` text of a number array: start with `pos` at 0 and call until it returns
// false. Each call skips commas and blanks, then takes the token up to the next one. For example,
// "1, 2" yields "1", then "2", then false.
bool json_next_number(std::string_view numbers, std::size_t& pos, std::string_view& number) {
    // The text was checked by the parse: numbers apart by a comma and blanks.
    while (pos < numbers.size() &&
           (numbers[pos] == ',' || numbers[pos] == ' ' || numbers[pos] == '\t' || numbers[pos] == '\n' || numbers[pos] == '\r')) {
        ++pos;
    }
    if (pos >= numbers.size()) return false;
    const std::size_t start = pos;
    while (pos < numbers.size() && numbers[pos] != ',' && numbers[pos] != ' ' && numbers[pos] != '\t' && numbers[pos] != '\n' &&
           numbers[pos] != '\r') {
        ++pos;
    }
    number = numbers.substr(start, pos - start);
    return true;
}

// A linear search that returns the first match, so with duplicate keys the first one wins. It
// returns null for a non-object or a missing key. Bounding by both sizes covers an object left
// uneven by a failed parse.
const JsonValue* json_member(const JsonValue& object, std::string_view key) {
    if (object.kind != JsonKind::object) return nullptr;
    for (std::size_t i = 0; i < object.keys.size() && i < object.items.size(); ++i) {
        if (object.keys[i] == key) return &object.items[i];
    }
    return nullptr;
}

// Accepts only plain digits, so "-1", "1.0" and "1e3" all return false, while leading zeros are
// accepted. The test `out > (limit - digit) / 10` is true exactly when `out * 10 + digit` would
// pass the 128-bit maximum, so overflow returns false before it can happen.
bool json_unsigned128(std::string_view number, Uint128& out) {
    if (number.empty()) return false;
    const Uint128 limit = ~static_cast<Uint128>(0);
    out = 0;
    for (const char c : number) {
        if (c < '0' || c > '9') return false;
        const unsigned digit = static_cast<unsigned>(c - '0');
        if (out > (limit - digit) / 10) return false;
        out = out * 10 + digit;
    }
    return true;
}

// Parses at 128 bits first, so a value above `UINT64_MAX` returns false instead of wrapping.
bool json_unsigned(std::string_view number, std::uint64_t& out) {
    Uint128 wide;
    if (!json_unsigned128(number, wide) || wide > UINT64_MAX) return false;
    out = static_cast<std::uint64_t>(wide);
    return true;
}

// Any kind other than number returns false.
bool json_unsigned(const JsonValue& value, std::uint64_t& out) {
    return value.kind == JsonKind::number && json_unsigned(value.number, out);
}

}  // namespace cycalc
