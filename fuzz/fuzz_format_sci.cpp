// Fuzz target: format_sci against the C library's "%.2e" on every non-negative finite double, and the
// integer field of the detail lines, format_sci_integer, on every integer a double holds exactly.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "report/number_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < sizeof(double)) return 0;
    double value;
    std::memcpy(&value, data, sizeof value);
    value = std::fabs(value);
    if (!std::isfinite(value)) return 0;
    char ours[32];
    const std::size_t length = cycalc::format_sci(value, ours);
    char model[64];
    const int model_length = std::snprintf(model, sizeof model, "%.2e", value);
    if (static_cast<int>(length) != model_length || std::memcmp(ours, model, length) != 0) std::abort();

    // The same bytes as an integer below 2^53 (cycle counts times 400 stay below 2^41).
    std::uint64_t integer;
    std::memcpy(&integer, data, sizeof integer);
    integer &= (std::uint64_t{1} << (integer >> 63 ? 41 : 53)) - 1;
    const std::size_t integer_length = cycalc::format_sci_integer(integer, ours);
    const int integer_model_length = std::snprintf(model, sizeof model, "%.2e", static_cast<double>(integer));
    if (static_cast<int>(integer_length) != integer_model_length || std::memcmp(ours, model, integer_length) != 0) {
        std::abort();
    }
    return 0;
}
