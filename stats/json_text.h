// Writing JSON values: numbers that read back to the same double, whole ones without a fraction,
// and strings with the escapes JSON needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/portable.h"

namespace cycalc {

// A whole number below 2^53 as an integer, any other finite double as its shortest text that
// reads back to it:  1600000.0 -> "1600000"   1600412.5 -> "1600412.5"   1e300 -> "1e+300"
//   -2.5 -> "-2.5"   0.1 -> "0.1"   NaN or infinity -> "null"
void append_json_number(std::string& out, double value);
void append_json_number(std::string& out, std::optional<double> value);  // none -> "null"

// Any unsigned integer, exact: 2^100 -> "1267650600228229401496703205376"
void append_json_integer(std::string& out, Uint128 value);

// A JSON string in quotes: '"' and '\' escaped, control characters as \n, \t or \u00XX; other
// bytes as they stand (a file name's UTF-8 stays UTF-8).
void append_json_string(std::string& out, std::string_view text);

}  // namespace cycalc
