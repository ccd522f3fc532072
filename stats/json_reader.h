// Reading JSON text into a tree, for the saved summaries: strict grammar, nesting at most 64 deep,
// every read within the text; what cannot be read gives a short reason, never a crash.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/portable.h"

namespace cycalc {

enum class JsonKind { null, boolean, number, string, array, object };

// Numbers stay text, as views into the parsed text (which must outlive the tree). An array holds
// numbers only or no numbers (in `items`); the summaries hold no other kind. An array of numbers
// keeps only its checked text and count, read with json_next_number: a histogram of thousands of
// numbers then takes no memory beside the text.
struct JsonValue {
    JsonKind kind = JsonKind::null;
    bool boolean = false;
    std::string text;               // a string's decoded text
    std::string_view number;        // a number's text as written
    std::vector<std::string> keys;  // an object's keys, in order, beside their values in `items`
    std::vector<JsonValue> items;   // an object's values, or an array's elements
    std::string_view numbers;       // an array's numbers: the text between its brackets
    std::size_t number_count = 0;
};

// Parses one JSON value filling the whole text (blanks around it allowed). Returns an empty text
// on success, else the reason ("unexpected end at byte 5", "bad number at byte 17", "array of
// numbers and other values at byte 40", ...).
std::string parse_json(std::string_view text, JsonValue& value);

// Parses one JSON value from the start of `text` (blanks before it allowed) and sets `end` to the
// position after it, whatever follows. `first_byte` is where `text` starts in a longer text and
// `depth` the value's nesting there, so that a reason names the byte and depth that a parse of the
// whole text would name. parse_json is this at depth 0 and byte 0, then nothing but blanks after.
std::string parse_json_value(std::string_view text, std::size_t first_byte, int depth, JsonValue& value, std::size_t& end);

// The next number of an array of numbers, from `pos` on (0 for the first); false after the last.
//   ("1, 22 ,3", 0) -> "1", then "22", then "3", then false
bool json_next_number(std::string_view numbers, std::size_t& pos, std::string_view& number);

// The value of `key` in an object, or null when the object has none (or `object` is no object).
const JsonValue* json_member(const JsonValue& object, std::string_view key);

// A number written as a whole number without sign, fraction or exponent, that fits the type.
bool json_unsigned(std::string_view number, std::uint64_t& out);
bool json_unsigned128(std::string_view number, Uint128& out);
// The same for a value, false when it is no number.
bool json_unsigned(const JsonValue& value, std::uint64_t& out);

}  // namespace cycalc
